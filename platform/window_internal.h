// What the window and the dialogs share inside the platform layer.
#pragma once

// True while a terminating signal waits to be taken as an event: a box that
// is up ends, so that the show can end in its usual place.
bool platformSignalPending();

// The warning box on GTK: caption, the warning icon, the text and an OK
// button, no owner, above every other window; returns when it is answered
// (Return, a click, Escape or a close request) or a terminating signal is
// pending. False, at once, when GTK cannot show it.
bool platformGtkWarningBox(const char* caption, const char* text);

// From now on a connection to the X server that breaks (the server ended or
// was killed) ends the process at once, after one line on standard error and
// the display's mode given back, with exit code 1: nothing can be shown any
// more, and closing the window system through the dead connection would
// wait for ever.
void platformEndOnLostDisplay();

// The video driver in use, chosen and reached once (see platformUseVideoDriver):
// "wayland", "x11" or another SDL_VIDEODRIVER names; null when none can start.
const char* videoDriverInUse();
// SDL could not start the driver in use: one line with why, then the next
// driver that can be reached, or null.
const char* videoDriverFailed(const char* why);
bool videoDriverIsWayland();
bool videoDriverIsX11();

// True where a window manager runs on the X display: only one sizes a window
// that asks for the desktop's full screen, which the window does itself
// where none runs.
bool windowManagerRuns();
