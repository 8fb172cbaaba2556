// The show's window on SDL2: one window with its OpenGL context, the display
// mode for full screen, typed events, the warning box, and an off-screen
// context for programs that draw frames nobody sees.
//
// A process that switched the display mode or hid the cursor gets both back
// whichever way it ends: platformStopWindowSystem restores them, and so does
// the exit of the process; SIGINT and SIGTERM arrive as an event, so that the
// program can end in its usual place before it dies of the signal.
#pragma once

#include <cstdint>

// The keys the show reads; every other key is no event at all.
enum Key : uint8_t { keyEscape, keyF1, keyLeft, keyRight, keyUp, keyDown, keyCount };

enum class WindowEventKind : uint8_t {
    keyPressed,
    keyReleased,
    closeRequested, // the close box, or the window manager's close
    minimised,      // also when the window is unmapped or hidden
    restored,       // shown again, with its drawable size
    resized,        // a new drawable size, maximised included
    terminated,     // SIGINT or SIGTERM reached the process
};

struct WindowEvent {
    WindowEventKind kind;
    Key key;           // keyPressed, keyReleased
    int width, height; // restored, resized: the drawable area in pixels
    int signal;        // terminated
};

struct WindowRequest {
    const char* title;
    int width, height; // the drawable area
    bool fullscreen;   // borderless over the whole display, in the mode found last
};

// Connects to the display. False, after a line on standard error, when no
// display can be had.
bool platformStartWindowSystem();
// Finishes queued drawing, closes the window and gives back the display mode
// and the cursor. Safe to call more than once.
void platformStopWindowSystem();

// True when the display offers width x height at bitsPerPixel; the full-screen
// window then switches to it when it shows.
bool platformFindDisplayMode(int width, int height, int bitsPerPixel);

// Opens the window at the screen's top-left corner with a double-buffered
// RGBA context (depth buffer of 16 bits or more), makes the context current
// for the rest of the run and shows the window. False, after a line on
// standard error, with nothing left open.
bool platformOpenWindow(const WindowRequest& request);

// Takes the next event, or false when none is waiting.
bool platformPollEvent(WindowEvent& event);
// Sleeps until an event may be waiting; wakes now and then by itself, so
// that a signal is answered even while nothing else happens.
void platformWaitForEvent();

void platformSwapBuffers();
void platformShowCursor(bool show);

// A warning box captioned "Error" with an OK button and no owner; returns when
// it is answered. The text also goes to standard error; where no box can be
// shown, or warnings go to standard error only, there alone.
void platformWarningBox(const char* text);
void platformSendWarningsToStderrOnly(bool stderrOnly);

// A GL context with nothing on screen, for programs and tests that draw
// frames they read back: a hidden window and a width x height frame buffer
// object (colour, depth and stencil) bound for drawing and reading. False,
// after a line on standard error, when no display can be had.
bool platformCreateOffscreenGL(int width, int height);
