// The OBJ loader: reads the subset of Wavefront OBJ the meshes use (v, vt,
// faces in the notations "v", "v/t", "v/t/n" and "v//n", g, comments) in two
// passes over the same open file, the first counting, the second filling.
// The count lets every table be allocated once at its final size and lets
// face numbers be checked against the whole file, so a face may name a vertex
// written after it. Polygons become fans of triangles; normals are summed
// from the faces, each weighted by its area.
//
// Both passes walk the text the same way, word by word, and differ only in
// whether they store; the filling pass refuses a file whose counts differ
// from the first pass's, as one that changed between them would. Numbers are
// read the way scanf's "%d" and "%f" read them, but with the C locale's rules
// whatever locale the process runs in (the start-up dialog may have set one
// with a decimal comma). Numbers in faces must lie in 1..count; a file that
// breaks that, or cannot be read, is refused with one line on standard error
// and leaves the mesh empty. The mesh is built in the scan and handed over
// only when whole.
#include "media/obj_mesh.h"

#include <GL/gl.h>

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "media/data_files.h"

constexpr int objWordSize = 128; // words and line reads hold at most 127 characters
constexpr size_t objBufferSize = 4096;
constexpr size_t objNumberLookahead = objWordSize - 1;
constexpr uint32_t objCountLimit = 0x7fffffff; // face numbers are signed 32-bit

enum class ObjNotation { vertex, vertexTexture, vertexTextureNormal, vertexNormal };

struct ObjCorner {
    int32_t vertex;
    int32_t texCoord; // 0 when the corner has none
    bool hasTexCoord;
};

// The text being read: an open file seen through a buffer with some
// look-ahead, or (file null) one word held in the buffer.
struct ObjReader {
    FILE* file;
    char text[objBufferSize];
    size_t start, end;
    unsigned line; // line of the next character, for messages
};

// What one pass finds in the file.
struct ObjTally {
    uint32_t vertices = 0;
    uint32_t texCoords = 0;
    uint32_t triangles = 0;
    std::vector<uint32_t> groupTriangles; // one per group, as ObjScan::mesh.groups holds them
};

// One load, kept on the loader's stack. While the file is read, the groups
// stand in the order they first appear ("default" first), so that the index
// of the group faces go to stays valid; the finished mesh turns them round.
struct ObjScan {
    const char* path;
    ObjReader reader;
    ObjReader wordReader; // a face's first word, scanned as a corner
    bool filling;         // second pass
    ObjTally counted;     // the first pass's findings, which the second checks against
    ObjTally seen;        // the current pass's findings so far
    ObjMesh mesh;
    size_t group;                  // where faces go: an index into mesh.groups
    char pendingWord[objWordSize]; // a word a face did not take, to be read as a keyword
    bool havePending;
    bool refused;
};

// ---------------------------------------------------------------------------
// Reading the text

static void startReader(ObjReader& reader, FILE* file) {
    reader.file = file;
    reader.start = reader.end = 0;
    reader.line = 1;
}

static void startWordReader(ObjReader& reader, const char* word) {
    startReader(reader, nullptr);
    reader.end = std::strlen(word);
    std::memcpy(reader.text, word, reader.end);
}

// Makes at least count characters available unless the text ends first.
static size_t fillReader(ObjReader& reader, size_t count) {
    size_t available = reader.end - reader.start;
    if (available >= count || reader.file == nullptr)
        return available;
    std::memmove(reader.text, reader.text + reader.start, available);
    reader.start = 0;
    reader.end = available;
    while (reader.end < sizeof reader.text) {
        size_t got =
            std::fread(reader.text + reader.end, 1, sizeof reader.text - reader.end, reader.file);
        if (got == 0)
            break;
        reader.end += got;
        if (reader.end - reader.start >= count)
            break;
    }
    return reader.end - reader.start;
}

static int peekChar(ObjReader& reader, size_t offset = 0) {
    if (fillReader(reader, offset + 1) <= offset)
        return EOF;
    return static_cast<unsigned char>(reader.text[reader.start + offset]);
}

static void consumeChars(ObjReader& reader, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (reader.text[reader.start + i] == '\n')
            ++reader.line;
    reader.start += count;
}

// White space as the C locale has it.
static bool isObjSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

static void skipSpace(ObjReader& reader) {
    while (isObjSpace(peekChar(reader)))
        consumeChars(reader, 1);
}

// "%127s": false at the end of the text.
static bool readWord(ObjReader& reader, char (&word)[objWordSize]) {
    skipSpace(reader);
    size_t length = 0;
    for (int c = peekChar(reader); c != EOF && !isObjSpace(c); c = peekChar(reader)) {
        if (length == objWordSize - 1)
            break;
        word[length++] = static_cast<char>(c);
        consumeChars(reader, 1);
    }
    word[length] = '\0';
    return length > 0;
}

// Keeps the first 127 characters of the rest of the line and skips all of it,
// line break included, so that a long comment is never read as data.
static void readRestOfLine(ObjReader& reader, char (&text)[objWordSize]) {
    size_t length = 0;
    for (int c = peekChar(reader); c != EOF; c = peekChar(reader)) {
        consumeChars(reader, 1);
        if (c == '\n')
            break;
        if (length < objWordSize - 1)
            text[length++] = static_cast<char>(c);
    }
    text[length] = '\0';
}

static void skipRestOfLine(ObjReader& reader) {
    char ignored[objWordSize];
    readRestOfLine(reader, ignored);
}

// "%d": an optional sign and digits after white space. Numbers beyond the
// 32-bit range saturate, which puts them outside every valid range.
static bool scanInt(ObjReader& reader, int32_t& value) {
    skipSpace(reader);
    size_t at = 0;
    int sign = peekChar(reader);
    if (sign == '+' || sign == '-')
        at = 1;
    if (!isDigit(peekChar(reader, at)))
        return false;
    int64_t magnitude = 0;
    for (; isDigit(peekChar(reader, at)); ++at)
        if (magnitude <= INT32_MAX)
            magnitude = magnitude * 10 + (peekChar(reader, at) - '0');
    consumeChars(reader, at);
    int64_t number = sign == '-' ? -magnitude : magnitude;
    value = static_cast<int32_t>(number > INT32_MAX   ? INT32_MAX
                                 : number < INT32_MIN ? INT32_MIN
                                                      : number);
    return true;
}

static locale_t cNumericLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// "%f": what strtof takes in the C locale after white space.
static bool scanFloat(ObjReader& reader, float& value) {
    skipSpace(reader);
    char number[objNumberLookahead + 1];
    size_t length = 0;
    for (int c = peekChar(reader); length < objNumberLookahead && c != EOF && !isObjSpace(c);
         c = peekChar(reader, length))
        number[length++] = static_cast<char>(c);
    number[length] = '\0';
    char* end = number;
    float parsed = strtof_l(number, &end, cNumericLocale());
    if (end == number)
        return false;
    consumeChars(reader, static_cast<size_t>(end - number));
    value = parsed;
    return true;
}

static bool matchChar(ObjReader& reader, char expected) {
    if (peekChar(reader) != static_cast<unsigned char>(expected))
        return false;
    consumeChars(reader, 1);
    return true;
}

// Literal characters of a scan format, one at a time, as scanf takes them.
static bool matchText(ObjReader& reader, const char* text) {
    for (; *text != '\0'; ++text)
        if (!matchChar(reader, *text))
            return false;
    return true;
}

// One corner in the given notation; returns how many numbers it converted,
// as scanf would ("%d", "%d/%d", "%d/%d/%d", "%d//%d").
static int scanCorner(ObjReader& reader, ObjNotation notation, ObjCorner& corner) {
    corner = ObjCorner{0, 0, false};
    int32_t normal = 0;
    if (!scanInt(reader, corner.vertex))
        return 0;
    switch (notation) {
    case ObjNotation::vertex:
        return 1;
    case ObjNotation::vertexNormal:
        if (!matchText(reader, "//") || !scanInt(reader, normal))
            return 1;
        return 2;
    case ObjNotation::vertexTexture:
    case ObjNotation::vertexTextureNormal:
        if (!matchChar(reader, '/') || !scanInt(reader, corner.texCoord))
            return 1;
        corner.hasTexCoord = true;
        if (notation == ObjNotation::vertexTexture)
            return 2;
        if (!matchChar(reader, '/') || !scanInt(reader, normal))
            return 2;
        return 3;
    }
    return 0;
}

// The first corner's word decides the notation of the whole face.
static ObjNotation notationOf(ObjReader& wordReader, const char* word) {
    if (std::strstr(word, "//") != nullptr)
        return ObjNotation::vertexNormal;
    ObjCorner probe;
    startWordReader(wordReader, word);
    if (scanCorner(wordReader, ObjNotation::vertexTextureNormal, probe) == 3)
        return ObjNotation::vertexTextureNormal;
    startWordReader(wordReader, word);
    if (scanCorner(wordReader, ObjNotation::vertexTexture, probe) == 2)
        return ObjNotation::vertexTexture;
    return ObjNotation::vertex;
}

// ---------------------------------------------------------------------------
// Refusals and counting

static void refuse(ObjScan& scan, const char* problem) {
    if (scan.refused)
        return;
    scan.refused = true;
    std::fprintf(stderr, "vantrel: %s:%u: %s; the mesh is not loaded\n", scan.path,
                 scan.reader.line, problem);
}

static void refuseChangedFile(ObjScan& scan) {
    refuse(scan, "the file changed while it was read");
}

// Counts one more entry of a table; true when the filling pass is to store it.
static bool countEntry(ObjScan& scan, uint32_t& seen, uint32_t counted, const char* tooMany) {
    if (seen == objCountLimit) {
        refuse(scan, tooMany);
        return false;
    }
    ++seen;
    if (!scan.filling)
        return false;
    if (seen > counted) {
        refuseChangedFile(scan);
        return false;
    }
    return true;
}

static bool sameTally(const ObjTally& a, const ObjTally& b) {
    return a.vertices == b.vertices && a.texCoords == b.texCoords && a.triangles == b.triangles &&
           a.groupTriangles == b.groupTriangles;
}

// ---------------------------------------------------------------------------
// Groups

// The group's index, or the number of groups when there is none of that name.
static size_t findObjGroup(const ObjMesh& mesh, const char* name) {
    size_t index = 0;
    while (index < mesh.groups.size() && mesh.groups[index].name != name)
        ++index;
    return index;
}

// The first word of a g line's text, or "default" for a g line without one.
static void groupNameOf(const char* lineText, char (&name)[objWordSize]) {
    while (isObjSpace(static_cast<unsigned char>(*lineText)))
        ++lineText;
    size_t length = 0;
    while (lineText[length] != '\0' && !isObjSpace(static_cast<unsigned char>(lineText[length])))
        ++length;
    if (length == 0) {
        std::snprintf(name, sizeof name, "default");
        return;
    }
    std::memcpy(name, lineText, length);
    name[length] = '\0';
}

// The counting pass meets each group first; the filling pass finds them all there.
static void switchToGroup(ObjScan& scan, const char* name) {
    size_t index = findObjGroup(scan.mesh, name);
    if (index == scan.mesh.groups.size()) {
        if (scan.filling) {
            refuseChangedFile(scan);
            return;
        }
        scan.mesh.groups.push_back(ObjGroup{name, {}});
        scan.seen.groupTriangles.push_back(0);
    }
    scan.group = index;
}

// ---------------------------------------------------------------------------
// The lines of the file

static void readVertex(ObjScan& scan) {
    float position[3] = {0, 0, 0};
    for (float& coordinate : position)
        if (!scanFloat(scan.reader, coordinate))
            break;
    if (countEntry(scan, scan.seen.vertices, scan.counted.vertices,
                   "more vertices than a face can number"))
        scan.mesh.positions.push_back(Vec3{position[0], position[1], position[2]});
}

static void readTexCoord(ObjScan& scan) {
    std::array<float, 2> texCoord = {0, 0};
    for (float& coordinate : texCoord)
        if (!scanFloat(scan.reader, coordinate))
            break;
    if (countEntry(scan, scan.seen.texCoords, scan.counted.texCoords,
                   "more texture coordinates than a face can number"))
        scan.mesh.texCoords.push_back(texCoord);
}

static bool numberInRange(ObjScan& scan, int32_t number, uint32_t count, const char* what) {
    if (number >= 1 && static_cast<uint32_t>(number) <= count)
        return true;
    char problem[128];
    std::snprintf(problem, sizeof problem, "%s number %ld is outside 1..%lu", what,
                  static_cast<long>(number), static_cast<unsigned long>(count));
    refuse(scan, problem);
    return false;
}

static bool cornerInRange(ObjScan& scan, const ObjCorner& corner) {
    return numberInRange(scan, corner.vertex, scan.counted.vertices, "vertex") &&
           (!corner.hasTexCoord ||
            numberInRange(scan, corner.texCoord, scan.counted.texCoords, "texture coordinate"));
}

static void storeTriangle(ObjScan& scan, const ObjCorner (&corners)[3]) {
    if (scan.filling)
        for (const ObjCorner& corner : corners)
            if (!cornerInRange(scan, corner))
                return;
    // No group holds more triangles than the mesh, so the mesh's limit covers them.
    bool store =
        countEntry(scan, scan.seen.triangles, scan.counted.triangles, "too many triangles");
    if (scan.refused)
        return;
    ++scan.seen.groupTriangles[scan.group];
    if (!store)
        return;
    ObjTriangle triangle;
    for (int k = 0; k < 3; ++k) {
        triangle.vertexIndices[k] = corners[k].vertex;
        triangle.texCoordIndices[k] = corners[k].texCoord;
    }
    scan.mesh.groups[scan.group].triangleNumbers.push_back(
        static_cast<uint32_t>(scan.mesh.triangles.size()));
    scan.mesh.triangles.push_back(triangle);
}

// A face: the first corner as a word, then corners scanned from the text for
// as long as they convert a number; a fan of triangles around the first. A
// first word that is no corner is left to be read as the next keyword.
static void readFace(ObjScan& scan) {
    char word[objWordSize];
    if (!readWord(scan.reader, word))
        return;
    ObjNotation notation = notationOf(scan.wordReader, word);
    ObjCorner first;
    startWordReader(scan.wordReader, word);
    if (scanCorner(scan.wordReader, notation, first) == 0) {
        std::memcpy(scan.pendingWord, word, sizeof word);
        scan.havePending = true;
        return;
    }
    ObjCorner triangle[3] = {first, {}, {}};
    if (scanCorner(scan.reader, notation, triangle[1]) == 0 ||
        scanCorner(scan.reader, notation, triangle[2]) == 0)
        return; // fewer than three corners make no triangle
    storeTriangle(scan, triangle);
    ObjCorner next;
    while (!scan.refused && scanCorner(scan.reader, notation, next) > 0) {
        triangle[1] = triangle[2];
        triangle[2] = next;
        storeTriangle(scan, triangle);
    }
}

static void readGroupLine(ObjScan& scan) {
    char lineText[objWordSize] = {};
    char name[objWordSize];
    readRestOfLine(scan.reader, lineText);
    groupNameOf(lineText, name);
    switchToGroup(scan, name);
}

static bool nextKeyword(ObjScan& scan, char (&word)[objWordSize]) {
    if (scan.havePending) {
        scan.havePending = false;
        std::memcpy(word, scan.pendingWord, sizeof word);
        return true;
    }
    return readWord(scan.reader, word);
}

// ---------------------------------------------------------------------------
// The two passes

static void walkObjFile(ObjScan& scan, FILE* file, bool filling) {
    startReader(scan.reader, file);
    scan.filling = filling;
    scan.havePending = false;
    scan.group = findObjGroup(scan.mesh, "default");
    scan.seen = ObjTally{};
    scan.seen.groupTriangles.assign(scan.mesh.groups.size(), 0);
    char word[objWordSize];
    while (!scan.refused && nextKeyword(scan, word)) {
        if (word[0] == 'v' && word[1] == '\0')
            readVertex(scan);
        else if (word[0] == 'v' && word[1] == 't')
            readTexCoord(scan);
        else if (word[0] == 'v' && word[1] != 'n')
            continue; // the next word is read as a keyword
        else if (word[0] == 'f')
            readFace(scan);
        else if (word[0] == 'g')
            readGroupLine(scan);
        else
            skipRestOfLine(scan.reader); // vn, comments, o, s, usemtl, stray numbers, ...
    }
    if (std::ferror(file))
        refuse(scan, "the file cannot be read");
}

static void countObjFile(ObjScan& scan, FILE* file) {
    scan.mesh.groups.push_back(ObjGroup{"default", {}});
    walkObjFile(scan, file, false);
    scan.counted = scan.seen;
}

// Every table at its final size, with the entry 0 that face numbers skip.
static void reserveObjTables(ObjScan& scan) {
    ObjMesh& mesh = scan.mesh;
    const ObjTally& counted = scan.counted;
    mesh.positions.reserve(counted.vertices + size_t{1});
    mesh.positions.push_back(Vec3{0, 0, 0});
    if (counted.texCoords > 0) {
        mesh.texCoords.reserve(counted.texCoords + size_t{1});
        mesh.texCoords.push_back({0, 0});
    }
    mesh.triangles.reserve(counted.triangles);
    for (size_t i = 0; i < mesh.groups.size(); ++i)
        mesh.groups[i].triangleNumbers.reserve(counted.groupTriangles[i]);
}

static void fillObjFile(ObjScan& scan, FILE* file) {
    walkObjFile(scan, file, true);
    if (!scan.refused && !sameTally(scan.seen, scan.counted))
        refuseChangedFile(scan);
}

static void scanObjFile(ObjScan& scan, FILE* file) {
    try {
        countObjFile(scan, file);
        if (scan.refused)
            return;
        reserveObjTables(scan);
        std::rewind(file);
        fillObjFile(scan, file);
    } catch (const std::bad_alloc&) {
        refuse(scan, "out of memory");
    }
}

// ---------------------------------------------------------------------------
// Normals, loading and drawing

// Summed in drawing order, which fixes the rounding of every sum.
static void computeVertexNormals(ObjMesh& mesh) {
    mesh.normals.assign(mesh.positions.size(), Vec3{0, 0, 0});
    for (const ObjGroup& group : mesh.groups) {
        for (uint32_t number : group.triangleNumbers) {
            const ObjTriangle& triangle = mesh.triangles[number];
            Vec3 p0 = mesh.positions[triangle.vertexIndices[0]];
            Vec3 a = vec3Sub(mesh.positions[triangle.vertexIndices[1]], p0);
            Vec3 b = vec3Sub(mesh.positions[triangle.vertexIndices[2]], p0);
            Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
            for (int32_t vertex : triangle.vertexIndices)
                mesh.normals[vertex] = vec3Add(mesh.normals[vertex], n);
        }
    }
    // A vertex no face gives an area to keeps a zero normal.
    for (Vec3& n : mesh.normals) {
        float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length == 0.0f)
            continue;
        float scale = 1.0f / length;
        n = Vec3{n.x * scale, n.y * scale, n.z * scale};
    }
}

static void finishObjMesh(ObjMesh& mesh) {
    std::reverse(mesh.groups.begin(), mesh.groups.end());
    computeVertexNormals(mesh);
}

struct CloseFile {
    void operator()(FILE* file) const { std::fclose(file); }
};

int loadObjMesh(ObjMesh& mesh, const char* path) {
    std::unique_ptr<FILE, CloseFile> file(std::fopen(path, "rt"));
    if (file == nullptr)
        return 0;
    return readObjMesh(mesh, file.get(), path);
}

int readObjMesh(ObjMesh& mesh, FILE* file, const char* name) {
    ObjScan scan{};
    scan.path = name;
    scanObjFile(scan, file);
    if (scan.refused) {
        mesh = ObjMesh{};
        return 0;
    }
    finishObjMesh(scan.mesh);
    mesh = std::move(scan.mesh);
    return 1;
}

static void emitObjMesh(const ObjMesh& mesh) {
    bool textured = !mesh.texCoords.empty();
    for (const ObjGroup& group : mesh.groups) {
        glBegin(GL_TRIANGLES);
        for (uint32_t number : group.triangleNumbers) {
            const ObjTriangle& triangle = mesh.triangles[number];
            for (int k = 0; k < 3; ++k) {
                if (textured)
                    glTexCoord2fv(mesh.texCoords[triangle.texCoordIndices[k]].data());
                glNormal3fv(&mesh.normals[triangle.vertexIndices[k]].x);
                const Vec3& p = mesh.positions[triangle.vertexIndices[k]];
                glVertex3f(p.x, p.y, p.z);
            }
        }
        glEnd();
    }
}

// The list holds the same vertices in the same order as the immediate calls,
// so it draws the same pixels without tens of thousands of calls a frame.
void compileObjMesh(ObjMesh& mesh) {
    if (mesh.compiledList == 0)
        mesh.compiledList = glGenLists(1);
    glNewList(mesh.compiledList, GL_COMPILE);
    emitObjMesh(mesh);
    glEndList();
}

void drawObjMesh(const ObjMesh& mesh) {
    if (mesh.compiledList != 0)
        glCallList(mesh.compiledList);
    else
        emitObjMesh(mesh);
}

// ---------------------------------------------------------------------------
// The show's meshes

static MeshSet meshes;

void loadMeshSet() {
    loadObjMesh(meshes.spikeMesh, spikeMeshFile);
    loadObjMesh(meshes.spikeMesh2, orbitMeshFile);
    compileObjMesh(meshes.spikeMesh);
    compileObjMesh(meshes.spikeMesh2);
}

const MeshSet& meshSet() {
    return meshes;
}
