// The window's class and icon, from the application id the build gives and
// the icon the data-set generator draws (compiled into the program).
#include "platform/window_identity.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>

#include "platform/png_bind.h"

#ifndef VANTREL_APP_ID
#error "the build names the application id"
#endif

// The generator's icon at 128 x 128, a PNG file (written by the build).
extern const uint8_t windowIconPng[];
extern const size_t windowIconPngSize;

const char* applicationId() {
    return VANTREL_APP_ID;
}

void nameApplication() {
    setenv("SDL_VIDEO_X11_WMCLASS", VANTREL_APP_ID, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", VANTREL_APP_ID, 0);
}

void showApplicationIcon(SDL_Window* window) {
    PngPixels icon{};
    if (!pngDecode(windowIconPng, windowIconPngSize, 1024, &icon))
        return;
    int bytesPerPixel = icon.alpha ? 4 : 3;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.pixels, static_cast<int>(icon.width), static_cast<int>(icon.height), bytesPerPixel * 8,
        static_cast<int>(icon.width) * bytesPerPixel,
        icon.alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    pngFreePixels(&icon);
}
