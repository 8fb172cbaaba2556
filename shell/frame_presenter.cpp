// The show's own frame buffer and its presentation: blits from it into the
// window's drawable (or a recording's frame buffer), scaled to fit, centred,
// the bars beside or above and below it cleared black. Presenting touches no
// state the show relies on: not the clear colour, not the viewport.
#include "shell/frame_presenter.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// The show frame buffer's colour and depth-stencil renderbuffers are sized to frame. A multiple of
// 0 means no enlarged copy exists yet; enlargedFrame makes one when the sharp filter first needs
// it.
static struct {
    FrameSize frame;
    GLuint framebuffer, colour, depthStencil;
    // For the sharp filter: the frame enlarged by a whole multiple.
    int32_t multiple;
    GLuint enlargedFramebuffer, enlargedColour;
} shown;

// For 800x600 into 1920x1080, scale is min(2.4, 1.8) = 1.8, giving 1440x1080 at (240, 0). With
// integer fit, 1.8 floors to 1, giving 800x600 at (560, 240). A scale below 1 is not floored, so
// the frame still shrinks to fit. The min with the target keeps rounding from overshooting it.
PixelRect fittedRect(FrameSize frame, FrameSize target, ScaleFit fit) {
    double scale = std::min(static_cast<double>(target.width) / frame.width,
                            static_cast<double>(target.height) / frame.height);
    if (fit == ScaleFit::integer && scale >= 1)
        scale = std::floor(scale);
    int32_t width = std::min(target.width, static_cast<int32_t>(std::lround(frame.width * scale)));
    int32_t height =
        std::min(target.height, static_cast<int32_t>(std::lround(frame.height * scale)));
    return {(target.width - width) / 2, (target.height - height) / 2, width, height};
}

// A 1920x1080 target gives 1440x1080. The max with 1 keeps the size nonzero for a target too small
// to hold a pixel.
FrameSize nativeFrameSize(FrameSize target, ScaleFit fit) {
    PixelRect picture = fittedRect(showFrameSize, target, fit);
    return {std::max(picture.width, 1), std::max(picture.height, 1)};
}

// Both the frame buffer and the renderbuffer are left bound, and the result is always true.
// Callers check completeness themselves on the still-bound frame buffer.
static bool colourFramebuffer(FrameSize size, GLuint& framebuffer, GLuint& colour) {
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width, size.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    return true;
}

// Names are zeroed so later nonzero checks see nothing there. GL ignores a zero name on delete, so
// closing twice does no harm.
static void deleteColourFramebuffer(GLuint& framebuffer, GLuint& colour) {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    framebuffer = colour = 0;
}

// A frame of another size replaces the one there was, with its enlargement.
static void closeShowFrame() {
    deleteColourFramebuffer(shown.framebuffer, shown.colour);
    glDeleteRenderbuffers(1, &shown.depthStencil);
    shown.depthStencil = 0;
    deleteColourFramebuffer(shown.enlargedFramebuffer, shown.enlargedColour);
    // With multiple reset to 0, the next sharp presentation makes a new enlargement from the new
    // frame size.
    shown.multiple = 0;
}

bool openShowFrame(FrameSize frame) {
    if (shown.framebuffer != 0)
        closeShowFrame();
    shown.frame = frame;
    // The depth-stencil buffer below attaches to the frame buffer this call leaves bound.
    colourFramebuffer(frame, shown.framebuffer, shown.colour);
    glGenRenderbuffers(1, &shown.depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, shown.depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, frame.width, frame.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              shown.depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "vantrel: the show's %dx%d frame buffer cannot be made\n", frame.width,
                     frame.height);
        return false;
    }
    bindShowFrame();
    return true;
}

void bindShowFrame() {
    glBindFramebuffer(GL_FRAMEBUFFER, shown.framebuffer);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

FrameSize showFrameBufferSize() {
    return shown.frame;
}

// Empty bars are skipped; a picture filling the whole width, for example, has zero-width side
// bars.
static void clearBlack(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        return;
    static const GLfloat black[4] = {0, 0, 0, 1};
    glScissor(x, y, width, height);
    // Clearing by explicit colour within the scissor box leaves glClearColor untouched.
    glClearBufferfv(GL_COLOR, 0, black);
}

// The bars around the picture; the picture itself is blitted over whole.
static void clearAround(PixelRect picture, FrameSize target) {
    glEnable(GL_SCISSOR_TEST);
    // Side bars span the full height, while top and bottom bars span only the picture's width, so
    // no area is cleared twice. For a 1440x1080 picture at x = 240 in 1920x1080, the side bars are
    // 240 wide and the other two are empty.
    clearBlack(0, 0, picture.x, target.height);
    clearBlack(picture.x + picture.width, 0, target.width - picture.x - picture.width,
               target.height);
    clearBlack(picture.x, 0, picture.width, picture.y);
    clearBlack(picture.x, picture.y + picture.height, picture.width,
               target.height - picture.y - picture.height);
    // The scissor test also clips glBlitFramebuffer, so it must be off before the picture is
    // blitted.
    glDisable(GL_SCISSOR_TEST);
}

// The blit writes into whatever draw frame buffer the caller bound.
static void blitInto(GLuint from, FrameSize fromSize, PixelRect to, GLenum filter) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBlitFramebuffer(0, 0, fromSize.width, fromSize.height, to.x, to.y, to.x + to.width,
                      to.y + to.height, GL_COLOR_BUFFER_BIT, filter);
}

// The frame at a whole multiple of its size, each pixel a square of pixels;
// made again when the multiple changes.
static GLuint enlargedFrame(int32_t multiple) {
    // An 800x600 frame at multiple 2 becomes a 1600x1200 buffer, made once and refilled by nearest
    // blit on every call.
    if (multiple != shown.multiple) {
        deleteColourFramebuffer(shown.enlargedFramebuffer, shown.enlargedColour);
        colourFramebuffer({shown.frame.width * multiple, shown.frame.height * multiple},
                          shown.enlargedFramebuffer, shown.enlargedColour);
        shown.multiple = multiple;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shown.enlargedFramebuffer);
    blitInto(shown.framebuffer, shown.frame,
             {0, 0, shown.frame.width * multiple, shown.frame.height * multiple}, GL_NEAREST);
    return shown.enlargedFramebuffer;
}

void presentShowFrame(uint32_t targetFramebuffer, FrameSize target, Presentation how) {
    PixelRect picture = fittedRect(shown.frame, target, how.fit);
    bool sameSize = picture.width == shown.frame.width && picture.height == shown.frame.height;
    // For 3840x2160, the picture is 2880x2160 and multiple is min(3, 3) = 3. The frame is enlarged
    // to 2400x1800, then linearly scaled. For 1920x1080, multiple is 1, so no enlargement is made.
    int32_t multiple =
        std::min(picture.width / shown.frame.width, picture.height / shown.frame.height);
    GLuint from = shown.framebuffer;
    FrameSize fromSize = shown.frame;
    // A same-size picture is a pixel-for-pixel copy, which nearest filtering reproduces exactly.
    GLenum filter = how.filter == ScaleFilter::nearest || sameSize ? GL_NEAREST : GL_LINEAR;
    if (how.filter == ScaleFilter::sharp && multiple >= 2) {
        from = enlargedFrame(multiple);
        fromSize = {shown.frame.width * multiple, shown.frame.height * multiple};
        // With integer fit, the enlargement already matches the picture, so no smoothing is
        // needed.
        if (fromSize.width == picture.width && fromSize.height == picture.height)
            filter = GL_NEAREST;
    }
    // This bind must follow enlargedFrame, which binds its own draw frame buffer.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer);
    clearAround(picture, target);
    blitInto(from, fromSize, picture, filter);
    // Both read and draw point at the target afterwards; bindShowFrame returns drawing to the
    // show's frame.
    glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
}

bool openPictureFrame(PictureFrame& picture, FrameSize size) {
    GLuint framebuffer = 0;
    GLuint colour = 0;
    closePictureFrame(picture);
    colourFramebuffer(size, framebuffer, colour);
    // The names are stored even when incomplete, so closePictureFrame can still delete them.
    picture = {framebuffer, colour, size};
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "vantrel: a %dx%d picture frame buffer cannot be made\n", size.width,
                     size.height);
        return false;
    }
    return true;
}

void closePictureFrame(PictureFrame& picture) {
    GLuint framebuffer = picture.framebuffer;
    GLuint colour = picture.colour;
    if (framebuffer != 0)
        deleteColourFramebuffer(framebuffer, colour);
    // The picture is reset to zero names and a 0x0 size, so a second close does nothing.
    picture = {};
}
