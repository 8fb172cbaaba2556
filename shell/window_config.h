// The display the show asks for: set once by the entry point from its
// defaults and the start-up dialog's choice, then read by the display window.
#pragma once

#include <cstdint>

#include "effects/frame_size.h"

struct WindowConfig {
    const char* title;
    int32_t width; // the window's drawing area, or the mode full screen switches to
    int32_t height;
    int32_t bitsPerPixel;   // the display mode's depth in full screen
    bool fullscreen;        // the display switched to width x height
    bool desktopFullscreen; // over the whole display in its own mode, nothing switched
    int32_t display;        // 0 the primary
};

// What stands when the start-up dialog cannot be shown.
inline constexpr WindowConfig defaultWindowConfig{
    "Vantrel Engine", showFrameSize.width, showFrameSize.height, 32, true, false, 0};
