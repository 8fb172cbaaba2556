// vantrel-datagen: makes the show's default data set. Given the build
// directory, it writes every file the show reads under data/, the start-up
// dialog's picture under resources/ and the program's icons under icons/. The output depends on
// nothing but this program: fixed seeds, no time stamps, the same bytes on every run.
//
//   vantrel-datagen <output directory> [only]
// With a second argument only the files whose path contains it are written.
//
// A file already there is replaced only when the generator's record
// (generated_files.h) says the generator made it and it is unchanged since,
// or when it holds the very bytes the generator makes; any other file there
// is someone's own and stays as it is, with one line that says so.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "generated_files.h"
#include "media/data_files.h"
#include "meshes.h"
#include "music.h"
#include "pictures.h"
#include "png_output.h"
#include "video.h"

namespace {

struct Job {
    const char* path; // relative to the output directory
    bool (*make)(const std::string& path);
};

bool writePicture(const std::string& path, const Raster& raster, int channels) {
    if (raster.width == 0) {
        std::fprintf(stderr, "vantrel-datagen: cannot make %s\n", path.c_str());
        return false;
    }
    return writePng(path, raster, channels);
}

const Colour guessAccent{1.0f, 0.45f, 0.15f, 1}, whoisAccent{0.25f, 0.75f, 1.0f, 1},
    backAccent{0.95f, 0.2f, 0.55f, 1};

// The file the show loads into the slot; null for a slot it does not load.
constexpr const char* texturePath(TextureSlot slot) {
    for (const TextureFile& file : textureFiles)
        if (file.slot == slot)
            return file.path;
    return nullptr;
}

// The icons, in the layout of the desktop's icon theme, named by the
// application id the build gives: icons/hicolor/48x48/apps/ID.png.
template <int side> bool writeIcon(const std::string& path) {
    return writePicture(path, makeIcon(side), 4);
}
#define ICON_JOB(side)                                                                             \
    Job {                                                                                          \
        "icons/hicolor/" #side "x" #side "/apps/" VANTREL_APP_ID ".png", writeIcon<side>           \
    }

constexpr Job jobs[] = {
    {musicFile, writeMusicTrack},
    {clipFile, writeDemoClip},
    {spikeMeshFile, [](const std::string& p) { return writeSpikeMesh(p, 0); }},
    {orbitMeshFile, [](const std::string& p) { return writeSpikeMesh(p, 1); }},
    {texturePath(orbSpriteSlot),
     [](const std::string& p) { return writePicture(p, makeOrbSprite(), 3); }},
    {texturePath(blockSpriteSlot),
     [](const std::string& p) { return writePicture(p, makeBlockSprite(), 3); }},
    {texturePath(openingBackgroundSlot),
     [](const std::string& p) { return writePicture(p, makeOpeningBackground(), 3); }},
    {texturePath(sphereMapSlot),
     [](const std::string& p) { return writePicture(p, makeChromeSphereMap(), 3); }},
    {texturePath(greetingSpriteSlot),
     [](const std::string& p) { return writePicture(p, makeGreetingSprite(), 3); }},
    {fontFile, [](const std::string& p) { return writePicture(p, makeFontSheet(), 4); }},
    {texturePath(guessCardSlot),
     [](const std::string& p) {
         return writePicture(p, makeTitleCard("GUESS", "who else", guessAccent), 3);
     }},
    {texturePath(whoisCardSlot),
     [](const std::string& p) {
         return writePicture(p, makeTitleCard("WHO IS", "on the floor", whoisAccent), 3);
     }},
    {texturePath(backCardSlot),
     [](const std::string& p) {
         return writePicture(p, makeTitleCard("BACK", "in full colour", backAccent), 3);
     }},
    {texturePath(logoSlot), [](const std::string& p) { return writePicture(p, makeLogo(), 4); }},
    {texturePath(logoMaskSlot),
     [](const std::string& p) { return writePicture(p, makeLogoMask(), 3); }},
    {"resources/startup_picture.png",
     [](const std::string& p) { return writePicture(p, makeFacadePicture(), 3); }},
    ICON_JOB(48),
    ICON_JOB(64),
    ICON_JOB(128),
    ICON_JOB(256),
    ICON_JOB(512),
};

constexpr bool everyJobHasAPath() {
    for (const Job& job : jobs)
        if (job.path == nullptr)
            return false;
    return true;
}
static_assert(everyJobHasAPath(), "a picture's slot has no file in textureFiles");

const int jobCount = sizeof jobs / sizeof jobs[0];

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What a job came to: its file written (or found with the very bytes it
// made), kept as someone left it, or not made at all.
enum class JobResult { written, kept, failed };

// The job makes its file beside the place it goes and moves it there only
// where no one else's file is: a failure or a kept file leaves nothing behind.
JobResult runJob(const std::string& root, const Job& job, const GeneratedFiles& record) {
    auto start = std::chrono::steady_clock::now();
    std::filesystem::path path = std::filesystem::path(root) / job.path;
    std::string made = path.string() + "." + std::to_string(getpid()) + ".part";
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "vantrel-datagen: cannot create %s: %s\n", path.parent_path().c_str(),
                     error.message().c_str());
        return JobResult::failed;
    }
    JobResult result = job.make(made) ? JobResult::written : JobResult::failed;
    const char* reason =
        result == JobResult::written ? reasonToKeep(root, job.path, made, record) : nullptr;
    if (reason)
        result = JobResult::kept;
    if (result == JobResult::written)
        std::filesystem::rename(made, path, error);
    if (error) {
        std::fprintf(stderr, "vantrel-datagen: cannot write %s: %s\n", path.c_str(),
                     error.message().c_str());
        result = JobResult::failed;
    }
    std::filesystem::remove(made, error);
    std::string note = result == JobResult::failed ? "  FAILED"
                       : reason != nullptr         ? std::string("  kept as it is: ") + reason
                                                   : "";
    std::printf("  %-32s %6.2f s%s\n", job.path, secondsSince(start), note.c_str());
    return result;
}

bool wanted(const Job& job, const char* only) {
    return !only || std::strstr(job.path, only);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: vantrel-datagen <output directory> [only]\n");
        return 2;
    }
    std::string root = argv[1];
    const char* only = argc == 3 ? argv[2] : nullptr;
    auto start = std::chrono::steady_clock::now();
    GeneratedFiles record = readGeneratedFiles(root);
    JobResult results[jobCount];
    // The music is the longest job by far: it runs beside all the others.
    std::thread music;
    if (wanted(jobs[0], only))
        music = std::thread([&] { results[0] = runJob(root, jobs[0], record); });
    for (int i = 1; i < jobCount; i++)
        if (wanted(jobs[i], only))
            results[i] = runJob(root, jobs[i], record);
    if (music.joinable())
        music.join();
    bool ok = true;
    int kept = 0;
    for (int i = 0; i < jobCount; i++) {
        if (!wanted(jobs[i], only))
            continue;
        if (results[i] == JobResult::written)
            recordWrittenFile(root, jobs[i].path, record);
        ok = ok && results[i] != JobResult::failed;
        kept += results[i] == JobResult::kept;
    }
    ok = writeGeneratedFiles(root, record) && ok;
    std::printf("vantrel-datagen: %s in %.2f s", ok ? "data set written" : "FAILED",
                secondsSince(start));
    if (kept > 0)
        std::printf(", %d file%s kept as found", kept, kept == 1 ? "" : "s");
    std::printf("\n");
    return ok ? 0 : 1;
}
