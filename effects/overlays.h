// Everything that lies flat on the screen: letterbox bars, fades, blackouts,
// the inversion flash, pictures from the texture set and the title cards, in
// the shared overlay frame (y downwards), which spans the show's own 800 x 600
// units over the whole frame whatever its size in pixels.
#pragma once

#include <cstdint>

#include "effects/frame_view.h"
#include "media/data_files.h"

// The black bars over the top and the bottom of every frame, in overlay units.
constexpr int letterboxHeight = 70;

// The pixel rows one letterbox bar covers in a frame of that size.
int32_t letterboxRows(FrameSize frame);

// A blackout fades in over this many seconds after its start and out over as
// many after its end; its clear quad goes on being drawn for the tail.
constexpr float blackoutFade = 1;
constexpr float blackoutTail = 5;

// The full-screen picture follows the fourth band until this time, then
// shows at its own brightness.
constexpr float picturePulseEnd = 10.5f;

// A title card shows its picture while start < demoTime < end, both bounds
// compared in double.
struct TitleCard {
    double start, end;
    TextureSlot slot;
};

void beginOverlayFrame();
void endOverlayFrame();
void drawLetterbox();
void drawFadeFromBlack(float amount);
void drawBlackout(const FrameView& view, float start, float end);
void drawInvertFlash(float amount);
void drawFullscreenPicture(const FrameView& view, int slot);
void drawOverlayPicture(int width, int height, float x, float y, int slot);
// The card whose window holds the view's time, if any.
void drawTitleCards(const FrameView& view, const TitleCard* cards, int count);
