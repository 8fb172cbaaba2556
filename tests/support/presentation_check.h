// The presentation rule worked out pixel by pixel: which pixels of a picture
// shown in a target break it, for a frame scaled into a rectangle by a
// filter, the rest black. Pictures here keep their rows from the bottom, as
// GL does; a screenshot is turned over first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shell/frame_presenter.h"

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Rows top first (a screenshot, a PNG) to rows bottom first, or back.
Picture turnedOver(const Picture& picture);

struct PresentationBreaks {
    long bars = 0;    // pixels outside the rectangle that are not black
    long picture = 0; // pixels inside it that are not the frame scaled
};

// Inside the rectangle: nearest, the frame's pixel under the centre (either
// neighbour where the centre lies on a border); linear, the four around it
// weighed by distance, within tolerance levels; sharp, nearest to the
// largest whole multiple, then linear. A rectangle of the frame's own size
// (or of the whole multiple, for sharp) is nearest whatever the filter.
PresentationBreaks presentationBreaks(const Picture& frame, const Picture& shown, PixelRect rect,
                                      ScaleFilter filter, double tolerance = 2.0);
