// The size of a frame in pixels, and the show's own frame: 800 x 600, the
// size every scene is drawn for and the units its 2D rules are written in.
#pragma once

#include <cstdint>

struct FrameSize {
    int32_t width, height;
};

inline constexpr FrameSize showFrameSize{800, 600};

inline constexpr bool operator==(FrameSize a, FrameSize b) {
    return a.width == b.width && a.height == b.height;
}
inline constexpr bool operator!=(FrameSize a, FrameSize b) {
    return !(a == b);
}
