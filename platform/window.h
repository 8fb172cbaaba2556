// The show's window on SDL2: one window with its OpenGL context, the display
// mode for full screen, typed events, the warning box, and an off-screen
// context for programs that draw frames nobody sees.
//
// A process that switched the display mode or hid the cursor gets both back
// whichever way it ends: platformStopWindowSystem restores them, and so does
// the exit of the process; SIGINT, SIGTERM, SIGHUP and SIGQUIT arrive as an
// event, so that the program can end in its usual place before it dies of the
// signal; a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) gives the mode back
// in its signal handler before the process dies of it; and a process killed
// outright (SIGKILL) leaves it to the watcher of platformGuardDisplayMode.
#pragma once

#include <cstdint>

// The keys the show reads; every other key is no event at all. keyAltEnter
// is Return pressed with Alt held.
enum Key : uint8_t {
    keyEscape,
    keyF1,
    keyLeft,
    keyRight,
    keyUp,
    keyDown,
    keyF11,
    keyAltEnter,
    keySpace,
    keyCount,
};

enum class WindowEventKind : uint8_t {
    keyPressed,
    keyReleased,
    closeRequested, // the close box, or the window manager's close
    minimised,      // also when the window is unmapped or hidden
    restored,       // shown again, with its drawable size
    resized,        // a new drawable size, maximised included
    exposed,        // the window's picture was lost or its size changed: show it again
    terminated,     // SIGINT, SIGTERM, SIGHUP or SIGQUIT reached the process
};

struct WindowEvent {
    WindowEventKind kind;
    Key key;           // keyPressed, keyReleased
    int width, height; // restored, resized: the drawable area in pixels
    int signal;        // terminated
    bool repeated;     // keyPressed: the keyboard's auto-repeat, not a new press
};

enum class WindowMode : uint8_t {
    window,     // an ordinary window, resizable
    fullscreen, // borderless over the whole display, switched to the mode found last
    desktop,    // borderless over the whole display in its own mode: nothing is switched
};

struct WindowRequest {
    const char* title;
    int width, height; // the window's area in screen units; the mode's size in full screen
    WindowMode mode;
    int display; // 0 the primary
};

// What platformOpenWindow came to.
enum class WindowOutcome : uint8_t {
    opened,      // the window shows as asked, its context current
    failed,      // no window or no context: a line on standard error, nothing left open
    modeRefused, // full screen was asked, but the display did not take the mode when the
                 // window showed: nothing left open, the display in its own mode
};

// The window systems the show plays on, through SDL's video drivers.
enum class VideoDriver : uint8_t {
    automatic, // SDL_VIDEODRIVER where set, else Wayland in a Wayland session, else X11
    wayland,
    x11,
};

// Which driver the show, its dialog and its warning boxes use; call it before
// anything opens a window. Automatic tries the drivers SDL_VIDEODRIVER names
// in turn, else Wayland where WAYLAND_DISPLAY is set, then X11. A driver that
// cannot start is one line on standard error naming it and what was tried;
// the next one is tried, if there is one.
void platformUseVideoDriver(VideoDriver driver);

// Starts the watcher that gives the display its mode back should the process
// die without doing it (SIGKILL included). Call it first thing, while the
// process has one thread; without it a process killed outright leaves the
// display as it was switched. On Wayland, where no program can switch the
// display's mode, there is nothing to guard and no watcher starts.
void platformGuardDisplayMode();

// Connects to the display through the chosen video driver. False, after a
// line on standard error for each driver tried, when no display can be had.
bool platformStartWindowSystem();
// Finishes queued drawing, closes the window and gives back the display mode
// and the cursor. Safe to call more than once.
void platformStopWindowSystem();

// The displays the window system has, at least 1 once it has started.
int platformDisplayCount();

// True when the display lists width x height at bitsPerPixel among its modes;
// the full-screen window then tries to switch to it when it shows. Always
// true on Wayland, where nothing is switched: full screen there covers the
// output at its own size, as the desktop's full screen does.
bool platformFindDisplayMode(int display, int width, int height, int bitsPerPixel);

// Opens the window at the screen's top-left corner with a double-buffered
// RGBA context (depth buffer of 16 bits or more), makes the context current
// for the rest of the run and shows the window. In full screen the display's
// mode is switched as the window shows, and the outcome says whether the
// display really took it.
//
// A full-screen window keeps its mode through a loss of focus: while another
// window has the focus the display is in its own mode (the window minimised
// where a window manager can do it) and the cursor shows; when the show's
// window has the focus again it is full screen in the found mode, the cursor
// hidden if it was, and a restored event reports its size.
WindowOutcome platformOpenWindow(const WindowRequest& request);

// Takes the next event, or false when none is waiting.
bool platformPollEvent(WindowEvent& event);
// Sleeps until an event may be waiting; wakes now and then by itself, so
// that a signal is answered even while nothing else happens.
void platformWaitForEvent();

void platformSwapBuffers();

// The window's drawable area in pixels (more than its size in screen units
// on a display scaled for high density).
void platformDrawableSize(int& width, int& height);

// Switches between an ordinary window and full screen over the display the
// window is on, in the display's own mode: from either full screen back to
// the window as it was, from the window to the desktop's full screen. The
// cursor hides in full screen. A restored or resized event reports the new
// drawable size.
void platformToggleDesktopFullScreen();
bool platformFullScreen();
// Over the show's window; in full screen, for as long as the window has the focus.
void platformShowCursor(bool show);

// A warning box captioned "Error" with the warning icon, an OK button and no
// owner; returns when it is answered (or when a terminating signal comes, which
// then waits as an event). The text also goes to standard error; where no box
// can be shown, or warnings go to standard error only, there alone.
void platformWarningBox(const char* text);
void platformSendWarningsToStderrOnly(bool stderrOnly);

// A GL context with nothing on screen, for programs and tests that draw
// frames they read back: a hidden window and a width x height frame buffer
// object (colour, depth and stencil) bound for drawing and reading. False,
// after a line on standard error, when no display can be had.
bool platformCreateOffscreenGL(int width, int height);
