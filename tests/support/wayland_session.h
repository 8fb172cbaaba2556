// A Wayland compositor for tests, and what a person does on it: sway on its
// headless backend with the software renderer, one output of the test's
// size, no X server anywhere; keys typed through the virtual-keyboard
// protocol (wtype), screenshots (grim), windows queried, moved and closed
// through sway's IPC (swaymsg).
//
// sway refuses to run as root: run as root, the session starts it as an
// unprivileged user of its own (made with useradd when missing), in a runtime
// directory of that user's; the programs under test connect to its socket
// by path. A virtual keyboard stays on the seat for the whole session, since
// a client binds a keyboard only once the seat has one, and a client gets a
// keymap only from a keyboard in use.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/e2e_harness.h"
#include "tests/support/scratch_dir.h"

struct WaylandSession {
    pid_t compositor = -1;
    pid_t keyboard = -1; // the virtual keyboard kept on the seat
    std::unique_ptr<ScratchDir> home;
    std::string runtimeDir; // the compositor's XDG_RUNTIME_DIR
    std::string socket;     // the Wayland socket, by path
    std::string ipcSocket;  // sway's IPC socket
    std::string problem;    // why it did not start
    bool running() const { return compositor > 0 && !socket.empty(); }
};

// Starts sway with one output of width x height; session.problem says why
// when it does not run.
void startWaylandSession(WaylandSession& session, int width, int height);
void stopWaylandSession(WaylandSession& session);

// "WAYLAND_DISPLAY=..." and "XDG_RUNTIME_DIR=..." for a program on the session.
std::vector<std::string> waylandEnvironment(const WaylandSession& session);
// Makes this process a client of the session alone: its children (the
// capture tool) draw on it, and no X display is set.
void useWaylandSessionHere(const WaylandSession& session);

// A command to sway, such as "[pid=42] kill"; true when sway carried it out.
bool swayCommand(const WaylandSession& session, const std::string& command);

struct WaylandRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A window as sway has it.
struct WaylandWindow {
    long id = 0;
    pid_t pid = -1;
    std::string title;
    std::string appId;
    std::string shell; // "xdg_shell" for a native client, "xwayland" for an X one
    WaylandRect rect;  // where it is on the output (no borders in the session)
    bool visible = false;
    bool fullScreen = false;
    bool focused = false;
};

std::vector<WaylandWindow> listWaylandWindows(const WaylandSession& session);
// Waits for a visible window of the process with the title; found() false on timeout.
struct FoundWindow {
    WaylandWindow window;
    bool found = false;
};
FoundWindow waitForWaylandWindow(const WaylandSession& session, pid_t pid, const std::string& title,
                                 double timeoutSeconds = 30);
// Waits until no window of the process is left, or the timeout passes.
bool waitForNoWaylandWindow(const WaylandSession& session, pid_t pid, double timeoutSeconds = 30);

// The output's mode as "WIDTHxHEIGHT@MILLIHERTZ".
std::string waylandOutputMode(const WaylandSession& session);
WaylandRect waylandOutputRect(const WaylandSession& session);

// Keys as xkbcommon names them ("Escape", "Tab", "F11"), each through a new
// virtual keyboard that then stays on the seat in place of the last one, so
// that the seat always has a keyboard in use. pressWaylandKey holds the key
// 0.3 s, long enough for a frame to see it; with a modifier ("alt") it is
// held around the key. tapWaylandKey lets it go at once: a key that closes a
// window is then up before another window takes the keyboard (SDL 2.26 can
// lose its keymap to a virtual keyboard's key held over the change).
void pressWaylandKey(WaylandSession& session, const std::string& key,
                     const std::string& modifier = "");
void tapWaylandKey(WaylandSession& session, const std::string& key);
// Holds the key down until the process ends or the timeout passes; true when it ended.
bool holdWaylandKeyUntilExit(WaylandSession& session, ShowProcess& process, const std::string& key,
                             double timeoutSeconds = 20);
// Puts a new keyboard in use on the seat: call it before a program starts, so
// that it gets a keymap with its keyboard (see pressWaylandKey).
bool renewWaylandKeyboard(WaylandSession& session);

// Screenshot of the whole output, or of a rectangle of it, as PNG; true when written.
bool waylandScreenshot(const WaylandSession& session, const std::string& pngPath);
bool waylandScreenshot(const WaylandSession& session, const std::string& pngPath, WaylandRect rect);
