// The program entry and the frame loop.
//
// Sets the display defaults, lets the start-up dialog change them, opens the
// window with its GL context, runs the demo initialisation and then draws a
// frame whenever no event is waiting. Every way the show ends comes back
// here, and the process ends in main alone.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "media/music.h"
#include "platform/window.h"
#include "shell/demo_hooks.h"
#include "shell/display_window.h"
#include "shell/startup_dialog.h"

// Every way a run ends, each with its exit code.
enum class ShowEnd {
    quit,           // Escape, F1 or a close request: 0
    over,           // the music passed the end of the show: 0
    exitChosen,     // "Exit" in the start-up dialog: 0
    noWindowSystem, // -1
    noWindow,       // 1: a failure, not a success
    noMusic,        // 1: without its track the show would stay black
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
    long ms = static_cast<long>(musicClock().demoTime * 1000.0f + 0.5f);
    std::fprintf(stderr, "vantrel: frame %ld at %ld ms\n", ++frames, ms);
}

// The data set is data/ in the working directory; where there is none, the
// one beside the program, which then runs from there. Where neither has one,
// one line says where the show looked, and it goes on to report what it
// misses as it would.
static void findDataFolder() {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_directory("data", error))
        return;
    fs::path here = fs::current_path(error);
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    fs::path beside = error ? fs::path() : program.parent_path();
    if (!beside.empty() && fs::is_directory(beside / "data", error)) {
        fs::current_path(beside, error);
        if (!error)
            return;
    }
    std::fprintf(stderr,
                 "vantrel: no data folder: looked for data/ in %s (the working directory) and "
                 "in %s (beside the program)\n",
                 here.c_str(), beside.empty() ? "(unknown)" : beside.c_str());
    std::fflush(stderr);
}

// Takes every waiting event, then draws a frame while the window is visible
// and sleeps while it is not.
static ShowEnd runFrames(ShellState& shell, FrameSize frame) {
    for (;;) {
        WindowEvent event;
        if (platformPollEvent(event)) {
            handleWindowEvent(shell, event);
            continue;
        }
        if (shell.quitRequested)
            return shell.signal != 0 ? ShowEnd::signalled : ShowEnd::quit;
        if (!shell.visible) {
            platformWaitForEvent();
            continue;
        }
        demoUpdate(shell);
        if (!demoDraw(frame))
            return ShowEnd::over;
        platformSwapBuffers();
        traceFrame();
    }
}

static ShowEnd runShow(ShellState& shell) {
    WindowConfig config = defaultWindowConfig;
    if (!runStartupDialog(config))
        return ShowEnd::exitChosen;
    if (!startWindowSystem()) {
        platformWarningBox("Error Registering Window Class!");
        return ShowEnd::noWindowSystem;
    }
    if (!openDisplayWindow(config, shell)) {
        platformWarningBox("Error Creating OpenGL Window");
        return ShowEnd::noWindow;
    }
    // The show draws its frames at the size the display was asked for.
    FrameSize frame{config.width, config.height};
    if (!demoInit(frame))
        return ShowEnd::noMusic;
    return runFrames(shell, frame);
}

static int exitCodeOf(ShowEnd end) {
    switch (end) {
    case ShowEnd::noWindowSystem:
        return -1;
    case ShowEnd::noWindow:
    case ShowEnd::noMusic:
        return 1;
    default:
        return 0;
    }
}

int main() {
    // First, while the process has one thread: the watcher that gives the
    // display its mode back should the process be killed outright.
    platformGuardDisplayMode();
    findDataFolder();
    static ShellState shell;
    ShowEnd end = runShow(shell);
    // The display mode and the cursor come back before anything else ends.
    platformStopWindowSystem();
    if (end == ShowEnd::signalled) {
        std::signal(shell.signal, SIG_DFL);
        std::raise(shell.signal);
        return 128 + shell.signal; // should the signal be blocked
    }
    return exitCodeOf(end);
}
