// Meshes from Wavefront OBJ text: positions, texture coordinates, faces in
// four corner notations, named groups; smooth normals computed from the faces;
// drawn in immediate mode, one triangle batch per group, or through a display
// list of those very calls once compiled. Also the show's two meshes, loaded,
// compiled and kept here.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/vec3.h"

struct ObjTriangle {
    int32_t vertexIndices[3];
    int32_t texCoordIndices[3]; // 0 for corners written without texture numbers
};

struct ObjGroup {
    std::string name;
    std::vector<uint32_t> triangleNumbers; // indices into ObjMesh::triangles
};

// The tables are indexed by the numbers faces use, which count from 1. Once
// loaded, entry 0 of positions and normals is a zero no face refers to, and
// entry 0 of texCoords is the (0, 0) that corners without texture numbers
// take; texCoords stays empty for a file without texture coordinates.
struct ObjMesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<std::array<float, 2>> texCoords;
    std::vector<ObjTriangle> triangles;
    std::vector<ObjGroup> groups; // in drawing order: newest first, "default" last
    uint32_t compiledList = 0;    // the display list drawObjMesh calls, or 0
};

// 1 when loaded. 0, with the mesh unchanged, when the file cannot be opened
// (silently); 0, with the mesh empty and one line on standard error, when the
// file cannot be read or refers to vertices or texture coordinates it lacks.
int loadObjMesh(ObjMesh& mesh, const char* path);
// The same from a file already open for reading from its start; name stands
// for it in messages. The file must allow a rewind.
int readObjMesh(ObjMesh& mesh, FILE* file, const char* name);
// Records the mesh's drawing calls in a display list that drawObjMesh then
// calls instead; needs a current GL context.
void compileObjMesh(ObjMesh& mesh);
void drawObjMesh(const ObjMesh& mesh);

struct MeshSet {
    ObjMesh spikeMesh;  // the spike scene's
    ObjMesh spikeMesh2; // the orbit scene's
};

// Both meshes from the data set, the spike scene's first, each compiled. A
// file that cannot be opened leaves its mesh as it was.
void loadMeshSet();
const MeshSet& meshSet();
