/*
 * Compares a captured screen against the frame it should show scaled into rect: pixels outside
 * rect must be black and are counted as bars, and pixels inside are checked against the source
 * sampled at their centres and counted as picture breaks. Nearest sampling accepts either
 * neighbour on an exact pixel edge, linear blends four neighbours within a tolerance, and sharp
 * first enlarges the frame by the largest whole multiple that fits and then blends.
 */
#include "tests/support/presentation_check.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Picture turnedOver(const Picture& picture) {
    Picture turned = picture;
    // Pictures are tightly packed RGB, three bytes per pixel; row y of the result is row height -
    // 1 - y of the input.
    size_t row = static_cast<size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(&turned.rgb[y * row], &picture.rgb[(picture.height - 1 - y) * row], row);
    return turned;
}

// Where a target pixel's centre falls in a source, in source pixels.
static double sourceCoordinate(int target, int origin, int targetSpan, int sourceSpan) {
    // Example: target 5, origin 0, and 1600 target pixels over 800 source pixels give 5.5 * 0.5 =
    // 2.75.
    return (target - origin + 0.5) * sourceSpan / targetSpan;
}

static int clampIndex(int i, int size) {
    return i < 0 ? 0 : i >= size ? size - 1 : i;
}

static bool nearestMatches(const Picture& source, double sx, double sy, const uint8_t* got) {
    for (int dx : {0, -1}) {
        for (int dy : {0, -1}) {
            // The left or upper neighbour is tried only when the centre lies within 1e-3 of a
            // source pixel's edge, where rounding may go either way: sx = 3.0 tries columns 3 and
            // 2, sx = 3.4 only column 3.
            if ((dx != 0 && sx - std::floor(sx) > 1e-3) || (dy != 0 && sy - std::floor(sy) > 1e-3))
                continue;
            const uint8_t* want = source.at(clampIndex(static_cast<int>(sx) + dx, source.width),
                                            clampIndex(static_cast<int>(sy) + dy, source.height));
            if (want[0] == got[0] && want[1] == got[1] && want[2] == got[2])
                return true;
        }
    }
    return false;
}

static double linearChannel(const Picture& source, double sx, double sy, int c) {
    // Shifting by half a pixel puts sample positions on pixel centres: sx = 2.75 gives s = 2.25,
    // which blends columns 2 and 3 with weights 0.75 and 0.25. Indices past the edges are clamped.
    double s = sx - 0.5;
    double t = sy - 0.5;
    int x0 = static_cast<int>(std::floor(s));
    int y0 = static_cast<int>(std::floor(t));
    double fx = s - x0;
    double fy = t - y0;
    auto v = [&](int x, int y) {
        return static_cast<double>(
            source.at(clampIndex(x, source.width), clampIndex(y, source.height))[c]);
    };
    return (1 - fx) * (1 - fy) * v(x0, y0) + fx * (1 - fy) * v(x0 + 1, y0) +
           (1 - fx) * fy * v(x0, y0 + 1) + fx * fy * v(x0 + 1, y0 + 1);
}

static Picture enlarged(const Picture& frame, int multiple) {
    Picture big{frame.width * multiple, frame.height * multiple, {}};
    big.rgb.reserve(static_cast<size_t>(big.width) * big.height * 3);
    for (int y = 0; y < big.height; ++y) {
        for (int x = 0; x < big.width; ++x) {
            const uint8_t* p = frame.at(x / multiple, y / multiple);
            big.rgb.insert(big.rgb.end(), p, p + 3);
        }
    }
    return big;
}

static bool linearMatches(const Picture& source, double sx, double sy, const uint8_t* got,
                          double tolerance) {
    for (int c = 0; c < 3; ++c) {
        if (std::fabs(linearChannel(source, sx, sy, c) - got[c]) > tolerance)
            return false;
    }
    return true;
}

PresentationBreaks presentationBreaks(const Picture& frame, const Picture& shown, PixelRect rect,
                                      ScaleFilter filter, double tolerance) {
    PresentationBreaks breaks;
    // Example: a 320 x 200 frame in a 1280 x 800 rect gives multiple 4; sharp then enlarges to
    // 1280 x 800, which is the exact size, so the comparison runs as nearest.
    int multiple = std::min(rect.width / frame.width, rect.height / frame.height);
    // Below a multiple of 2, sharp falls back to linear blending of the frame itself.
    bool sharp = filter == ScaleFilter::sharp && multiple >= 2;
    Picture source = sharp ? enlarged(frame, multiple) : frame;
    bool exactSize = rect.width == source.width && rect.height == source.height;
    bool nearest = filter == ScaleFilter::nearest || exactSize;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const uint8_t* got = shown.at(x, y);
            bool inside =
                x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
            if (!inside) {
                breaks.bars += got[0] != 0 || got[1] != 0 || got[2] != 0;
                continue;
            }
            double sx = sourceCoordinate(x, rect.x, rect.width, source.width);
            double sy = sourceCoordinate(y, rect.y, rect.height, source.height);
            bool matches = nearest ? nearestMatches(source, sx, sy, got)
                                   : linearMatches(source, sx, sy, got, tolerance);
            breaks.picture += !matches;
        }
    }
    return breaks;
}
