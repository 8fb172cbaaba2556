// vantrel-capture: plays the show deterministically at a fixed frame rate on
// the music's manual clock, with no window shown and nothing heard, and
// writes chosen frames as PNG, or records the show to a video file with its
// music, or both in one run.
//
//   vantrel-capture [--data DIR] [--fps N] [--start S] [--size WxH] [--render native]
//                   --at T1,T2,... --png OUTDIR
//   vantrel-capture [--data DIR] [--fps N] [--start S] [--end E] [--size WxH]
//                   [--render native] [--filter F] --video FILE
//
// Frame i is drawn at stream time start + round(i x 1000 / N) ms, and every
// frame is drawn, so the sprite drift and the cue latches are those a viewer
// at N frames per second sees. For each requested time the first frame at or
// past it is written to OUTDIR/NNNNNN.png (the time in whole milliseconds),
// RGB, top row first, as it would be swapped to the screen. A recording holds
// every frame from the start up to the end time, however long each took to
// draw (capture_video.cpp). The show runs through its real initialisation
// and its real draw hook; the only differences are the off-screen frame
// buffer and the clock.
//
// Both write pictures of --size (800 x 600 by default). The show draws its
// own 800 x 600 frame and the window's presentation scales it to fit the
// picture with --filter; with --render native it draws its frame at the 4:3
// area of the picture itself, and only the bars beside it are added.
#include <signal.h>
#include <sys/stat.h>

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "effects/frame_size.h"
#include "media/music.h"
#include "platform/png_writer.h"
#include "shell/data_folder.h"
#include "shell/offscreen_show.h"
#include "timeline/show_schedule.h"
#include "tools/capture_options.h"
#include "tools/capture_progress.h"
#include "tools/capture_video.h"
#include "tools/kit/tool_options.h"

static constexpr double maxFps = 1000;
// A picture's sides; a recorded one's each even for the 4:2:0 colour of H.264.
static constexpr int minPictureSide = 16;
static constexpr int maxPictureSide = 8192;

static CaptureSettings& options = captureSettings;

// Seconds to whole milliseconds. Times past the end of the show are refused
// later, with the frame they would fall in; this only keeps them in range.
static long long secondsToMs(const std::string& name, double seconds) {
    if (seconds < 0)
        usageError(name + " must not be negative");
    if (seconds > 1e6)
        usageError(name + " lies far past the end of the show at 171 s");
    return std::llround(seconds * 1000);
}

// Sides in range, and for a video even, for the 4:2:0 colour of H.264.
static void checkPictureSize(FrameSize size, bool video) {
    bool inRange = size.width >= minPictureSide && size.height >= minPictureSide &&
                   size.width <= maxPictureSide && size.height <= maxPictureSide;
    if (!inRange || (video && (size.width % 2 != 0 || size.height % 2 != 0)))
        usageError(std::string("--size wants ") + (video ? "an even" : "a") +
                   " width and height, each from " + std::to_string(minPictureSide) + " to " +
                   std::to_string(maxPictureSide));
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
    OptionReader reader = readOptions(argc, argv, captureOptions, captureOptionCount);
    std::string value;
    for (int choice; (choice = nextOption(reader, value)) >= 0;) {
        const char* name = captureOptions[choice].name;
        switch (static_cast<CaptureOption>(choice)) {
        case CaptureOption::fps:
            options.fps = numberOption(name, value);
            break;
        case CaptureOption::start:
            options.startMs = secondsToMs(name, numberOption(name, value));
            break;
        case CaptureOption::at:
            for (double seconds : numberListOption(name, value))
                options.atMs.push_back(secondsToMs(name, seconds));
            haveAt = true;
            break;
        case CaptureOption::end:
            options.endMs = secondsToMs(name, numberOption(name, value));
            break;
        case CaptureOption::size:
            options.size = frameSizeOption(name, value);
            break;
        case CaptureOption::render:
            options.native = choiceOption(name, value, {"800x600", "native"}) == 1;
            break;
        case CaptureOption::filter:
            options.filter =
                static_cast<ScaleFilter>(choiceOption(name, value, {"linear", "nearest", "sharp"}));
            break;
        default: // kept as given
            break;
        }
    }
    refuseOperands(reader);
    checkModes(haveAt);
    checkPictureSize(options.size, options.video);
    if (options.haveData && options.dataDir.empty())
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

// Made if missing.
static void prepareOutputDirectory() {
    if (!isDirectory(options.pngDir) && mkdir(options.pngDir.c_str(), 0777) != 0)
        fail("cannot make the output directory \"" + options.pngDir +
             "\": " + std::strerror(errno));
}

static void checkVideoPath() {
    if (isDirectory(options.videoPath))
        refuse("--video \"" + options.videoPath + "\" is a directory, not a file name");
}

// False after platformWritePng's line on standard error.
static bool writePng(const std::string& path, const std::vector<uint8_t>& rgbTopDown) {
    PngPicture picture{options.size.width, options.size.height, 3, rgbTopDown.data(),
                       PngColourTag::untagged};
    return platformWritePng(path.c_str(), picture);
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

static VideoPlan videoPlan() {
    VideoPlan plan{};
    plan.path = options.videoPath;
    plan.size = options.size;
    int64_t thousandths = std::llround(options.fps * 1000);
    int64_t divisor = std::gcd(thousandths, int64_t{1000});
    plan.rateNumerator = static_cast<int>(thousandths / divisor);
    plan.rateDenominator = static_cast<int>(1000 / divisor);
    plan.startMs = options.startMs;
    return plan;
}

// Records the oldest picture queued for reading, whose frame number is the
// one it was queued with.
static bool recordOldestPicture(OffscreenShow& show, long long frame) {
    bool recorded = recordVideoFrame(frame, oldestShowPicture(show));
    releaseShowPicture(show);
    return recorded;
}

// Draws every frame up to the last one asked for; false when writing failed
// or the run was interrupted, after a line on standard error. A recorded
// frame's picture is read back while the next frame is drawn.
static bool captureFrames(OffscreenShow& show, const std::vector<Request>& requests,
                          long long videoFrames) {
    long long total = videoFrames;
    for (const Request& request : requests)
        total = std::max(total, request.frame + 1);
    startProgress(total);
    for (long long frame = 0; frame < total; ++frame) {
        if (interrupted) {
            breakProgressLine();
            reportLine("interrupted; " + options.videoPath + " is not written");
            return false;
        }
        drawShowAt(show, static_cast<int32_t>(streamMsOfFrame(frame)));
        for (const Request& request : requests) {
            if (request.frame == frame && !writePng(pngName(request.ms), readShowPicture(show)))
                return false;
        }
        if (frame < videoFrames) {
            queueShowPictureRead(show);
            if (frame > 0 && !recordOldestPicture(show, frame - 1))
                return false;
        }
        showProgress(frame + 1);
    }
    return videoFrames == 0 || recordOldestPicture(show, videoFrames - 1);
}

// The frame drawn natively at the picture's 4:3 area, or the show's own;
// presented into the picture wherever the two differ.
static void preparePictures(OffscreenShow& show) {
    FrameSize frame = options.native ? nativeFrameSize(options.size, ScaleFit::fit) : showFrameSize;
    // The presentation reads the show's own frame buffer.
    bool presented = options.size != frame;
    if ((frame != showFrameSize || presented) && !resizeShowFrame(show, frame))
        fail("the show cannot be drawn at " + std::to_string(frame.width) + "x" +
             std::to_string(frame.height) + " here");
    if (presented &&
        !presentShowInto(show, options.size, Presentation{ScaleFit::fit, options.filter}))
        fail("no " + std::to_string(options.size.width) + "x" +
             std::to_string(options.size.height) + " picture can be made here");
}

// What the run came to: the exit code.
static int capture(OffscreenShow& show, const std::vector<Request>& requests,
                   long long videoFrames) {
    if (options.video) {
        catchInterruptions();
        if (!startVideo(videoPlan()))
            return 1;
    }
    bool captured = captureFrames(show, requests, videoFrames);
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
    char line[200];
    std::snprintf(line, sizeof line,
                  "%lld frames at %g per second, %.3f s of show, %dx%d drawn at %dx%d, in %.1f s",
                  videoFrames, options.fps, static_cast<double>(videoFrames) / options.fps,
                  options.size.width, options.size.height, show.frame.width, show.frame.height,
                  progressSeconds());
    reportLine("recorded " + options.videoPath + ": " + line);
    return 0;
}

// Without --data, the data set is looked for as the show looks for it.
static void findCaptureData() {
    DataFolderSearch search = findDataFolder();
    if (search.folder.empty())
        fail("no data folder: looked for data/ in " + search.looked);
    options.dataDir = search.folder;
}

int main(int argc, char** argv) {
    static const std::string usage = captureUsage();
    setupTool({"vantrel-capture", usage.c_str()});
    if (argc < 2)
        usageError("nothing to capture");
    parseArguments(argc, argv);
    if (endsTheShow(options.startMs))
        refuse("--start lies past 171 s, where the show ends");
    std::vector<Request> requests = planRequests();
    long long videoFrames = options.video ? planVideoFrames() : 0;
    if (!options.haveData)
        findCaptureData();
    std::string dataProblem = showDataProblem(options.dataDir);
    if (!dataProblem.empty())
        fail(dataProblem);
    if (!options.pngDir.empty())
        prepareOutputDirectory();
    if (options.video)
        checkVideoPath();

    OffscreenShow show;
    if (!openOffscreenContext(show, showFrameSize))
        fail(show.problem);
    if (!options.glInfoPath.empty())
        writeGlInfo();
    OffscreenShowDesc desc;
    desc.dataDir = options.dataDir;
    if (!loadShow(show, desc))
        fail(show.problem);
    preparePictures(show);
    int exitCode = capture(show, requests, videoFrames);
    stopShow(show);
    return exitCode;
}
