// The program entry and the frame loop.
//
// Reads the command line, sets the display defaults, lets the start-up
// dialog change them where no option did, opens the window with its GL
// context, runs the demo initialisation and then draws a frame whenever no
// event is waiting: into the show's own frame buffer, then scaled to fit the
// window (or, with --render native, drawn at the size the window shows it).
// Every way the show ends comes back here, and the process ends in main
// alone.
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "media/music.h"
#include "platform/window.h"
#include "shell/command_line.h"
#include "shell/data_folder.h"
#include "shell/demo_hooks.h"
#include "shell/display_window.h"
#include "shell/frame_presenter.h"
#include "shell/startup_dialog.h"

namespace fs = std::filesystem;

// Every way a run ends, each with its exit code.
enum class ShowEnd {
    quit,           // Escape, F1 or a close request: 0
    over,           // the music passed the end of the show: 0
    exitChosen,     // "Exit" in the start-up dialog: 0
    noWindowSystem, // -1
    noWindow,       // 1: a failure, not a success
    noMusic,        // 1: without its track the show would stay black
    badUsage,       // 64: a command line that cannot be used
    signalled,      // SIGINT, SIGTERM, SIGHUP or SIGQUIT: the process dies of it
};

// With VANTREL_TRACE_FRAMES set (and not 0), one line on standard error for
// every frame shown: its number from 1 and the show's time in milliseconds.
// The tests count frames with it.
static bool traceFrames() {
    const char* trace = std::getenv("VANTREL_TRACE_FRAMES");
    return trace != nullptr && trace[0] != '\0' && std::string(trace) != "0";
}

static void traceFrame() {
    static const bool tracing = traceFrames();
    static long frames = 0;
    if (!tracing)
        return;
    long ms = std::lround(musicClock().demoTime * 1000.0);
    std::fprintf(stderr, "vantrel: frame %ld at %ld ms\n", ++frames, ms);
}

// The show reads data/... from the working directory: it runs from the
// folder that holds data/.
static bool enterFolder(const std::string& folder) {
    if (folder.empty())
        return false;
    std::error_code error;
    if (folder != ".")
        fs::current_path(folder, error);
    return !error;
}

// --data-dir names the data folder itself or the one that holds it.
static bool useDataDir(const std::string& dir) {
    return enterFolder(folderHoldingData(dir));
}

// Without --data-dir: where none of the places looked in has a data/
// folder, one line says where the show looked, and it goes on to report
// what it misses as it would.
static void enterDataFolder() {
    DataFolderSearch search = findDataFolder();
    if (enterFolder(search.folder))
        return;
    std::fprintf(stderr, "vantrel: no data folder: looked for data/ in %s\n",
                 search.looked.c_str());
    std::fflush(stderr);
}

// The last frame shown again, scaled to the window as it is now.
static void presentLastFrame(const ShowOptions& options) {
    int width = 0;
    int height = 0;
    platformDrawableSize(width, height);
    if (width > 0 && height > 0)
        presentShowFrame(0, FrameSize{width, height}, options.presentation);
}

// The events' requests that act on the window rather than on the show.
static void carryOutRequests(ShellState& shell, const ShowOptions& options) {
    if (shell.fullScreenToggled) {
        shell.fullScreenToggled = false;
        platformToggleDesktopFullScreen();
        shell.presentAgain = true;
    }
    // Mesa takes a window's new size for its buffers at the first drawing
    // after a swap, so a held frame goes to the screen twice: the second time
    // at the size the window has now.
    if (shell.presentAgain && shell.paused && shell.visible) {
        for (int times = 0; times < 2; ++times) {
            presentLastFrame(options);
            platformSwapBuffers();
        }
    }
    shell.presentAgain = false;
}

// Drawn natively, the show's frame is the picture the window shows: made
// again at that size whenever the window's size changes. Where a frame of
// that size cannot be made, the show goes on at its own 800x600, scaled.
static void followTheWindowsSize(ShellState& shell, bool& native, const ShowOptions& options) {
    if (!native)
        return;
    int width = 0;
    int height = 0;
    platformDrawableSize(width, height);
    if (width <= 0 || height <= 0)
        return;
    FrameSize frame = nativeFrameSize(FrameSize{width, height}, options.presentation.fit);
    if (frame == shell.frame)
        return;
    if (!openShowFrame(frame)) {
        native = false;
        frame = showFrameSize;
        openShowFrame(frame);
    }
    shell.frame = frame;
    reshapeViewport(frame.width, frame.height);
}

// Takes every waiting event, then draws a frame while the window is visible
// and the show not paused, and sleeps otherwise.
static ShowEnd runFrames(ShellState& shell, const ShowOptions& options) {
    bool native = options.nativeRender;
    for (;;) {
        WindowEvent event;
        if (platformPollEvent(event)) {
            handleWindowEvent(shell, event);
            continue;
        }
        if (shell.quitRequested)
            return shell.signal != 0 ? ShowEnd::signalled : ShowEnd::quit;
        carryOutRequests(shell, options);
        if (!shell.visible || shell.paused) {
            platformWaitForEvent();
            continue;
        }
        demoUpdate(shell);
        followTheWindowsSize(shell, native, options);
        bindShowFrame();
        if (!demoDraw(shell.frame)) {
            if (!options.loop)
                return ShowEnd::over;
            demoRestart();
            continue;
        }
        presentLastFrame(options);
        platformSwapBuffers();
        traceFrame();
        if (shell.pauseAfterFrame) {
            shell.pauseAfterFrame = false;
            shell.paused = true;
            shell.presentAgain = true;
        }
    }
}

// The dialog starts from the defaults, and its FullScreen keeps theirs.
static WindowConfig configFromOptions(const ShowOptions& options) {
    WindowConfig config = defaultWindowConfig;
    if (options.askWithDialog)
        return config;
    config.fullscreen = options.mode == WindowMode::fullscreen;
    config.desktopFullscreen = options.mode == WindowMode::desktop;
    config.display = options.display;
    if (options.mode == WindowMode::window) {
        config.width = options.windowSize.width;
        config.height = options.windowSize.height;
    }
    return config;
}

// A display that does not exist is known only once the window system runs.
static bool displayExists(const ShowOptions& options) {
    int count = platformDisplayCount();
    if (options.display < count)
        return true;
    printUsageError(stderr, "--display " + std::to_string(options.display) + ": there " +
                                (count == 1 ? "is 1 display (0)"
                                            : "are " + std::to_string(count) + " displays (0 to " +
                                                  std::to_string(count - 1) + ")"));
    return false;
}

static ShowEnd runShow(ShellState& shell, const ShowOptions& options) {
    WindowConfig config = configFromOptions(options);
    if (options.askWithDialog && !runStartupDialog(config))
        return ShowEnd::exitChosen;
    if (!startWindowSystem()) {
        platformWarningBox("Error Registering Window Class!");
        return ShowEnd::noWindowSystem;
    }
    if (options.displayGiven && !displayExists(options))
        return ShowEnd::badUsage;
    shell.frame = showFrameSize;
    if (!openDisplayWindow(config, shell) || !openShowFrame(shell.frame)) {
        platformWarningBox("Error Creating OpenGL Window");
        return ShowEnd::noWindow;
    }
    if (options.mute)
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!demoInit(shell.frame))
        return ShowEnd::noMusic;
    // Held before the seek, the music stands exactly at the start asked for.
    if (options.paused)
        pauseMusic(true);
    if (options.startMs > 0)
        seekMusic(static_cast<float>(options.startMs));
    shell.pauseAfterFrame = options.paused;
    return runFrames(shell, options);
}

static int exitCodeOf(ShowEnd end) {
    switch (end) {
    case ShowEnd::noWindowSystem:
        return -1;
    case ShowEnd::noWindow:
    case ShowEnd::noMusic:
        return 1;
    case ShowEnd::badUsage:
        return usageExitCode;
    default:
        return 0;
    }
}

// The command line, answered or refused before anything else happens; true
// when the show is to run.
static bool readCommandLine(int argc, char** argv, ShowOptions& options, int& exitCode) {
    std::string problem;
    exitCode = 0;
    switch (parseCommandLine(argc, argv, options, problem)) {
    case CommandLineOutcome::help:
        printUsage(stdout);
        return false;
    case CommandLineOutcome::version:
        printVersion(stdout);
        return false;
    case CommandLineOutcome::usageError:
        printUsageError(stderr, problem);
        exitCode = usageExitCode;
        return false;
    case CommandLineOutcome::run:
        break;
    }
    if (!options.dataDir.empty() && !useDataDir(options.dataDir)) {
        printUsageError(stderr, "--data-dir " + options.dataDir + ": holds no data/ folder");
        exitCode = usageExitCode;
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    static ShowOptions options;
    int exitCode = 0;
    if (!readCommandLine(argc, argv, options, exitCode))
        return exitCode;
    platformUseVideoDriver(options.videoDriver);
    // First, while the process has one thread: the watcher that gives the
    // display its mode back should the process be killed outright.
    platformGuardDisplayMode();
    if (options.dataDir.empty())
        enterDataFolder();
    static ShellState shell;
    ShowEnd end = runShow(shell, options);
    // The display mode and the cursor come back before anything else ends.
    platformStopWindowSystem();
    if (end == ShowEnd::signalled) {
        std::signal(shell.signal, SIG_DFL);
        std::raise(shell.signal);
        return 128 + shell.signal; // should the signal be blocked
    }
    return exitCodeOf(end);
}
