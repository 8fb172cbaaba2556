// The two meshes: spiky, smooth closed bodies written as Wavefront OBJ text.
#pragma once

#include <string>

// Quads along each edge of the cube whose six grids make either body.
constexpr int meshGridSize = 24;

// which 0: the spike scene's mesh (spikeMeshFile in media/data_files.h),
// which 1: the orbiting mesh (orbitMeshFile).
bool writeSpikeMesh(const std::string& path, int which);
