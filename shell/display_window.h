// The show's drawing surface: the window system, the display-mode switch for
// full screen, the window with its double-buffered OpenGL context (current for
// the whole run) and the viewport with the base perspective projection.
#pragma once

#include "shell/window_config.h"
#include "shell/window_events.h"

// False, after the "RegisterClassEx Failed!" box, when no window can be had.
bool startWindowSystem();
// Opens the window as config asks, falling back to a window, after the
// "Mode Switch Failed" box, when the display does not list the mode or does
// not take it as the full-screen window shows; then the show is visible and no
// key is down.
// False when the window or its context cannot be made.
bool openDisplayWindow(const WindowConfig& config, ShellState& shell);
void reshapeViewport(int width, int height);
