// The show's own frame and how it reaches the screen: every frame is drawn
// into a frame buffer of the show's own at the frame's size, then scaled to
// fit the window's drawable (or a recording's picture), centred with its
// shape kept, the rest black. A drawable of the frame's own size shows it
// pixel for pixel.
#pragma once

#include <cstdint>

#include "effects/frame_size.h"

enum class ScaleFilter : uint8_t {
    linear,  // smooth
    nearest, // blocky, every pixel a rectangle of whole or nearly whole pixels
    sharp,   // nearest up to the largest whole multiple that fits, then linear
};

enum class ScaleFit : uint8_t {
    fit,     // as large as the drawable allows
    integer, // the largest whole multiple that fits (as fit where none does)
};

struct Presentation {
    ScaleFit fit;
    ScaleFilter filter;
};

inline constexpr Presentation defaultPresentation{ScaleFit::fit, ScaleFilter::linear};

// A rectangle of pixels, x from the left, y from the bottom.
struct PixelRect {
    int32_t x, y, width, height;
};

// Where a frame lands in a target: scaled to fit (or by the largest whole
// multiple), centred.
PixelRect fittedRect(FrameSize frame, FrameSize target, ScaleFit fit);

// The size of the show's frame drawn natively for a target: the picture
// fit would present there, its 4:3 area (3840x2160 gives 2880x2160).
FrameSize nativeFrameSize(FrameSize target, ScaleFit fit);

// Makes the show's frame buffer (colour, depth and stencil) at the frame's
// size, in place of the one there was, and binds it for drawing and reading. False, after a line on
// standard error, when it cannot be made.
bool openShowFrame(FrameSize frame);
// Binds it again for the next frame's drawing.
void bindShowFrame();
FrameSize showFrameBufferSize();

// A colour frame buffer of its own to present into off screen: a
// recording's or a capture's picture.
struct PictureFrame {
    uint32_t framebuffer = 0, colour = 0;
    FrameSize size{0, 0};
};
// Made at that size (the one there was closed first) and left bound; false,
// after a line on standard error, when it cannot be made.
bool openPictureFrame(PictureFrame& picture, FrameSize size);
void closePictureFrame(PictureFrame& picture);

// Scales the show's last frame into a frame buffer of the target's size
// (0: the window's), the rest black, and leaves that frame buffer bound.
void presentShowFrame(uint32_t targetFramebuffer, FrameSize target, Presentation how);
