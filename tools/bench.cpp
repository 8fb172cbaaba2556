// vantrel-bench: what the real show costs on this machine, scene by scene,
// in its real window under X and off screen as the capture tool draws it.
//
//   vantrel-bench [--data DIR] [--frames N] [--path window|offscreen|both]
//                 [--times FILE] [--whole-show] [--no-audio]
//                 [--geometry WxH | --fullscreen-desktop] [--live]
//
// For each scene it draws N frames (at least 300 by default) at 60 frames per
// second of show time from one second into the scene's window, going round
// that stretch again where the window is shorter, and times each frame from
// the update to the swap with glFinish, so the GL's work is in it. It prints,
// one line each, for a script to read:
//
//   scene <name> <path> median <ms> p99 <ms> frames <n>
//   split <name> <path> clear <ms> scene <ms> glow <ms> overlays <ms> swap <ms>
//   bare <path> median <ms> p99 <ms> frames <n>          (clear and swap alone)
//   startup <ms>            (process start to the first frame swapped, window)
//   startup-split to-main <ms> window <ms> init <ms> first-frame <ms>
//   allocations <name> <count>      (most heap allocations in one frame after
//                                    the scene's first, on the show's thread)
//   allocations-by-caller <name> show <n> gl <n> other <n>   (the same, by
//                                    who called malloc: our code, the GL, X
//                                    or another library)
//   audio <driver> callbacks <n> longest <ms> underruns <n> buffer <ms>
//   present <WxH> median <ms> p99 <ms>   (the window's drawable: scaling the
//                                        show's frame into it, bars and all)
//   live <scene> <WxH> median <fps> worst <fps>   (with --live: frames per
//                                        second of show time in each second
//                                        of the scene, from a whole play of
//                                        the real program, traced)
//
// In the window the show draws into its own 800x600 frame and presents it
// scaled to the window's drawable, as the program does: --geometry sizes the
// window (default 800x600), --fullscreen-desktop puts it over the whole
// display (under a window manager, which sizes it).
//
// Each path runs in a process of its own, as the show would; the audio line
// comes from a whole play of the track on SDL's disk driver, written to
// /dev/null as fast as the callback fills it, while the show draws off screen.
// An underrun is a callback that ran longer than its buffer takes to play.
// --whole-show draws every frame of the show at 60 frames per second instead
// of the scenes; with --times, every frame's time goes to FILE as
// "<path> <show ms> <frame ms>" lines (for tools/bench_graph).
#include <sys/wait.h>
#include <unistd.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "effects/frame_passes.h"
#include "effects/frame_size.h"
#include "media/music.h"
#include "platform/music_stream.h"
#include "platform/window.h"
#include "shell/display_window.h"
#include "shell/frame_presenter.h"
#include "shell/offscreen_show.h"
#include "shell/window_events.h"
#include "timeline/show_schedule.h"
#include "tools/kit/allocation_counter.h"
#include "tools/kit/tool_options.h"

// ---------------------------------------------------------------------------
// The scenes, by the director's windows (seconds of show time).

constexpr double benchFps = 60;

static const char usageText[] =
    "usage: vantrel-bench [--data DIR] [--frames N] [--path window|offscreen|both]\n"
    "                     [--times FILE] [--whole-show] [--no-audio]\n"
    "                     [--geometry WxH | --fullscreen-desktop] [--live]\n"
    "  --data DIR     the directory that holds data/ (default: the program's own)\n"
    "  --frames N     frames per scene, default 300\n"
    "  --path P       window, offscreen or both (default)\n"
    "  --times FILE   every frame's time, as \"<path> <show ms> <frame ms>\" lines\n"
    "  --whole-show   draw the whole show at 60 fps instead of the scenes\n"
    "  --no-audio     leave out the whole play on the disk audio driver\n"
    "  --geometry WxH the window's drawing area, default 800x600\n"
    "  --fullscreen-desktop  the window over the whole display instead\n"
    "  --live         also play the whole show live in the real program, traced\n";

static struct {
    std::string dataDir;
    std::string path = "both";
    std::string timesFile;
    int frames = 300;
    bool wholeShow = false;
    bool noAudio = false;
    std::string geometry;
    bool desktop = false;
    bool live = false;
    FrameSize window = showFrameSize;
    std::string child; // window, offscreen or audio: this process runs that part
} options;

static std::string programPath() {
    std::vector<char> path(4096);
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        fail("cannot find the program's own path");
    return std::string(path.data(), static_cast<size_t>(length));
}

// In the order of benchOptions.
enum class BenchOption {
    data,
    path,
    times,
    frames,
    wholeShow,
    noAudio,
    geometry,
    desktop,
    live,
    child
};
static const ToolOption benchOptions[] = {
    {"--data", true, &options.dataDir},
    {"--path", true, &options.path},
    {"--times", true, &options.timesFile},
    {"--frames", true},
    {"--whole-show", false, nullptr, &options.wholeShow},
    {"--no-audio", false, nullptr, &options.noAudio},
    {"--geometry", true, &options.geometry},
    {"--fullscreen-desktop", false, nullptr, &options.desktop},
    {"--live", false, nullptr, &options.live},
    {"--child", true, &options.child},
};

static void parseArguments(int argc, char** argv) {
    OptionReader reader = readOptions(argc, argv, benchOptions);
    std::string value;
    for (int choice; (choice = nextOption(reader, value)) >= 0;) {
        if (static_cast<BenchOption>(choice) == BenchOption::frames)
            options.frames =
                static_cast<int>(wholeNumberOption(benchOptions[choice].name, value, 2, 100000));
        if (static_cast<BenchOption>(choice) == BenchOption::geometry)
            options.window = frameSizeOption(benchOptions[choice].name, value);
    }
    refuseOperands(reader);
    if (options.desktop && !options.geometry.empty())
        usageError("--geometry and --fullscreen-desktop do not go together");
    if (options.path != "window" && options.path != "offscreen" && options.path != "both")
        usageError("--path wants window, offscreen or both");
    if (options.dataDir.empty()) {
        std::string self = programPath();
        options.dataDir = self.substr(0, self.rfind('/'));
    }
}

// ---------------------------------------------------------------------------
// Timing

static double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The process's start on the steady clock's scale: /proc gives it in clock
// ticks since boot, which CLOCK_BOOTTIME counts too.
static double msSinceProcessStart() {
    std::FILE* stat = std::fopen("/proc/self/stat", "r");
    if (stat == nullptr)
        return -1;
    char text[1024];
    size_t length = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[length] = '\0';
    // Field 22, counted from after the command name's closing parenthesis.
    const char* field = std::strrchr(text, ')');
    if (field == nullptr)
        return -1;
    for (int i = 2; i < 22 && field != nullptr; ++i)
        field = std::strchr(field + 1, ' ');
    if (field == nullptr)
        return -1;
    double startTicks = std::strtod(field + 1, nullptr);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    double nowMs = static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMs - startTicks * 1000 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Figures {
    double median, p99;
};

static Figures figuresOf(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    size_t rank99 = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(ms.size())));
    return {ms[ms.size() / 2], ms[std::max<size_t>(rank99, 1) - 1]};
}

static std::FILE* timesOut;

// ---------------------------------------------------------------------------
// One path: the show's real window, or the capture tool's off-screen buffer.

static struct {
    bool window;
    ShellState shell;
    OffscreenShow show;
    std::vector<double> presentMs; // the window's presentations, each finished
} run;

static FrameSize drawableSize() {
    int width = 0;
    int height = 0;
    platformDrawableSize(width, height);
    return {width, height};
}

// The frame, scaled into the window as the program shows it; timed alone.
static void presentFrame() {
    if (!run.window)
        return;
    glFinish();
    auto start = std::chrono::steady_clock::now();
    presentShowFrame(0, drawableSize(), defaultPresentation);
    glFinish();
    run.presentMs.push_back(msSince(start));
}

// The next frame goes into the show's own frame buffer in the window.
static void bindFrame() {
    if (run.window)
        bindShowFrame();
}

static const char* pathName() {
    return run.window ? "window" : "offscreen";
}

// The window's events are taken as the show takes them, and thrown away.
static void drainEvents() {
    WindowEvent event;
    while (platformPollEvent(event))
        handleWindowEvent(run.shell, event);
}

static void swapAndFinish() {
    if (run.window)
        platformSwapBuffers();
    glFinish();
}

// One frame of the show at stream time ms, from the update to the swap.
static double timeShowFrame(int32_t ms) {
    if (run.window)
        drainEvents();
    auto start = std::chrono::steady_clock::now();
    demoUpdate(run.shell);
    bindFrame();
    drawShowAt(run.show, ms);
    presentFrame();
    swapAndFinish();
    double frameMs = msSince(start);
    if (timesOut != nullptr)
        std::fprintf(timesOut, "%s %d %.3f\n", pathName(), ms, frameMs);
    return frameMs;
}

static void openPath(bool window) {
    run.window = window;
    run.shell = ShellState{};
    platformSendWarningsToStderrOnly(true);
    if (window) {
        WindowConfig config = defaultWindowConfig;
        config.fullscreen = false;
        config.desktopFullscreen = options.desktop;
        config.width = options.window.width;
        config.height = options.window.height;
        run.shell.frame = showFrameSize;
        if (!startWindowSystem() || !openDisplayWindow(config, run.shell) ||
            !openShowFrame(showFrameSize))
            fail("no window can be had (no display? run it under xvfb-run)");
    } else if (!openOffscreenContext(run.show, showFrameSize)) {
        fail(run.show.problem);
    }
}

// The show's initialisation in the path's context; the window's music plays
// on whatever device there is, the off-screen one's on none.
static void loadPath() {
    OffscreenShowDesc desc;
    desc.dataDir = options.dataDir;
    desc.sound = run.window ? ShowSound::device : ShowSound::silent;
    if (!loadShow(run.show, desc))
        fail(run.show.problem);
}

static void benchBareFrames() {
    std::vector<double> ms;
    for (int i = 0; i < options.frames; ++i) {
        if (run.window)
            drainEvents();
        auto start = std::chrono::steady_clock::now();
        bindFrame();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        presentFrame();
        swapAndFinish();
        ms.push_back(msSince(start));
    }
    Figures figures = figuresOf(ms);
    std::printf("bare %s median %.2f p99 %.2f frames %d\n", pathName(), figures.median, figures.p99,
                options.frames);
}

// Frame i of a scene's run: 60 per second from one second into its window,
// round again from there when the window ends first.
static int32_t sceneFrameMs(const ScheduledScene& scene, int i) {
    double first = scene.start + 1;
    double span = std::min(scene.end, showEndSeconds) - first;
    int perRound = std::max(1, static_cast<int>(std::floor(span * benchFps)));
    return static_cast<int32_t>(std::llround(first * 1000 + (i % perRound) * 1000 / benchFps));
}

static void benchScene(const ScheduledScene& scene) {
    // Each count is the most in one frame after the first.
    std::vector<double> ms;
    long mostAllocations[callerCount] = {};
    long mostInAll = 0;
    for (int i = 0; i < options.frames; ++i) {
        startCountingAllocations();
        double frameMs = timeShowFrame(sceneFrameMs(scene, i));
        AllocationCounts counts = stopCountingAllocations();
        ms.push_back(frameMs);
        if (i == 0)
            continue;
        long all = 0;
        for (int caller = 0; caller < callerCount; ++caller) {
            mostAllocations[caller] = std::max(mostAllocations[caller], counts.byCaller[caller]);
            all += counts.byCaller[caller];
        }
        mostInAll = std::max(mostInAll, all);
    }
    Figures figures = figuresOf(ms);
    std::printf("scene %s %s median %.2f p99 %.2f frames %d\n", scene.name, pathName(),
                figures.median, figures.p99, options.frames);

    // The split, from a second run of 60 frames with the passes finished one
    // by one; each figure is that pass's median.
    constexpr int splitFrames = 60;
    std::vector<double> passMs[framePassCount + 1];
    enableFramePassTiming(true);
    for (int i = 0; i < splitFrames; ++i) {
        if (run.window)
            drainEvents();
        demoUpdate(run.shell);
        bindFrame();
        drawShowAt(run.show, sceneFrameMs(scene, i));
        presentFrame();
        auto swapStart = std::chrono::steady_clock::now();
        swapAndFinish();
        for (int pass = 0; pass < framePassCount; ++pass)
            passMs[pass].push_back(framePassMs()[pass]);
        passMs[framePassCount].push_back(msSince(swapStart));
    }
    enableFramePassTiming(false);
    std::printf("split %s %s clear %.2f scene %.2f glow %.2f overlays %.2f swap %.2f\n", scene.name,
                pathName(), figuresOf(passMs[passClear]).median,
                figuresOf(passMs[passScene]).median, figuresOf(passMs[passGlow]).median,
                figuresOf(passMs[passOverlays]).median, figuresOf(passMs[framePassCount]).median);
    if (run.window) {
        std::printf("allocations %s %ld\n", scene.name, mostInAll);
        std::printf("allocations-by-caller %s show %ld gl %ld other %ld\n", scene.name,
                    mostAllocations[callerShow], mostAllocations[callerGl],
                    mostAllocations[callerOther]);
    }
    std::fflush(stdout);
}

// Every frame of the show at 60 per second, as one long play.
static void benchWholeShow() {
    std::vector<double> ms;
    for (int frame = 0;; ++frame) {
        int32_t at = static_cast<int32_t>(std::llround(frame * 1000 / benchFps));
        if (showIsOver(demoTimeAt(at)))
            break;
        ms.push_back(timeShowFrame(at));
    }
    Figures figures = figuresOf(ms);
    std::printf("show %s median %.2f p99 %.2f frames %zu\n", pathName(), figures.median,
                figures.p99, ms.size());
}

static int runPath(bool window) {
    double atMain = msSinceProcessStart();
    auto opening = std::chrono::steady_clock::now();
    openPath(window);
    double openMs = msSince(opening);
    auto initialising = std::chrono::steady_clock::now();
    loadPath();
    double initMs = msSince(initialising);
    mapAllocationCallers();
    if (window) {
        // The show's first frame, drawn on the music's own clock.
        auto drawing = std::chrono::steady_clock::now();
        drainEvents();
        demoUpdate(run.shell);
        bindFrame();
        drawShowOnMusicClock(run.show);
        presentFrame();
        swapAndFinish();
        double firstFrameMs = msSince(drawing);
        std::printf("startup %.0f\n", msSinceProcessStart());
        std::printf("startup-split to-main %.0f window %.0f init %.0f first-frame %.0f\n", atMain,
                    openMs, initMs, firstFrameMs);
    }
    if (!options.timesFile.empty()) {
        timesOut = std::fopen(options.timesFile.c_str(), "a");
        if (timesOut == nullptr)
            fail("cannot write \"" + options.timesFile + "\"");
    }
    if (options.wholeShow) {
        benchWholeShow();
    } else {
        benchBareFrames();
        for (const ScheduledScene& scene : showSchedule)
            benchScene(scene);
    }
    if (timesOut != nullptr)
        std::fclose(timesOut);
    if (window && !run.presentMs.empty()) {
        Figures figures = figuresOf(run.presentMs);
        FrameSize drawable = drawableSize();
        std::printf("present %dx%d median %.2f p99 %.2f\n", drawable.width, drawable.height,
                    figures.median, figures.p99);
    }
    stopShow(run.show);
    return 0;
}

// A whole play of the track through the audio callback on SDL's disk driver,
// as fast as the callback fills, while the show draws off screen on the
// stream's own clock.
static int runAudio() {
    OffscreenShowDesc desc;
    desc.dataDir = options.dataDir;
    desc.sound = ShowSound::disk;
    if (!startOffscreenShow(run.show, desc))
        fail(run.show.problem);
    auto start = std::chrono::steady_clock::now();
    int frames = 0;
    while (drawShowOnMusicClock(run.show) && msSince(start) < 600000)
        ++frames;
    glFinish();
    SoundCallbackStats stats = platformSoundCallbackStats();
    std::printf("audio disk callbacks %lld longest %.3f underruns %lld buffer %.1f\n",
                static_cast<long long>(stats.calls), static_cast<double>(stats.longestNs) / 1e6,
                static_cast<long long>(stats.underruns), static_cast<double>(stats.bufferNs) / 1e6);
    stopShow(run.show);
    return 0;
}

// ---------------------------------------------------------------------------
// The live play: the real program, as a viewer runs it, counted by its trace.

static std::string geometryName() {
    if (options.desktop)
        return "fullscreen-desktop";
    return std::to_string(options.window.width) + "x" + std::to_string(options.window.height);
}

// The show times of the frames a whole play of the program showed, from its
// trace on standard error; empty when it could not run.
static std::vector<long> playLive() {
    std::string self = programPath();
    std::string program = self.substr(0, self.rfind('/')) + "/vantrel";
    std::string display = options.desktop ? "--fullscreen-desktop" : "--window=" + geometryName();
    int trace[2];
    if (pipe(trace) != 0)
        return {};
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        dup2(trace[1], STDERR_FILENO);
        close(trace[0]);
        setenv("VANTREL_TRACE_FRAMES", "1", 1);
        execl(program.c_str(), program.c_str(), display.c_str(), "--mute", "--data-dir",
              options.dataDir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(trace[1]);
    std::vector<long> shown;
    std::FILE* lines = fdopen(trace[0], "r");
    char line[256];
    while (lines != nullptr && std::fgets(line, sizeof line, lines) != nullptr) {
        long frame = 0;
        long ms = 0;
        if (std::sscanf(line, "vantrel: frame %ld at %ld ms", &frame, &ms) == 2)
            shown.push_back(ms);
    }
    if (lines != nullptr)
        std::fclose(lines);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return shown;
}

// Frames per second of show time in each whole second of each scene's window.
static bool benchLive() {
    std::vector<long> shown = playLive();
    if (shown.empty()) {
        std::fprintf(stderr, "vantrel-bench: the live play did not run to its end\n");
        return false;
    }
    int last = static_cast<int>(showEndSeconds);
    std::vector<int> perSecond(static_cast<size_t>(last) + 1, 0);
    for (long ms : shown) {
        if (ms >= 0 && ms / 1000 < last)
            perSecond[static_cast<size_t>(ms / 1000)]++;
    }
    for (const ScheduledScene& scene : showSchedule) {
        std::vector<double> fps;
        for (int second = static_cast<int>(scene.start);
             second < std::min(static_cast<int>(scene.end), last); ++second)
            fps.push_back(perSecond[static_cast<size_t>(second)]);
        if (fps.empty())
            continue;
        double worst = *std::min_element(fps.begin(), fps.end());
        std::printf("live %s %s median %.0f worst %.0f\n", scene.name, geometryName().c_str(),
                    figuresOf(fps).median, worst);
    }
    std::fflush(stdout);
    return true;
}

// Runs this program again for one part, and waits.
static bool runChild(const char* part) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        std::string self = programPath();
        std::string frames = std::to_string(options.frames);
        std::vector<const char*> argv = {
            self.c_str(), "--child",     part, "--data", options.dataDir.c_str(),
            "--frames",   frames.c_str()};
        if (!options.timesFile.empty()) {
            argv.push_back("--times");
            argv.push_back(options.timesFile.c_str());
        }
        if (options.wholeShow)
            argv.push_back("--whole-show");
        if (!options.geometry.empty()) {
            argv.push_back("--geometry");
            argv.push_back(options.geometry.c_str());
        }
        if (options.desktop)
            argv.push_back("--fullscreen-desktop");
        argv.push_back(nullptr);
        execv(self.c_str(), const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int main(int argc, char** argv) {
    setupTool({"vantrel-bench", usageText});
    parseArguments(argc, argv);
    if (!options.child.empty()) {
        if (options.child == "window")
            return runPath(true);
        if (options.child == "offscreen")
            return runPath(false);
        if (options.child == "audio")
            return runAudio();
        usageError("unknown part \"" + options.child + "\"");
    }
    std::string dataProblem = showDataProblem(options.dataDir);
    if (!dataProblem.empty())
        fail(dataProblem);
    if (!options.timesFile.empty()) {
        std::FILE* times = std::fopen(options.timesFile.c_str(), "w");
        if (times == nullptr)
            fail("cannot write \"" + options.timesFile + "\"");
        std::fclose(times);
    }
    std::printf("# vantrel-bench: %d frames per scene at %.0f frames per second of show time, "
                "window %s\n",
                options.frames, benchFps, geometryName().c_str());
    bool ok = true;
    if (options.path != "offscreen")
        ok = runChild("window") && ok;
    if (options.path != "window")
        ok = runChild("offscreen") && ok;
    if (!options.noAudio && !options.wholeShow)
        ok = runChild("audio") && ok;
    if (options.live)
        ok = benchLive() && ok;
    return ok ? 0 : 1;
}
