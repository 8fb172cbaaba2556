// What a frame is drawn from, handed down by the director to every effect:
// the show's time, the spectrum of the frame before and the frame's size.
#pragma once

#include <cstdint>

#include "effects/frame_size.h"
#include "media/music.h"

// Rows of the frame counted from its bottom: first and how many.
struct RowBand {
    int32_t first, count;
};

struct FrameView {
    float demoTime;                         // seconds of show time
    float spectrumBands[spectrumBandCount]; // the previous frame's spectrum, band 0 lowest
    FrameSize size;                         // the frame being drawn, in pixels
    // The rows the frame keeps of what the glow makes: whatever lies over the
    // rest afterwards (the letterbox bars) need not be glowed.
    RowBand glowRows;
};

// The view of a frame drawn at the clock's time, the whole frame glowed.
inline FrameView frameViewOf(const MusicClock& clock, FrameSize size) {
    FrameView view{clock.demoTime, {}, size, {0, size.height}};
    for (int band = 0; band < spectrumBandCount; ++band)
        view.spectrumBands[band] = clock.spectrumBands[band];
    return view;
}

// Open at both ends: start < demoTime < end.
inline bool within(const FrameView& view, float start, float end) {
    return start < view.demoTime && view.demoTime < end;
}
