// The program entry and the frame loop.
//
// Sets the display defaults, lets the start-up dialog change them, opens the
// window with its GL context, runs the demo initialisation and then draws a
// frame whenever no event is waiting. Every way the show ends comes back
// here, and the process ends in main alone.
#include <csignal>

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
    signalled,      // SIGINT or SIGTERM: the process dies of it
};

// Takes every waiting event, then draws a frame while the window is visible
// and sleeps while it is not.
static ShowEnd runFrames(ShellState& shell) {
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
        if (!demoDraw())
            return ShowEnd::over;
        platformSwapBuffers();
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
    if (!demoInit())
        return ShowEnd::noMusic;
    return runFrames(shell);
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
