// The OBJ loader: the four corner notations and fans, comments after faces,
// groups (newest first, "default" last), area-weighted normals, empty and
// missing files, refused face numbers, over-long words and lines, numbers
// read the same under a decimal-comma locale, the order drawObjMesh sends its
// vertices in, and which file each of the show's meshes comes from.
#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/data_files.h"
#include "media/obj_mesh.h"
#include "tests/support/gl_test.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// The test program's scratch directory, removed when it ends.
const fs::path& scratchDirectory() {
    // A function-local static, so every helper and test in the program writes into the one
    // directory, made on first use.
    static ScratchDir directory("obj");
    return directory.path();
}

// Writes the text in binary mode, so "\r\n" line ends reach the loader unchanged, and overwrites
// any file of the same name. The temporary stream is flushed and closed at the end of the
// statement, so the file is complete before its path is returned.
std::string writeObj(const std::string& name, const std::string& text) {
    fs::path path = scratchDirectory() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Loads text as an OBJ file into a fresh mesh.
ObjMesh load(const std::string& text, int* result = nullptr) {
    // Gives each load its own file (mesh0.obj, mesh1.obj, …), so no load reads a file that an
    // earlier one wrote.
    static int fileNumber = 0;
    // Value-initialised, so loadObjMesh starts from empty tables.
    ObjMesh mesh{};
    int loaded =
        loadObjMesh(mesh, writeObj("mesh" + std::to_string(fileNumber++) + ".obj", text).c_str());
    // The return value is optional; only tests that check it pass a pointer.
    if (result != nullptr)
        *result = loaded;
    return mesh;
}

// A comparable, printable copy of one ObjTriangle's vertex and texture numbers, so EXPECT_EQ can
// compare whole lists of triangles.
struct Triangle {
    int v[3];
    int t[3];
    bool operator==(const Triangle& o) const {
        for (int k = 0; k < 3; ++k)
            if (v[k] != o.v[k] || t[k] != o.t[k])
                return false;
        return true;
    }
};

// Lets gtest print a mismatch as, for example, "v(1,2,3) t(0,0,0)".
std::ostream& operator<<(std::ostream& out, const Triangle& t) {
    return out << "v(" << t.v[0] << "," << t.v[1] << "," << t.v[2] << ") t(" << t.t[0] << ","
               << t.t[1] << "," << t.t[2] << ")";
}

// How many numbered entries a table has: all but entry 0.
template <typename T> size_t numbered(const std::vector<T>& table) {
    // OBJ numbers start at 1, so each table keeps an entry 0 ahead of them: a positions table of
    // size 10 holds 9 numbered vertices. An empty table counts as 0 instead of wrapping size() - 1
    // round to the largest size_t.
    return table.empty() ? 0 : table.size() - 1;
}

// Checks all five tables; refused loads must leave nothing behind, not a partly filled mesh.
bool isEmpty(const ObjMesh& mesh) {
    return mesh.positions.empty() && mesh.normals.empty() && mesh.texCoords.empty() &&
           mesh.triangles.empty() && mesh.groups.empty();
}

// Copies only the index fields and drops everything else in ObjTriangle.
std::vector<Triangle> trianglesOf(const ObjMesh& mesh) {
    std::vector<Triangle> result;
    for (const ObjTriangle& t : mesh.triangles) {
        result.push_back(
            Triangle{{t.vertexIndices[0], t.vertexIndices[1], t.vertexIndices[2]},
                     {t.texCoordIndices[0], t.texCoordIndices[1], t.texCoordIndices[2]}});
    }
    return result;
}

// Holds a group's name and the positions of its triangles in mesh.triangles, counted from 0.
struct GroupSummary {
    std::string name;
    std::vector<uint32_t> triangles;
    bool operator==(const GroupSummary& o) const {
        return name == o.name && triangles == o.triangles;
    }
};

std::ostream& operator<<(std::ostream& out, const GroupSummary& g) {
    out << g.name << "{";
    for (uint32_t t : g.triangles)
        out << " " << t;
    return out << " }";
}

std::vector<GroupSummary> groupsOf(const ObjMesh& mesh) {
    std::vector<GroupSummary> result;
    for (const ObjGroup& g : mesh.groups)
        result.push_back(GroupSummary{g.name, g.triangleNumbers});
    return result;
}

// Compares element bytes, so no operator== is needed on the table types and floats must match bit
// for bit. The empty check keeps memcmp away from data() pointers of empty vectors.
template <typename T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Used to show that a failed load left a mesh exactly as it was.
bool sameMesh(const ObjMesh& a, const ObjMesh& b) {
    return sameBytes(a.positions, b.positions) && sameBytes(a.normals, b.normals) &&
           sameBytes(a.texCoords, b.texCoords) && sameBytes(a.triangles, b.triangles) &&
           groupsOf(a) == groupsOf(b);
}

// Nine vertices and nine texture coordinates, enough for every face below.
const std::string nineOfEach = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
                               "v 3 0 0\nv 3 1 0\nv 4 0 0\n"
                               "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt .5 0\nvt .5 1\n"
                               "vt .2 .2\nvt .8 .8\nvt .3 .7\n";

struct FaceCase {
    const char* faces;
    std::vector<Triangle> triangles;
};

TEST(ObjMeshFaces, NotationsAndFans) {
    // A face with corners c1..cn becomes the fan (c1,ck,ck+1): "f 1 2 3 4 5" gives (1,2,3),
    // (1,3,4), (1,4,5). In "a/b/c" the middle number is the texture number and the last is not
    // kept, so "1/2/3 4/5/6 7/8/9" gives v(1,4,7) t(2,5,8). A corner without a texture number gets
    // 0.
    const FaceCase cases[] = {
        {"f 1 2 3 4\n", {{{1, 2, 3}, {0, 0, 0}}, {{1, 3, 4}, {0, 0, 0}}}},
        {"f 1 2 3 4 5\n", {{{1, 2, 3}, {0, 0, 0}}, {{1, 3, 4}, {0, 0, 0}}, {{1, 4, 5}, {0, 0, 0}}}},
        {"f 1/5 2/6 3/7 4/8\n", {{{1, 2, 3}, {5, 6, 7}}, {{1, 3, 4}, {5, 7, 8}}}},
        {"f 1/2/3 4/5/6 7/8/9\n", {{{1, 4, 7}, {2, 5, 8}}}},
        {"f 1//7 2//8 3//9\n", {{{1, 2, 3}, {0, 0, 0}}}},
        {"f 1 2 3 # top\n", {{{1, 2, 3}, {0, 0, 0}}}},
        {"f 1 2 3#top\nf 4 5 6\n", {{{1, 2, 3}, {0, 0, 0}}, {{4, 5, 6}, {0, 0, 0}}}},
        // The corners are scanned across line breaks, as scanf does.
        {"f 1 2\n3 4\n", {{{1, 2, 3}, {0, 0, 0}}, {{1, 3, 4}, {0, 0, 0}}}},
        // Faces with fewer than three corners make nothing, and what follows is read.
        {"f 1 2\nf 3 4 5\n", {{{3, 4, 5}, {0, 0, 0}}}},
        {"f\nf 3 4 5\n", {{{3, 4, 5}, {0, 0, 0}}}},
        {"f 1\n", {}},
        {"f", {}},
        // Mixed DOS line ends.
        {"f 1 2 3\r\nf 2 3 4\r\n", {{{1, 2, 3}, {0, 0, 0}}, {{2, 3, 4}, {0, 0, 0}}}},
    };
    // Every case loads the same nine vertices first, so all the corner numbers in the faces are in
    // range.
    for (const FaceCase& c : cases) {
        ObjMesh mesh = load(nineOfEach + c.faces);
        EXPECT_EQ(trianglesOf(mesh), c.triangles) << "faces: " << c.faces;
        EXPECT_EQ(numbered(mesh.positions), 9u) << c.faces;
        // ASSERT rather than EXPECT, so the [0] on the next line never reads past an empty list.
        ASSERT_EQ(groupsOf(mesh).size(), 1u) << c.faces;
        EXPECT_EQ(groupsOf(mesh)[0].triangles.size(), c.triangles.size()) << c.faces;
    }
}

// Numbers are checked against the whole file's tables.
TEST(ObjMeshFaces, FacesMayNameVerticesWrittenAfterThem) {
    int result = -1;
    // The face comes before every v and vt line, yet the load succeeds.
    ObjMesh mesh = load("f 1/1 2/1 3/1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.25\n", &result);
    EXPECT_EQ(result, 1);
    std::vector<Triangle> expected = {{{1, 2, 3}, {1, 1, 1}}};
    EXPECT_EQ(trianglesOf(mesh), expected);
    ASSERT_EQ(numbered(mesh.positions), 3u);
    EXPECT_FLOAT_EQ(mesh.positions[2].x, 1.0f);
    EXPECT_FLOAT_EQ(mesh.texCoords[1][1], 0.25f);
    // Corners (0,0,0), (1,0,0), (0,1,0) run counter-clockwise in the xy plane, so the cross
    // product (1,0,0) × (0,1,0) = (0,0,1) points along +z.
    EXPECT_NEAR(mesh.normals[3].z, 1, 1e-6);
}

TEST(ObjMeshFaces, FacesWithoutTextureNumbersUseEntryZero) {
    // The first face has no texture numbers; the second uses entries 4, 5 and 6.
    ObjMesh mesh = load(nineOfEach + "f 1 2 3\nf 1/4 2/5 3/6\n");
    ASSERT_EQ(numbered(mesh.texCoords), 9u);
    // Entry 0 is (0, 0): the coordinate that every corner without a texture number points at.
    EXPECT_EQ(mesh.texCoords[0][0], 0.0f);
    EXPECT_EQ(mesh.texCoords[0][1], 0.0f);
    EXPECT_EQ(trianglesOf(mesh)[0], (Triangle{{1, 2, 3}, {0, 0, 0}}));
    // The fifth vt line is ".5 0" and the ninth is ".3 .7".
    EXPECT_FLOAT_EQ(mesh.texCoords[5][0], 0.5f);
    EXPECT_FLOAT_EQ(mesh.texCoords[9][1], 0.7f);
}

TEST(ObjMeshCoordinates, VerticesTexCoordsAndIgnoredLines) {
    // Comment, o, s, usemtl, vn and vp lines add no positions or texture coordinates. The fourth
    // number on the first v line is not kept, and a leading '+', a bare ".5" and "-0" all read as
    // numbers.
    ObjMesh mesh = load("# a cube corner\no thing\ns 1\nusemtl stone\n"
                        "v 1.5 -2.25 3e-1 1.0\nv +4 .5 -0\nvt 0.25 0.75 0\n"
                        "vn 9 9 9\nvp 0.5\nv 7 8 9\n");
    ASSERT_EQ(numbered(mesh.positions), 3u);
    ASSERT_EQ(numbered(mesh.texCoords), 1u);
    EXPECT_FLOAT_EQ(mesh.positions[1].x, 1.5f);
    EXPECT_FLOAT_EQ(mesh.positions[1].y, -2.25f);
    EXPECT_FLOAT_EQ(mesh.positions[1].z, 0.3f);
    EXPECT_FLOAT_EQ(mesh.positions[2].x, 4.0f);
    EXPECT_FLOAT_EQ(mesh.positions[2].y, 0.5f);
    EXPECT_FLOAT_EQ(mesh.positions[3].z, 9.0f);
    EXPECT_FLOAT_EQ(mesh.texCoords[1][0], 0.25f);
    EXPECT_FLOAT_EQ(mesh.texCoords[1][1], 0.75f);
    EXPECT_TRUE(mesh.triangles.empty());
}

TEST(ObjMeshCoordinates, ShortCoordinateLinesKeepZerosAndTheNextLine) {
    // A missing z or t stays 0, and the keyword on the next line is not taken as the missing
    // number: two lines still give two entries each.
    ObjMesh mesh = load("v 1 2\nv 3 4 5\nvt 6\nvt 7 8\n");
    ASSERT_EQ(numbered(mesh.positions), 2u);
    ASSERT_EQ(numbered(mesh.texCoords), 2u);
    EXPECT_EQ(mesh.positions[1].x, 1.0f);
    EXPECT_EQ(mesh.positions[1].y, 2.0f);
    EXPECT_EQ(mesh.positions[1].z, 0.0f);
    EXPECT_EQ(mesh.positions[2].x, 3.0f);
    EXPECT_EQ(mesh.texCoords[1][0], 6.0f);
    EXPECT_EQ(mesh.texCoords[1][1], 0.0f);
    EXPECT_EQ(mesh.texCoords[2][1], 8.0f);
}

TEST(ObjMeshGroups, NewestFirstDefaultLastSameNameOneGroup) {
    // Face 0 comes before any g line, so it lands in default. The second "g alpha" reuses the
    // existing group, so faces 1 and 3 share it and alpha keeps its place. "Alpha" differs in
    // case, so it becomes a new, empty group, and it is newest, so it comes first.
    ObjMesh mesh = load(nineOfEach + "f 1 2 3\ng alpha\nf 2 3 4\ng beta\nf 3 4 5\n"
                                     "g alpha\nf 4 5 6\ng Alpha\n");
    std::vector<GroupSummary> expected = {
        {"Alpha", {}}, {"beta", {2}}, {"alpha", {1, 3}}, {"default", {0}}};
    EXPECT_EQ(groupsOf(mesh), expected);
}

TEST(ObjMeshGroups, FacesAfterGroupsLeaveDefaultEmpty) {
    // The default group is kept, last, even when no face falls in it.
    ObjMesh mesh = load(nineOfEach + "g only\nf 1 2 3\n");
    std::vector<GroupSummary> expected = {{"only", {0}}, {"default", {}}};
    EXPECT_EQ(groupsOf(mesh), expected);
}

TEST(ObjMeshGroups, GroupLineWithoutNameMeansDefault) {
    // A bare "g" sends face 1 back to default. In "g  first second" the extra space is skipped and
    // only the first word names the group.
    ObjMesh mesh = load(nineOfEach + "g side\nf 1 2 3\ng\nf 2 3 4\ng  first second\nf 3 4 5\n");
    std::vector<GroupSummary> expected = {{"first", {2}}, {"side", {0}}, {"default", {1}}};
    EXPECT_EQ(groupsOf(mesh), expected);
}

TEST(ObjMeshNormals, AreaWeightedAndZeroWhereNoAreaFalls) {
    // Vertex 1 is shared by a unit triangle facing +z and a four times larger
    // one facing +x; vertex 6 belongs to a triangle of no area; 7 to none.
    ObjMesh mesh = load("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 2 0\nv 0 0 2\nv 5 5 5\nv 9 9 9\n"
                        "vn 1 1 1\nf 1 2 3\nf 1 4 5\nf 6 6 6\n");
    // One normal per position, entry 0 included: seven vertices plus one. The vn line adds none.
    ASSERT_EQ(mesh.normals.size(), 8u);
    // The length of (4,0,1) is √17.
    float s = 1 / std::sqrt(17.0f);
    EXPECT_NEAR(mesh.normals[1].x, 4 * s, 1e-6);
    EXPECT_NEAR(mesh.normals[1].y, 0, 1e-6);
    EXPECT_NEAR(mesh.normals[1].z, 1 * s, 1e-6);
    // Vertex 2 lies only in the +z triangle; vertex 4 lies only in the +x triangle.
    EXPECT_NEAR(mesh.normals[2].z, 1, 1e-6);
    EXPECT_NEAR(mesh.normals[4].x, 1, 1e-6);
    // Entry 0, vertex 6 (whose triangle has zero area) and the unused vertex 7 all stay at exactly
    // zero, so a zero-length sum is never scaled to a unit length.
    for (int vertex : {0, 6, 7}) {
        EXPECT_EQ(mesh.normals[vertex].x, 0.0f) << vertex;
        EXPECT_EQ(mesh.normals[vertex].y, 0.0f) << vertex;
        EXPECT_EQ(mesh.normals[vertex].z, 0.0f) << vertex;
    }
}

TEST(ObjMeshFiles, EmptyFileLoadsWithOneEmptyDefaultGroup) {
    int result = -1;
    // An empty file still counts as a success.
    ObjMesh mesh = load("", &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(numbered(mesh.positions), 0u);
    EXPECT_TRUE(mesh.triangles.empty());
    // The texture table is left without even an entry 0, while the default group is still made.
    EXPECT_TRUE(mesh.texCoords.empty());
    std::vector<GroupSummary> expected = {{"default", {}}};
    EXPECT_EQ(groupsOf(mesh), expected);
}

TEST(ObjMeshFiles, MissingFileReturnsZeroSilentlyAndKeepsTheMesh) {
    ObjMesh mesh = load(nineOfEach + "f 1 2 3\n");
    // A copy taken before the failed load, to compare against afterwards.
    ObjMesh before = mesh;
    testing::internal::CaptureStderr();
    // A file that does not exist returns 0, prints nothing and leaves the earlier mesh untouched.
    int result = loadObjMesh(mesh, (scratchDirectory() / "no-such.obj").c_str());
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(sameMesh(mesh, before));
}

TEST(ObjMeshFiles, DirectoryIsRefused) {
    ObjMesh mesh{};
    testing::internal::CaptureStderr();
    // A directory opens but cannot be read, and the loader reports that on stderr.
    int result = loadObjMesh(mesh, scratchDirectory().c_str());
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(isEmpty(mesh));
    EXPECT_NE(printed.find("cannot be read"), std::string::npos) << printed;
}

TEST(ObjMeshFiles, NumbersOutsideTheTablesRefuseTheFileAndEmptyTheMesh) {
    // The line is where the reader stands once the offending corner is read.
    const struct {
        std::string text;
        const char* problem;
    } cases[] = {
        {nineOfEach + "f 0 1 2\n", ":19: vertex number 0 is outside 1..9"},
        {nineOfEach + "f -1 1 2\n", ":19: vertex number -1 is outside 1..9"},
        {nineOfEach + "f 1 2 10\n", ":19: vertex number 10 is outside 1..9"},
        {nineOfEach + "f 1 2 3 99999999999\n", ":19: vertex number 2147483647 is outside 1..9"},
        {nineOfEach + "f 1/0 2/1 3/1\n", ":19: texture coordinate number 0 is outside 1..9"},
        {nineOfEach + "f 1/10 2/1 3/1\n", ":19: texture coordinate number 10 is outside 1..9"},
        {nineOfEach + "f 1/1/1 2/2/2 3/-3/3\n",
         ":19: texture coordinate number -3 is outside 1..9"},
        {nineOfEach + "f 1 2 3\nf 4 5 6 7 8 9 10\n", ":20: vertex number 10 is outside 1..9"},
        // Texture numbers in a file without texture coordinates.
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1 2/1 3/1\n",
         ":4: texture coordinate number 1 is outside 1..0"},
    };
    for (const auto& c : cases) {
        // Each case starts from a loaded mesh, to show that a refused file empties it rather than
        // leaving the old contents in place.
        ObjMesh mesh = load(nineOfEach + "f 1 2 3\n");
        // The same name is overwritten in every case, so the path in the message stays the same.
        std::string path = writeObj("refused.obj", c.text);
        testing::internal::CaptureStderr();
        int result = loadObjMesh(mesh, path.c_str());
        std::string printed = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(c.text);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(isEmpty(mesh));
        // The whole message is compared, so the path, the line and the range must all match
        // exactly.
        EXPECT_EQ(printed, "vantrel: " + path + c.problem + "; the mesh is not loaded\n");
    }
}

TEST(ObjMeshFiles, OverLongWordsAndLines) {
    std::string longName(300, 'n');
    std::string longComment = "# " + std::string(200, 'c') + " f 1 2 3\n";
    std::string longKeyword(500, 'x');
    std::string longNumber = "v 1" + std::string(400, '0') + " 2 3\n"; // 1e400: overflows a float
    int result = -1;
    // The comment line, with "f 1 2 3" inside it, and the line of the long keyword, with "f 4 5 6"
    // after it, add no faces.
    ObjMesh mesh = load(nineOfEach + longComment + "g " + longName + "\nf 1 2 3\n" + longKeyword +
                            " f 4 5 6\n" + longNumber,
                        &result);
    // Neither the long words nor the overflowing number make the load fail.
    EXPECT_EQ(result, 1);
    // The long comment and the line of the long keyword are skipped whole.
    std::vector<Triangle> expected = {{{1, 2, 3}, {0, 0, 0}}};
    EXPECT_EQ(trianglesOf(mesh), expected);
    // The long-named group and default.
    ASSERT_EQ(mesh.groups.size(), 2u);
    // The group name keeps only its first 126 characters.
    EXPECT_EQ(mesh.groups[0].name, std::string(126, 'n'));
    // The overflowing number still adds a vertex: 9 + 1.
    EXPECT_EQ(numbered(mesh.positions), 10u);
}

// The dialog may leave a locale with a decimal comma behind; the numbers
// must read the same. Where no such locale is installed, one is compiled.
bool useDecimalCommaLocale() {
    // Tries installed locales first; each successful setlocale changes LC_NUMERIC for the whole
    // process.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
            return true;
    // Otherwise compiles de_DE into the scratch directory with localedef and points glibc's
    // LOCPATH at it. A missing or failing localedef returns false, and the test is then skipped.
    fs::path locales = scratchDirectory() / "locales";
    fs::create_directories(locales);
    std::string command =
        "localedef -i de_DE -f UTF-8 " + (locales / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return false;
    setenv("LOCPATH", locales.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(ObjMeshLocale, NumbersReadTheSameUnderADecimalComma) {
    if (!useDecimalCommaLocale())
        GTEST_SKIP() << "no decimal-comma locale here; the C locale cases above still ran";
    // Makes sure the chosen locale really uses a decimal comma before anything else rests on it.
    ASSERT_EQ(std::localeconv()->decimal_point[0], ',');
    ObjMesh mesh = load("v 1.5 -2.25 3e-1\nv 1,5 2 3\nvt 0.125 0.875\n");
    // Restored before any ASSERT could end the test early, so the comma locale never outlives this
    // test.
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_EQ(numbered(mesh.positions), 2u);
    EXPECT_FLOAT_EQ(mesh.positions[1].x, 1.5f);
    EXPECT_FLOAT_EQ(mesh.positions[1].y, -2.25f);
    EXPECT_FLOAT_EQ(mesh.positions[1].z, 0.3f);
    // A comma ends the number as it does in the C locale.
    EXPECT_FLOAT_EQ(mesh.positions[2].x, 1.0f);
    EXPECT_FLOAT_EQ(mesh.texCoords[1][0], 0.125f);
    EXPECT_FLOAT_EQ(mesh.texCoords[1][1], 0.875f);
}

// What drawObjMesh sends, read back through GL's feedback mode: window
// positions and texture coordinates of every vertex, batch by batch.
class ObjMeshDrawing : public GlTest {};

// A vertex as read back from feedback: window x and y, and texture s and t.
struct FedVertex {
    float x, y, s, t;
};

std::vector<std::vector<FedVertex>> feedbackOf(const ObjMesh& mesh) {
    // With GL_3D_COLOR_TEXTURE a triangle takes 2 + 3 × 11 = 35 floats, so the buffer holds more
    // than a hundred triangles.
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    // The pass-through token and its value are skipped by the loop below.
    glPassThrough(1); // marks where drawing starts
    drawObjMesh(mesh);
    // Leaving feedback mode returns the number of floats written to the buffer.
    GLint count = glRenderMode(GL_RENDER);
    std::vector<std::vector<FedVertex>> polygons;
    for (GLint i = 0; i < count;) {
        GLint token = static_cast<GLint>(buffer[i++]);
        if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
            continue;
        }
        // Only polygons are expected; any other token fails here.
        EXPECT_EQ(token, GL_POLYGON_TOKEN);
        GLint corners = static_cast<GLint>(buffer[i++]);
        std::vector<FedVertex> polygon;
        // Each vertex has 11 floats: x at offset 0, y at 1, s at 7 and t at 8.
        for (GLint k = 0; k < corners; ++k, i += 11) // x y z, r g b a, s t r q
            polygon.push_back(FedVertex{buffer[i], buffer[i + 1], buffer[i + 7], buffer[i + 8]});
        polygons.push_back(polygon);
    }
    return polygons;
}

TEST_F(ObjMeshDrawing, GroupsNewestFirstWithTheirTexCoords) {
    // Positions in normalised device units so that window x = 400 (x + 1).
    ObjMesh mesh = load("v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.5 0\nv -0.5 0.5 0\n"
                        "vt 0.1 0.2\nvt 0.3 0.4\nvt 0.5 0.6\n"
                        "f 1/1 2/2 3/3\ng top\nf 1 3 4\n");
    std::vector<std::vector<FedVertex>> polygons = feedbackOf(mesh);
    // One triangle for each group.
    ASSERT_EQ(polygons.size(), 2u);
    // "top" first: vertices 1, 3, 4 with texture entry 0.
    const float expectTop[3][4] = {{200, 150, 0, 0}, {600, 450, 0, 0}, {200, 450, 0, 0}};
    const float expectDefault[3][4] = {
        {200, 150, 0.1f, 0.2f}, {600, 150, 0.3f, 0.4f}, {600, 450, 0.5f, 0.6f}};
    for (int k = 0; k < 3; ++k) {
        const FedVertex& top = polygons[0][k];
        const FedVertex& last = polygons[1][k];
        EXPECT_NEAR(top.x, expectTop[k][0], 0.01) << k;
        EXPECT_NEAR(top.y, expectTop[k][1], 0.01) << k;
        EXPECT_NEAR(top.s, expectTop[k][2], 1e-6) << k;
        EXPECT_NEAR(top.t, expectTop[k][3], 1e-6) << k;
        EXPECT_NEAR(last.x, expectDefault[k][0], 0.01) << k;
        EXPECT_NEAR(last.y, expectDefault[k][1], 0.01) << k;
        EXPECT_NEAR(last.s, expectDefault[k][2], 1e-6) << k;
        EXPECT_NEAR(last.t, expectDefault[k][3], 1e-6) << k;
    }
}

// The display list must send the very vertices, in the very order, that the
// immediate calls send: the show's pixels depend on it.
TEST_F(ObjMeshDrawing, CompiledListSendsWhatTheImmediateCallsSend) {
    ObjMesh mesh = load("v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.5 0\nv -0.5 0.5 0\n"
                        "vt 0.1 0.2\nvt 0.3 0.4\nvt 0.5 0.6\n"
                        "f 1/1 2/2 3/3\ng top\nf 1 3 4 2\n");
    std::vector<std::vector<FedVertex>> immediate = feedbackOf(mesh);
    // After compiling, the same drawObjMesh call is read back again and compared with exact float
    // equality.
    compileObjMesh(mesh);
    ASSERT_NE(mesh.compiledList, 0u);
    std::vector<std::vector<FedVertex>> compiled = feedbackOf(mesh);
    ASSERT_EQ(compiled.size(), immediate.size());
    ASSERT_EQ(compiled.size(), 3u);
    for (size_t p = 0; p < compiled.size(); ++p) {
        ASSERT_EQ(compiled[p].size(), immediate[p].size()) << "polygon " << p;
        for (size_t k = 0; k < compiled[p].size(); ++k) {
            EXPECT_EQ(compiled[p][k].x, immediate[p][k].x) << p << ", " << k;
            EXPECT_EQ(compiled[p][k].y, immediate[p][k].y) << p << ", " << k;
            EXPECT_EQ(compiled[p][k].s, immediate[p][k].s) << p << ", " << k;
            EXPECT_EQ(compiled[p][k].t, immediate[p][k].t) << p << ", " << k;
        }
    }
}

TEST_F(ObjMeshDrawing, EmptyMeshDrawsNothing) {
    // No tables and no groups, so the pass-through marker is all that is fed back, and the loop
    // skips it.
    ObjMesh empty{};
    EXPECT_TRUE(feedbackOf(empty).empty());
}

// The show's meshes come from the data set, each scene's from its own file.
TEST(ObjMeshSet, EachSceneGetsItsOwnFile) {
    ScratchDir dir("mesh-set");
    // Makes the data subdirectory inside the scratch tree so that both files can be written at
    // their data-relative paths.
    fs::create_directories(dir.path() / fs::path(spikeMeshFile).parent_path());
    writeFileText(dir.file(spikeMeshFile), nineOfEach + "f 1 2 3\n");
    writeFileText(dir.file(orbitMeshFile), nineOfEach + "g far\nf 4 5 6\nf 7 8 9\n");
    char home[4096];
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    // loadMeshSet runs with the scratch tree as the working directory, so the data paths resolve
    // inside it. The old directory is restored immediately afterwards.
    ASSERT_EQ(chdir(dir.str().c_str()), 0);
    loadMeshSet();
    ASSERT_EQ(chdir(home), 0);
    const MeshSet& meshes = meshSet();
    EXPECT_EQ(trianglesOf(meshes.spikeMesh), (std::vector<Triangle>{{{1, 2, 3}, {0, 0, 0}}}));
    EXPECT_EQ(groupsOf(meshes.spikeMesh), (std::vector<GroupSummary>{{"default", {0}}}));
    std::vector<Triangle> orbit = {{{4, 5, 6}, {0, 0, 0}}, {{7, 8, 9}, {0, 0, 0}}};
    // spikeMesh2 holds the orbit file's two faces, both in the group "far", with default left
    // empty.
    EXPECT_EQ(trianglesOf(meshes.spikeMesh2), orbit);
    EXPECT_EQ(groupsOf(meshes.spikeMesh2),
              (std::vector<GroupSummary>{{"far", {0, 1}}, {"default", {}}}));
}

} // namespace
