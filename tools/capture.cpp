// vantrel-capture: plays the show deterministically at a fixed frame rate on
// the music's manual clock, with no window shown and nothing heard, and
// writes chosen frames as PNG, or records the show to a video file with its
// music, or both in one run.
//
//   vantrel-capture [--data DIR] [--fps N] [--start S] --at T1,T2,... --png OUTDIR
//   vantrel-capture [--data DIR] [--fps N] [--start S] [--end E] [--size WxH] --video FILE
//
// Frame i is drawn at stream time start + round(i x 1000 / N) ms, and every
// frame is drawn, so the sprite drift and the cue latches are those a viewer
// at N frames per second sees. For each requested time the first frame at or
// past it is written to OUTDIR/NNNNNN.png (the time in whole milliseconds),
// 800 x 600 RGB, top row first, as it would be swapped to the screen. A
// recording holds every frame from the start up to the end time, however
// long each took to draw (capture_video.cpp). The show runs through its real
// initialisation and its real draw hook; the only differences are the
// off-screen frame buffer and the clock.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "effects/frame_size.h"
#include "media/music.h"
#include "platform/png_writer.h"
#include "platform/window.h"
#include "shell/demo_hooks.h"
#include "shell/display_window.h"
#include "tools/capture_progress.h"
#include "timeline/show_schedule.h"
#include "tools/capture_video.h"

static constexpr double maxFps = 1000;
// The recording's default end, where the show ends.
static constexpr long long showEndMs = static_cast<long long>(showEndSeconds * 1000);
// A recorded frame's sides, each even for the 4:2:0 colour of H.264.
static constexpr int minVideoSide = 16;
static constexpr int maxVideoSide = 8192;

static const char usageText[] =
    "usage: vantrel-capture [--data DIR] [--fps N] [--start S] --at T1,T2,... --png OUTDIR\n"
    "       vantrel-capture [--data DIR] [--fps N] [--start S] [--end E] [--size WxH]\n"
    "                       --video FILE\n"
    "  --data DIR   the directory that holds data/ (default: the working directory)\n"
    "  --fps N      frames per second, default 60 (at most 1000)\n"
    "  --start S    start as if the show had been sought to S seconds, default 0\n"
    "  --at T,...   times in seconds; the first frame at or past each is written\n"
    "  --png OUTDIR where the frames go, as OUTDIR/NNNNNN.png (whole milliseconds)\n"
    "  --video FILE record every frame from --start to --end with the music: H.264\n"
    "               and AAC in MP4, or in Matroska when FILE ends in .mkv\n"
    "  --end E      where the recording ends, in seconds, default 171 (the show's end)\n"
    "  --size WxH   the recorded frame, default 800x600; the picture is scaled to fit\n"
    "               it, between black bars where the shape differs (e.g. 1920x1080)\n"
    "  --at and --png may go with --video: one run writes both.\n"
    "  --gl-info F  write the GL renderer and version the frames are drawn with to F\n";

static struct {
    std::string dataDir = ".";
    std::string pngDir;
    double fps = 60;
    long long startMs = 0;
    std::vector<long long> atMs;
    std::string videoPath;
    bool video = false;
    long long endMs = showEndMs;
    bool haveEnd = false;
    int width = showFrameSize.width, height = showFrameSize.height;
    bool haveSize = false;
    std::string glInfoPath;
} options;

[[noreturn]] static void usageError(const std::string& problem) {
    std::fprintf(stderr, "vantrel-capture: %s\n%s", problem.c_str(), usageText);
    std::exit(2);
}

// A request that reads well but cannot be met.
[[noreturn]] static void refuse(const std::string& problem) {
    std::fprintf(stderr, "vantrel-capture: %s\n", problem.c_str());
    std::exit(2);
}

[[noreturn]] static void fail(const std::string& problem) {
    std::fprintf(stderr, "vantrel-capture: %s\n", problem.c_str());
    std::exit(1);
}

// A plain decimal number and nothing after it; false for anything else.
static bool parseNumber(const std::string& text, double& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

static double numberOption(const std::string& name, const std::string& text) {
    double value = 0;
    if (!parseNumber(text, value))
        usageError(name + " wants a number, not \"" + text + "\"");
    return value;
}

// Seconds to whole milliseconds. Times past the end of the show are refused
// later, with the frame they would fall in; this only keeps them in range.
static long long secondsToMs(const std::string& name, double seconds) {
    if (seconds < 0)
        usageError(name + " must not be negative");
    if (seconds > 1e6)
        usageError(name + " lies far past the end of the show at 171 s");
    return std::llround(seconds * 1000);
}

static void parseTimes(const std::string& list) {
    size_t begin = 0;
    while (true) {
        size_t comma = list.find(',', begin);
        std::string item = list.substr(begin, comma == std::string::npos ? comma : comma - begin);
        options.atMs.push_back(secondsToMs("--at", numberOption("--at", item)));
        if (comma == std::string::npos)
            break;
        begin = comma + 1;
    }
}

// "WIDTHxHEIGHT", two whole numbers.
static void parseSize(const std::string& text) {
    int width = 0, height = 0;
    char after = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &after) != 2 ||
        text.find_first_not_of("0123456789x") != std::string::npos)
        usageError("--size wants WIDTHxHEIGHT, such as 1920x1080, not \"" + text + "\"");
    if (width < minVideoSide || height < minVideoSide || width > maxVideoSide ||
        height > maxVideoSide || width % 2 != 0 || height % 2 != 0)
        usageError("--size wants an even width and height, each from " +
                   std::to_string(minVideoSide) + " to " + std::to_string(maxVideoSide));
    options.width = width;
    options.height = height;
    options.haveSize = true;
}

// What goes with --video and what goes with --png.
static void checkModes(bool haveAt) {
    if (!options.video) {
        if (!haveAt)
            usageError("--at is missing");
        if (options.pngDir.empty())
            usageError("--png is missing");
        if (options.haveEnd)
            usageError("--end goes with --video");
        if (options.haveSize)
            usageError("--size goes with --video");
        return;
    }
    if (options.videoPath.empty())
        usageError("--video wants a file name");
    if (!options.pngDir.empty() && !haveAt)
        usageError("--at is missing");
    if (haveAt && options.pngDir.empty())
        usageError("--png is missing");
}

static void parseArguments(int argc, char** argv) {
    bool haveAt = false;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        } else if (name == "--help" || name == "-h") {
            std::fputs(usageText, stdout);
            std::exit(0);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            usageError(name.rfind("--", 0) == 0 ? name + " wants a value"
                                                : "unexpected argument \"" + name + "\"");
        }
        if (name == "--data") {
            options.dataDir = value;
        } else if (name == "--png") {
            options.pngDir = value;
        } else if (name == "--fps") {
            options.fps = numberOption(name, value);
        } else if (name == "--start") {
            options.startMs = secondsToMs(name, numberOption(name, value));
        } else if (name == "--at") {
            parseTimes(value);
            haveAt = true;
        } else if (name == "--video") {
            options.videoPath = value;
            options.video = true;
        } else if (name == "--end") {
            options.endMs = secondsToMs(name, numberOption(name, value));
            options.haveEnd = true;
        } else if (name == "--size") {
            parseSize(value);
        } else if (name == "--gl-info") {
            options.glInfoPath = value;
        } else {
            usageError("unknown option \"" + name + "\"");
        }
    }
    checkModes(haveAt);
    if (options.dataDir.empty())
        usageError("--data wants a directory");
    if (!(options.fps > 0) || options.fps > maxFps)
        usageError("--fps must be above 0 and at most 1000");
    // A video stores its rate as a fraction: thousandths keep 29.97 exact.
    double thousandths = options.fps * 1000;
    if (options.video && std::fabs(thousandths - std::round(thousandths)) > 1e-6)
        usageError("--fps for a video takes at most three decimals");
}

static long long streamMsOfFrame(long long frame) {
    return options.startMs + std::llround(static_cast<double>(frame) * 1000.0 / options.fps);
}

// 171 000 ms already reads past 171 s, and the director ends the show in
// the first frame past it before anything can be written.
static bool endsTheShow(long long ms) {
    return showIsOver(demoTimeAt(static_cast<int32_t>(std::min(ms, 1LL << 30))));
}

struct Request {
    long long ms;    // the time asked for, which names the file
    long long frame; // the first frame at or past it
};

static std::vector<Request> planRequests() {
    std::vector<Request> requests;
    for (long long ms : options.atMs) {
        if (ms < options.startMs) {
            char problem[120];
            std::snprintf(problem, sizeof problem, "--at %.3f lies before --start %.3f",
                          ms / 1000.0, options.startMs / 1000.0);
            refuse(problem);
        }
        long long frame = static_cast<long long>(
            std::floor(static_cast<double>(ms - options.startMs) * options.fps / 1000.0));
        if (frame > 0)
            frame -= 1;
        while (streamMsOfFrame(frame) < ms)
            ++frame;
        if (endsTheShow(streamMsOfFrame(frame))) {
            char problem[200];
            std::snprintf(problem, sizeof problem,
                          "--at %.3f: its frame, at stream time %lld ms, is past 171 s, where "
                          "the show ends before that frame is shown",
                          ms / 1000.0, streamMsOfFrame(frame));
            refuse(problem);
        }
        requests.push_back(Request{ms, frame});
    }
    return requests;
}

static std::string secondsText(long long ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms / 1000.0);
    return text;
}

// Every frame from the start up to the end time; none of them ends the show,
// since the end lies at 171 s at most.
static long long planVideoFrames() {
    if (options.endMs > showEndMs)
        refuse("--end lies past 171 s, where the show ends");
    if (options.endMs <= options.startMs)
        refuse("--end " + secondsText(options.endMs) + " does not lie after --start " +
               secondsText(options.startMs));
    long long frames = static_cast<long long>(
        std::ceil(static_cast<double>(options.endMs - options.startMs) * options.fps / 1000.0));
    while (frames > 1 && streamMsOfFrame(frames - 1) >= options.endMs)
        --frames;
    while (streamMsOfFrame(frames) < options.endMs)
        ++frames;
    return frames;
}

static bool isDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

static void checkDataDirectory() {
    if (!isDirectory(options.dataDir))
        fail("data directory \"" + options.dataDir + "\" does not exist");
    if (!isDirectory(options.dataDir + "/data"))
        fail("\"" + options.dataDir + "\" holds no data/ directory");
}

// Kept as an absolute path, since the show runs in the data directory.
static std::string absolutePath(const std::string& path) {
    if (path[0] == '/')
        return path;
    std::vector<char> cwd(4096);
    if (getcwd(cwd.data(), cwd.size()) == nullptr)
        fail(std::string("cannot read the working directory: ") + std::strerror(errno));
    return std::string(cwd.data()) + "/" + path;
}

// Made if missing.
static void prepareOutputDirectory() {
    if (!isDirectory(options.pngDir) && mkdir(options.pngDir.c_str(), 0777) != 0)
        fail("cannot make the output directory \"" + options.pngDir +
             "\": " + std::strerror(errno));
    options.pngDir = absolutePath(options.pngDir);
}

static void checkVideoPath() {
    if (isDirectory(options.videoPath))
        refuse("--video \"" + options.videoPath + "\" is a directory, not a file name");
    options.videoPath = absolutePath(options.videoPath);
}

// False after platformWritePng's line on standard error.
static bool writePng(const std::string& path, const std::vector<uint8_t>& rgbTopDown) {
    PngPicture picture{showFrameSize.width, showFrameSize.height, 3, rgbTopDown.data(),
                       PngColourTag::untagged};
    return platformWritePng(path.c_str(), picture);
}

// The frame as it would be swapped: read from the frame buffer, bottom row
// first, and turned top row first.
static std::vector<uint8_t> readFrame() {
    std::vector<uint8_t> bottomUp(static_cast<size_t>(showFrameSize.width) * showFrameSize.height *
                                  3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, showFrameSize.width, showFrameSize.height, GL_RGB, GL_UNSIGNED_BYTE,
                 bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    size_t row = static_cast<size_t>(showFrameSize.width) * 3;
    for (int y = 0; y < showFrameSize.height; ++y)
        std::memcpy(&topDown[y * row], &bottomUp[(showFrameSize.height - 1 - y) * row], row);
    return topDown;
}

static std::string pngName(long long ms) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06lld.png", ms);
    return options.pngDir + name;
}

// Set by SIGINT and SIGTERM while recording, so that the recording is
// abandoned rather than left half-written.
static volatile sig_atomic_t interrupted = 0;

static void noteInterruption(int) {
    interrupted = 1;
}

static void catchInterruptions() {
    struct sigaction action {};
    action.sa_handler = noteInterruption;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Lines "GL_RENDERER ..." and "GL_VERSION ...": what the frames' exact bytes
// depend on beyond the show itself.
static void writeGlInfo() {
    std::FILE* file = std::fopen(options.glInfoPath.c_str(), "w");
    if (file == nullptr)
        fail("cannot write --gl-info \"" + options.glInfoPath + "\": " + std::strerror(errno));
    std::fprintf(file, "GL_RENDERER %s\nGL_VERSION %s\n", glGetString(GL_RENDERER),
                 glGetString(GL_VERSION));
    if (std::fclose(file) != 0)
        fail("cannot write --gl-info \"" + options.glInfoPath + "\"");
}

static void startShow() {
    // Nothing is heard: the clock is driven by hand and the device is a dummy.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platformSendWarningsToStderrOnly(true);
    if (!platformCreateOffscreenGL(showFrameSize.width, showFrameSize.height))
        fail("no OpenGL context can be had (no display? run it under xvfb-run)");
    if (!options.glInfoPath.empty())
        writeGlInfo();
    if (chdir(options.dataDir.c_str()) != 0)
        fail("cannot enter \"" + options.dataDir + "\": " + std::strerror(errno));
    reshapeViewport(showFrameSize.width, showFrameSize.height);
    if (!demoInit(showFrameSize))
        std::exit(1); // the music's failure, already reported
}

static VideoPlan videoPlan() {
    VideoPlan plan{};
    plan.path = options.videoPath;
    plan.width = options.width;
    plan.height = options.height;
    int64_t thousandths = std::llround(options.fps * 1000);
    int64_t divisor = std::gcd(thousandths, int64_t{1000});
    plan.rateNumerator = static_cast<int>(thousandths / divisor);
    plan.rateDenominator = static_cast<int>(1000 / divisor);
    plan.startMs = options.startMs;
    return plan;
}

// Draws every frame up to the last one asked for; false when writing failed
// or the run was interrupted, after a line on standard error.
static bool captureFrames(const std::vector<Request>& requests, long long videoFrames) {
    long long total = videoFrames;
    for (const Request& request : requests)
        total = std::max(total, request.frame + 1);
    startProgress(total);
    for (long long frame = 0; frame < total; ++frame) {
        if (interrupted) {
            breakProgressLine();
            std::fprintf(stderr, "vantrel-capture: interrupted; %s is not written\n",
                         options.videoPath.c_str());
            return false;
        }
        setManualMusicTime(static_cast<int32_t>(streamMsOfFrame(frame)));
        demoDraw(showFrameSize);
        bool wanted = frame < videoFrames;
        for (const Request& request : requests)
            wanted = wanted || request.frame == frame;
        if (wanted) {
            std::vector<uint8_t> picture = readFrame();
            for (const Request& request : requests) {
                if (request.frame == frame && !writePng(pngName(request.ms), picture))
                    return false;
            }
            if (frame < videoFrames && !recordVideoFrame(frame, picture.data()))
                return false;
        }
        showProgress(frame + 1);
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc < 2)
        usageError("nothing to capture");
    parseArguments(argc, argv);
    if (endsTheShow(options.startMs))
        refuse("--start lies past 171 s, where the show ends");
    std::vector<Request> requests = planRequests();
    long long videoFrames = options.video ? planVideoFrames() : 0;
    checkDataDirectory();
    if (!options.pngDir.empty())
        prepareOutputDirectory();
    if (options.video)
        checkVideoPath();
    startShow();

    if (options.video) {
        catchInterruptions();
        if (!startVideo(videoPlan()))
            return 1;
    }
    bool captured = captureFrames(requests, videoFrames);
    if (!options.video)
        return captured ? 0 : 1;
    if (!captured) {
        abandonVideo();
        return interrupted ? 130 : 1;
    }
    if (!finishVideo()) {
        abandonVideo();
        return 1;
    }
    std::fprintf(stderr,
                 "vantrel-capture: recorded %s: %lld frames at %g per second, %.3f s of show, "
                 "%dx%d, in %.1f s\n",
                 options.videoPath.c_str(), videoFrames, options.fps,
                 static_cast<double>(videoFrames) / options.fps, options.width, options.height,
                 progressSeconds());
    return 0;
}
