// Drives the real program: starts build/vantrel on an X server of the test's
// own, finds its windows, sends real key presses and clicks through the XTEST
// extension (xdotool), takes screenshots (ImageMagick's import) and collects
// the exit code and what the program printed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/x_display.h"

struct ShowProcess {
    pid_t pid = -1;
    std::string display;
    std::string stdoutPath;
    std::string stderrPath;
    int exitStatus = -1; // exit code, or 128 + signal
    bool exited = false;
};

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// Starts a program (default build/vantrel) in workingDirectory (default build/),
// in a process group of its own, with no core files, on the server's display
// (none, DISPLAY unset, for a server without one). environment holds
// "NAME=value" assignments, arguments the command line after the program.
ShowProcess launchProgram(const XServer& server, const std::string& program = "",
                          const std::string& workingDirectory = "",
                          const std::vector<std::string>& environment = {},
                          const std::vector<std::string>& arguments = {});

// Waits for the process to end; false (and the process killed) on timeout.
bool waitForExit(ShowProcess& process, double timeoutSeconds);
bool isRunning(ShowProcess& process);
void killProgram(ShowProcess& process);
std::string readStdout(const ShowProcess& process);
std::string readStderr(const ShowProcess& process);

// Runs a shell command line; returns what it printed on standard output.
std::string commandOutput(const std::string& commandLine);
// Runs a shell command with DISPLAY set; returns what it printed.
std::string runOnDisplay(const std::string& display, const std::string& command);

// Waits for a mapped window whose name is exactly title; "" on timeout.
std::string findWindow(const std::string& display, const std::string& title,
                       double timeoutSeconds = 20);
std::vector<std::string> listWindows(const std::string& display, const std::string& title);
WindowGeometry windowGeometry(const std::string& display, const std::string& windowId);

// Real input through XTEST. Key names are X keysym names ("Escape", "Left");
// a press holds the key down for 0.3 s.
void focusWindow(const std::string& display, const std::string& windowId);
void pressKey(const std::string& display, const std::string& key);
void holdKey(const std::string& display, const std::string& key);
void releaseKey(const std::string& display, const std::string& key);
// Holds the key down until the process ends (or the timeout passes), then lets
// it go: the show sees keys only in frames, and none is drawn while it loads.
bool holdKeyUntilExit(ShowProcess& process, const std::string& key, double timeoutSeconds = 20);
void clickAt(const std::string& display, int x, int y);

// Gives a window the focus as a user would: through the window manager
// (_NET_ACTIVE_WINDOW, which also restores a minimised window) where one runs,
// straight through X where none does.
void activateWindow(const std::string& display, const std::string& windowId);

// Another program's window on the display (xmessage, named "Another program"),
// for the show to lose the focus to; its window id, or "" when none came.
struct OtherWindow {
    pid_t pid = -1;
    std::string window;
};
OtherWindow openOtherWindow(const std::string& display);
void closeOtherWindow(OtherWindow& other);

// What a window manager sends when the user clicks the close box: the
// close request as a client message.
void requestClose(const std::string& display, const std::string& windowId);

// What a window manager does when the user clicks the maximise box: asked
// through the root window, as a pager or a taskbar asks.
void maximiseWindow(const std::string& display, const std::string& windowId);

// Minimising without a window manager: the window is unmapped, then mapped again.
void minimiseWindow(const std::string& display, const std::string& windowId);
void restoreWindow(const std::string& display, const std::string& windowId);

// The start-up dialog has no caption text: it is the viewable window whose
// window role is "vantrel-startup". Its buttons are found by the
// template's proportions (329 x 113 units: "FullScreen" at (280, 0) 47 x 14,
// "OK" at (280, 14) 47 x 58, "Exit" at (280, 72) 47 x 41).
constexpr const char* startupDialogRole = "vantrel-startup";
std::vector<std::string> listStartupDialogs(const std::string& display);
// Waits for the dialog; its window id, or "" on timeout.
std::string findStartupDialog(const std::string& display, double timeoutSeconds = 20);
bool clickStartupButton(const std::string& display, const std::string& button);

// Launches build/vantrel, answers the dialog with "OK" when it shows, and
// waits for the show's window; the window id, or "" when none came.
std::string startWindowedShow(const XServer& server, ShowProcess& process,
                              const std::vector<std::string>& environment = {});

// Screenshot of the whole screen as PNG; true when written.
bool screenshot(const std::string& display, const std::string& pngPath);

// Launches build/vantrel and asks for full screen in the dialog ("FullScreen",
// then "OK"); waits for the show's window.
std::string startFullScreenShow(const XServer& server, ShowProcess& process,
                                const std::vector<std::string>& environment = {});

// The screen's current mode as "WIDTHxHEIGHT", from RandR.
std::string screenMode(const std::string& display);
// Waits until the screen's mode is mode; false on timeout.
bool waitForScreenMode(const std::string& display, const std::string& mode, double timeoutSeconds);

// Watches the display from its start: the screen changing its size (RandR)
// and the windows on the root going, in the order the X server reports them.
struct ScreenWatch {
    struct Seen {
        int screenWidthAt = 0; // place of the first change to that width, 0 if none
        int windowGoneAt = 0;  // place of the window's destruction, 0 if none
    };
    void* connection = nullptr;
    int randrEventBase = 0;
    bool watching() const { return connection != nullptr; }
    // Ends the watch: where, among the events since the start, the screen
    // first took the width and where the window went.
    Seen finish(int width, const std::string& windowId);
};
ScreenWatch watchScreen(const std::string& display);

// True when the cursor the pointer shows at (x, y) has no visible pixel.
bool cursorHiddenAt(const std::string& display, int x, int y);

// The warning box captioned "Error" (a window manager may have framed it);
// "" when none shows within the timeout.
std::string findMessageBox(const std::string& display, double timeoutSeconds = 10);
// Answers the warning box captioned "Error" with its OK button (Return); false
// when no such box showed within the timeout.
bool answerMessageBox(const std::string& display, double timeoutSeconds = 10);

// The frames the show has drawn so far, from its trace on standard error: a
// show started with frameTrace in its environment writes one line per frame.
inline const std::string frameTrace = "VANTREL_TRACE_FRAMES=1";
struct FrameCount {
    int frames = 0;   // frames shown so far
    long lastMs = -1; // the show's time at the last of them, -1 before the first
};
FrameCount framesShown(const ShowProcess& process);
// Waits until the show has drawn more than `frames` frames; false on timeout.
bool waitForFramesAfter(const ShowProcess& process, int frames, double timeoutSeconds = 30);
// Waits until no frame has come for quietSeconds; false when frames still come
// at the timeout.
bool waitForNoFrames(const ShowProcess& process, double quietSeconds, double timeoutSeconds = 30);

// A show left for a while (minimised, hidden, another window in front) and
// come back to: the music plays on meanwhile.
struct TimeAway {
    FrameCount left; // the last frame before leaving was drawn before leftBy
    std::chrono::steady_clock::time_point leftBy;
    std::chrono::steady_clock::time_point backBy;
    int framesBack = 0; // frames traced by backBy
};
TimeAway leaveShow(const ShowProcess& process);
// Notes the return; the frame after the next one read its time after it.
void comeBackToShow(TimeAway& away, const ShowProcess& process);
// The least time a frame drawn after coming back may show: where it was left
// and the time away further on, less 60 ms for a sound device's clock, which
// takes up a difference of up to 50 ms gently.
long leastTimeBack(const TimeAway& away);

std::string binaryDir();
void sleepSeconds(double seconds);
