// Fuzz target: the OBJ mesh loader on any bytes, read as the show reads a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "media/obj_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // fmemopen refuses an empty buffer; an empty file is a file all the same.
    static char empty[1];
    FILE* file =
        size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "r") : fmemopen(empty, 0, "r");
    if (file == nullptr)
        return 0;
    ObjMesh mesh;
    if (readObjMesh(mesh, file, "fuzz.obj") == 1) {
        // What drawing relies on: every corner names a stored vertex, and a
        // stored texture coordinate (entry 0, the one for corners without
        // texture numbers, included) where the mesh has any, 0 where it has none.
        size_t texCoordEntries = mesh.texCoords.empty() ? 1 : mesh.texCoords.size();
        for (const ObjTriangle& triangle : mesh.triangles)
            for (int k = 0; k < 3; ++k) {
                int32_t vertex = triangle.vertexIndices[k];
                int32_t texCoord = triangle.texCoordIndices[k];
                if (vertex < 1 || static_cast<size_t>(vertex) >= mesh.positions.size() ||
                    texCoord < 0 || static_cast<size_t>(texCoord) >= texCoordEntries)
                    __builtin_trap();
            }
    }
    std::fclose(file);
    return 0;
}
