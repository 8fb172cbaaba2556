// The show against damaged data: each of the data set's fifteen files in turn
// missing, empty, cut in half and replaced by random bytes, the rest as the
// generator made them. Every case is played to the end by the capture tool at
// one frame every four seconds from 1 s (each scene still gets frames, the
// title cards' two seconds included) and must end as
// the fallbacks have it: a broken track stops the show with its messages and
// exit code 1; anything else plays on, a clip that cannot be opened with its
// message. The loaders' fallbacks for the same files are checked in this
// process: a picture loads as texture 0 (drawn as a plain quad), a mesh as no
// triangles, a clip as no stream.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "media/data_files.h"
#include "media/obj_mesh.h"
#include "media/texture_set.h"
#include "platform/video_decoder.h"
#include "tests/support/gl_test.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;

enum class Kind { picture, mesh, clip, track };
enum class Damage { missing, empty, truncated, random };

constexpr Damage damages[] = {Damage::missing, Damage::empty, Damage::truncated, Damage::random};
constexpr size_t randomBytes = 65536;
// The last frame the capture draws at 0.25 frames per second from 1 s.
constexpr char lastFrameSeconds[] = "169";
constexpr char lastFrameFile[] = "169000.png";
// Far beyond any run; only a hang reaches it.
constexpr int hangSeconds = 600;

struct DataFile {
    const char* path;
    Kind kind;
};

std::vector<DataFile> dataFiles() {
    std::vector<DataFile> files = {{musicFile, Kind::track},
                                   {clipFile, Kind::clip},
                                   {spikeMeshFile, Kind::mesh},
                                   {orbitMeshFile, Kind::mesh},
                                   {fontFile, Kind::picture}};
    for (const TextureFile& texture : textureFiles)
        files.push_back({texture.path, Kind::picture});
    return files;
}

// Test names and failures show the file, not the record's bytes.
void PrintTo(const DataFile& file, std::ostream* out) {
    *out << file.path;
}

const char* damageName(Damage damage) {
    switch (damage) {
    case Damage::missing:
        return "missing";
    case Damage::empty:
        return "empty";
    case Damage::truncated:
        return "truncated";
    case Damage::random:
        return "random";
    }
    return "";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

fs::path generatedData() {
    return fs::path(VANTREL_BINARY_DIR);
}

// The test program's scratch directory, removed when it ends.
const fs::path& scratchDirectory() {
    static ScratchDir directory("bad-data");
    return directory.path();
}

// A directory whose data/ links every generated file but the damaged one.
fs::path damagedDataSet(const DataFile& damaged, Damage damage, unsigned seed) {
    fs::path root = scratchDirectory() /
                    (fs::path(damaged.path).filename().string() + "-" + damageName(damage));
    fs::remove_all(root);
    for (const DataFile& file : dataFiles()) {
        fs::path target = root / file.path;
        fs::create_directories(target.parent_path());
        if (std::string(file.path) != damaged.path) {
            fs::create_symlink(generatedData() / file.path, target);
            continue;
        }
        std::string bytes = readFile(generatedData() / file.path);
        switch (damage) {
        case Damage::missing:
            continue;
        case Damage::empty:
            bytes.clear();
            break;
        case Damage::truncated:
            bytes.resize(bytes.size() / 2);
            break;
        case Damage::random: {
            std::mt19937 random(seed);
            bytes.resize(randomBytes);
            for (char& byte : bytes)
                byte = static_cast<char>(random() & 0xff);
            break;
        }
        }
        std::ofstream(target, std::ios::binary) << bytes;
    }
    return root;
}

struct Run {
    int exitCode = -1; // 128 + signal when killed
    std::string out, err;
};

// The capture tool over the whole show in directory root.
Run playToTheEnd(const fs::path& root) {
    std::string binary = std::string(VANTREL_BINARY_DIR) + "/vantrel-capture";
    std::vector<std::string> args = {binary,
                                     "--data",
                                     root.string(),
                                     "--fps",
                                     "0.25",
                                     "--start",
                                     "1",
                                     "--at",
                                     lastFrameSeconds,
                                     "--png",
                                     (root / "frames").string()};
    fs::path outPath = root / "stdout.txt", errPath = root / "stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(hangSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Run run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What the run must have done with that file in that state.
void expectRunOutcome(const DataFile& file, Damage damage, const fs::path& root, const Run& run) {
    bool trackBroken = file.kind == Kind::track && damage != Damage::truncated;
    bool clipUnopened = file.kind == Kind::clip && damage != Damage::truncated;
    if (trackBroken) {
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.out, "Error!\nFile Not Found\n");
        EXPECT_TRUE(contains(run.err, std::string("vantrel: ") + musicFile + ": ")) << run.err;
        EXPECT_FALSE(fs::exists(root / "frames" / lastFrameFile));
        return;
    }
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::exists(root / "frames" / lastFrameFile)) << "not played to the end";
    EXPECT_EQ(contains(run.err, "Error: Failed To Open The AVI Stream"), clipUnopened) << run.err;
    EXPECT_EQ(contains(run.err, clipFile), clipUnopened) << run.err;
    EXPECT_FALSE(contains(run.err, "Failed To Open The AVI Frame")) << run.err;
}

// The loader's fallback for the file as it lies under root.
void expectLoaderFallback(const DataFile& file, Damage damage) {
    switch (file.kind) {
    case Kind::picture:
        EXPECT_EQ(loadTexture(file.path), 0u) << "a damaged picture must load as no texture";
        break;
    case Kind::mesh: {
        ObjMesh whole, mesh;
        ASSERT_EQ(loadObjMesh(whole, (generatedData() / file.path).c_str()), 1);
        testing::internal::CaptureStderr();
        loadObjMesh(mesh, file.path);
        testing::internal::GetCapturedStderr();
        if (damage == Damage::truncated) { // the part read is kept: OBJ text has no end to miss
            EXPECT_LT(mesh.triangles.size(), whole.triangles.size());
        } else {
            EXPECT_TRUE(mesh.triangles.empty());
        }
        for (const ObjTriangle& triangle : mesh.triangles)
            for (int32_t vertex : triangle.vertexIndices)
                ASSERT_TRUE(vertex >= 1 && static_cast<size_t>(vertex) < mesh.positions.size());
        break;
    }
    case Kind::clip: {
        testing::internal::CaptureStderr();
        VideoDecoder* video = platformOpenVideo(file.path);
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(video != nullptr, damage == Damage::truncated) << printed;
        if (video == nullptr) {
            EXPECT_TRUE(contains(printed, file.path)) << printed;
        }
        platformCloseVideo(video);
        break;
    }
    case Kind::track:
        break; // the run shows it
    }
}

class BadData : public GlTest, public ::testing::WithParamInterface<DataFile> {
  protected:
    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        ASSERT_TRUE(ensureXDisplay());
    }
};

TEST_P(BadData, EveryDamagePlaysToTheEndWithItsFallback) {
    const DataFile& file = GetParam();
    unsigned seed = 1;
    for (Damage damage : damages) {
        SCOPED_TRACE(std::string(file.path) + " " + damageName(damage));
        fs::path root = damagedDataSet(file, damage, seed++);
        expectRunOutcome(file, damage, root, playToTheEnd(root));
        fs::path previous = fs::current_path();
        fs::current_path(root);
        expectLoaderFallback(file, damage);
        fs::current_path(previous);
    }
}

std::string caseName(const testing::TestParamInfo<DataFile>& info) {
    std::string name = info.param.path;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(DataSet, BadData, testing::ValuesIn(dataFiles()), caseName);

} // namespace
