// X servers for tests: the GL tests share the session's display (an Xvfb of
// their own when DISPLAY is not set); the end-to-end tests start an Xvfb of
// the screen size they need.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct XServer {
    pid_t pid = -1;
    std::string display; // ":N"
};

// Starts Xvfb with one screen of width x height at 24 bits; empty display on failure.
XServer startXServer(int width, int height, const std::vector<std::string>& extraArguments = {});
void stopXServer(XServer& server);

// Starts an X.Org server on its dummy video driver, whose display really
// changes mode: 1024x768 at start, 800x600 among its modes. Empty display when
// it cannot start (no Xorg, not permitted).
XServer startModeSwitchingXServer();
// The error lines ("(EE)") of the last such server's log: why it did not start.
std::string modeSwitchingXServerErrors();

// True where the environment says CI=true. There everything a test needs
// must be at hand: a test that would skip for want of it fails instead, so
// that continuous integration never passes without running it.
bool skipsAreFailures();

// Runs a window manager (openbox) on the display and waits until it manages
// the screen; its process id, or -1 when none can be had.
pid_t startWindowManager(const std::string& display);
void stopWindowManager(pid_t& pid);
bool windowManagerRunning(const std::string& display);

// Starts command (found on PATH) on the display, its output thrown away;
// the child's pid, or -1.
pid_t spawnOnDisplay(const std::string& display, const std::vector<std::string>& command);

// The X protocol's own names for the properties and messages the tests
// read and send, spelled once here; everything else calls them by these.
namespace xname {
inline constexpr char closeProtocols[] = "WM_PROTOCOLS";           // the message type
inline constexpr char closeRequest[] = "WM_DELETE_WINDOW";         // the close box's request
inline constexpr char windowRole[] = "WM_WINDOW_ROLE";             // the role a toolkit sets
inline constexpr char managerCheck[] = "_NET_SUPPORTING_WM_CHECK"; // a window manager's mark
inline constexpr char decorationHints[] = "_MOTIF_WM_HINTS";       // frame on or off
inline constexpr char legacyTitle[] = "WM_NAME";                   // the title, Latin-1
inline constexpr char title[] = "_NET_WM_NAME";                    // the title, UTF-8
inline constexpr char windowState[] = "_NET_WM_STATE";             // maximised, full screen...
inline constexpr char maximisedAcross[] = "_NET_WM_STATE_MAXIMIZED_HORZ";
inline constexpr char maximisedDown[] = "_NET_WM_STATE_MAXIMIZED_VERT";
inline constexpr char windowClass[] = "WM_CLASS";    // the program's class, its id
inline constexpr char windowIcon[] = "_NET_WM_ICON"; // the icon's pictures
} // namespace xname

// Sets DISPLAY to a running X server, starting an Xvfb for this process when
// none is set. False when none can be had.
bool ensureXDisplay();
