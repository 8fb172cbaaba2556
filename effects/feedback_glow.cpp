// The feedback glow: run over the frame after every scene so that bright
// areas bleed light into their surroundings.
//
// Fixed-function only: the frame is copied into rectangle textures (addressed
// in texels), shrunk to half size, multiplied into itself, box-blurred in x
// and then y with shifted full-screen quads, and added back over the frame.
// Every intermediate lands in a half-size 8-bit work buffer (or, without
// one, in the frame buffer's bottom-left corner, which the stretched glow
// then covers) and is copied back into the one half-size texture, so each
// pass is clamped and rounded to 8 bits as it goes. The glow works on the
// frame's area from the frame buffer's bottom-left corner, at the size the
// frame view gives; nothing carries over from one call to the next but the
// texture names, the work buffer and the nearest sampler, made again when a
// frame of another size comes.
//
// The copies update the textures in place rather than define them anew, and
// the passes whose every sample point lies on a texel centre (the blur taps,
// the unblurred frame laid back) sample through a nearest sampler: there the
// linear filter's neighbours all weigh nothing, so the pixels are the same
// and llvmpipe fetches one texel instead of four. The layers and the frame
// laid back add with clamping at white, which gives the same bytes in any
// grouping: the first layer is laid at a scale of 2 or 4 in place of as many
// passes, and up to five layers go with the frame in one multi-texture quad.
// When the caller keeps only a band of rows (the letterbox bars cover the
// rest of every frame), each pass is scissored to the rows that reach that
// band, and only the rows a later pass reads are copied.
//
// The blur's reach is a length in the show's own 800 x 600 units: a frame
// of another size spreads each side's taps over as many of its own half-size
// texels as cover the same length, each weighing as much less, and a texel
// the reach covers only in part weighs that part. At 800 x 600 that is
// exactly the whole taps of the radius.
#include "effects/feedback_glow.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/frame_passes.h"

GLuint glowFullTexture;
GLuint glowHalfTexture;

// A run of rows [first, last], clamped to an image of some height.
struct RowSpan {
    int32_t first, last;
};

static struct {
    FrameSize full; // the frame the textures are made for
    FrameSize half; // its half-size image
    GLuint texelCentreSampler;
    // The half-size passes land here; 0 where no such buffer could be made,
    // and then in the caller's frame buffer's corner, which the stretched
    // glow overwrites all the same.
    GLuint workFramebuffer;
    GLuint workColour;
    // The rows the frame keeps, for the call under way; last below first when
    // it keeps none.
    RowSpan kept;
    bool reachFollowsFrame;
} glow = {{0, 0}, {0, 0}, 0, 0, 0, {0, -1}, true};

void glowReachFollowsFrame(bool follows) {
    glow.reachFollowsFrame = follows;
}

static RowSpan clampedSpan(int32_t first, int32_t last, int32_t height) {
    return {first < 0 ? 0 : first, last > height - 1 ? height - 1 : last};
}

static void keepRows(RowBand rows) {
    RowSpan kept = clampedSpan(rows.first, rows.first + rows.count - 1, glow.full.height);
    glow.kept = {kept.first, std::max(kept.last, kept.first - 1)};
}

static bool keepsWholeFrame() {
    return glow.kept.first == 0 && glow.kept.last == glow.full.height - 1;
}

// Full-size row y is stretched from half rows (y - 1) / 2 and the one above
// it; one more row each side spares the band's edges any rounding in the
// rasteriser's texel coordinates.
static RowSpan halfRowsUnderKeptRows() {
    return clampedSpan((glow.kept.first - 1) / 2 - 1, (glow.kept.last - 1) / 2 + 2,
                       glow.half.height);
}

// Later passes draw only where a kept row can see them; the whole frame when
// every row is kept, exactly as without a band.
static void scissorRows(RowSpan rows, int32_t width) {
    if (keepsWholeFrame())
        return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, rows.first, width, rows.last - rows.first + 1);
}

// Linear filtering does the 2 x 2 averaging of the downscale and the smooth
// stretch back; clamping repeats the border texels under the shifted taps.
static void defineBlackRectangle(GLuint texture, int32_t width, int32_t height,
                                 const unsigned char* zeros) {
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 zeros);
}

// The frame buffers the caller had bound, to give back after drawing elsewhere.
struct CallerFramebuffers {
    GLint draw, read;
};

static CallerFramebuffers callerFramebuffers() {
    CallerFramebuffers caller{0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &caller.draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &caller.read);
    return caller;
}

static void rebindCallerFramebuffers(CallerFramebuffers caller) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(caller.draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(caller.read));
}

// An 8-bit RGB buffer the size of the half image: each pass is clamped and
// rounded there as in the frame buffer, and copying out of it needs no
// flip, which a window's frame buffer does under llvmpipe.
static void createWorkFramebuffer() {
    CallerFramebuffers caller = callerFramebuffers();
    glGenFramebuffers(1, &glow.workFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, glow.workFramebuffer);
    glGenRenderbuffers(1, &glow.workColour);
    glBindRenderbuffer(GL_RENDERBUFFER, glow.workColour);
    glRenderbufferStorage(GL_RENDERBUFFER, glow.full == showFrameSize ? GL_RGB8 : GL_RGBA16,
                          glow.half.width, glow.half.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              glow.workColour);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &glow.workFramebuffer);
        glDeleteRenderbuffers(1, &glow.workColour);
        glow.workFramebuffer = 0;
        glow.workColour = 0;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    rebindCallerFramebuffers(caller);
}

static void deleteGlowTextures() {
    glDeleteTextures(1, &glowFullTexture);
    glDeleteTextures(1, &glowHalfTexture);
    glDeleteSamplers(1, &glow.texelCentreSampler);
    glDeleteFramebuffers(1, &glow.workFramebuffer);
    glDeleteRenderbuffers(1, &glow.workColour);
    glowFullTexture = glowHalfTexture = 0;
    glow.texelCentreSampler = glow.workFramebuffer = glow.workColour = 0;
}

void createGlowTextures(FrameSize frame) {
    if (glowFullTexture != 0)
        deleteGlowTextures();
    glow.full = frame;
    glow.half = {frame.width / 2, frame.height / 2};
    std::vector<unsigned char> zeros(static_cast<size_t>(frame.width) * frame.height * 3, 0);
    glGenTextures(1, &glowFullTexture);
    defineBlackRectangle(glowFullTexture, frame.width, frame.height, zeros.data());
    glGenTextures(1, &glowHalfTexture);
    defineBlackRectangle(glowHalfTexture, glow.half.width, glow.half.height, zeros.data());
    glGenSamplers(1, &glow.texelCentreSampler);
    glSamplerParameteri(glow.texelCentreSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(glow.texelCentreSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(glow.texelCentreSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(glow.texelCentreSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    createWorkFramebuffer();
}

// One quad over the whole unit square of the glow's projection showing the
// texel rectangle (x, y)..(x + width, y + height) upright; the caller has
// begun the GL_QUADS batch.
static void drawTexelQuad(int32_t width, int32_t height, int32_t offsetX, int32_t offsetY) {
    float left = static_cast<float>(offsetX);
    float bottom = static_cast<float>(offsetY);
    float right = static_cast<float>(offsetX + width);
    float top = static_cast<float>(offsetY + height);
    glTexCoord2f(left, bottom);
    glVertex3f(0, 1, -1);
    glTexCoord2f(left, top);
    glVertex3f(0, 0, -1);
    glTexCoord2f(right, top);
    glVertex3f(1, 0, -1);
    glTexCoord2f(right, bottom);
    glVertex3f(1, 1, -1);
}

static void drawTexelBatch(int32_t width, int32_t height, int32_t offsetX, int32_t offsetY) {
    glBegin(GL_QUADS);
    drawTexelQuad(width, height, offsetX, offsetY);
    glEnd();
}

// One direction of the blur in a frame of some size: every texel up to
// fullTaps from the centre weighs the tap weight, the one beyond it on each
// side that fraction of it (0: none).
struct BlurReach {
    int fullTaps;
    float edgeFraction;
};

// The box of 2 taps + 1 half-size texels at 800 x 600, (2 taps + 1) x scale
// texels here, centred on the texel it makes: whole texels out to where it
// ends, and the part of the next one it still covers.
static BlurReach blurReachAt(int taps, double scale) {
    if (scale == 1)
        return {taps, 0};
    double halfBox = (2 * taps + 1) * scale / 2;
    int fullTaps = static_cast<int>(std::floor(halfBox - 0.5));
    double edge = halfBox - 0.5 - fullTaps;
    return {fullTaps, edge < 1e-6 ? 0.0f : static_cast<float>(edge)};
}

// Each of the more texels of a larger frame weighs as much less.
static float scaledTapWeight(float tapWeight, double scale) {
    return scale == 1 ? tapWeight : static_cast<float>(tapWeight / scale);
}

// How far a pass reads from the texel it makes.
static int reachedTexels(BlurReach reach) {
    return reach.fullTaps + (reach.edgeFraction > 0 ? 1 : 0);
}

// The whole part of a count argument, truncated toward zero and kept below a
// limit so that an absurd value cannot keep the frame drawing for ever.
static int wholeCount(float value, int limit) {
    if (!(value > 0))
        return 0;
    return value >= static_cast<float>(limit) ? limit : static_cast<int>(value);
}

// One more layer for every whole i >= 1 below glowLayers. Past 256 layers
// every non-zero 8-bit glow value has long clamped to white.
static int extraLayers(float glowLayers) {
    if (!(glowLayers > 1))
        return 0;
    if (glowLayers > 257)
        return 256;
    return static_cast<int>(std::ceil(glowLayers)) - 1;
}

// Both textures keep the size and format they were made with, so an update
// in place holds what a fresh GL_RGB copy would. Only the rows a later pass
// reads are copied; the rest keep what an earlier frame left, unread.
static void copyRowsInto(int32_t width, RowSpan rows) {
    glCopyTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, rows.first, 0, rows.first, width,
                        rows.last - rows.first + 1);
}

// The shrink samples half row h between frame rows 2h and 2h + 1; one more
// row each side as above. The frame is also laid back over the kept rows.
static RowSpan frameRowsRead(RowSpan halfRows) {
    RowSpan shrunk = clampedSpan(2 * halfRows.first - 1, 2 * halfRows.last + 2, glow.full.height);
    return {std::min(shrunk.first, glow.kept.first), std::max(shrunk.last, glow.kept.last)};
}

// Leaves frame^(1 + passes) in the half-size corner: the shrunk frame,
// multiplied into itself once per whole pass.
static void drawBrightPass(float multiplyPasses) {
    glBindTexture(GL_TEXTURE_RECTANGLE, glowFullTexture);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glDisable(GL_BLEND);
    drawTexelBatch(glow.full.width, glow.full.height, 0, 0);
    glEnable(GL_BLEND);
    // Past 256 passes every 8-bit product has settled at its fixed point.
    int passes = wholeCount(multiplyPasses, 256);
    glBegin(GL_QUADS);
    for (int i = 0; i < passes; ++i)
        drawTexelQuad(glow.full.width, glow.full.height, 0, 0);
    glEnd();
}

// One direction of the box blur over the image in glowHalfTexture: the
// centre tap replaces the corner, the side taps add to it pair by pair, and
// the part-covered texels at the ends add with their part of the weight.
// Half-size texels onto half-size pixels at whole offsets: on texel centres.
static void drawBlurPass(BlurReach reach, float tapWeight, int32_t stepX, int32_t stepY) {
    glColor4f(1, 1, 1, tapWeight);
    glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
    drawTexelBatch(glow.half.width, glow.half.height, 0, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBegin(GL_QUADS);
    for (int i = 1; i <= reach.fullTaps; ++i) {
        drawTexelQuad(glow.half.width, glow.half.height, -i * stepX, -i * stepY);
        drawTexelQuad(glow.half.width, glow.half.height, i * stepX, i * stepY);
    }
    glEnd();
    if (reach.edgeFraction > 0) {
        int i = reach.fullTaps + 1;
        glColor4f(1, 1, 1, tapWeight * reach.edgeFraction);
        glBegin(GL_QUADS);
        drawTexelQuad(glow.half.width, glow.half.height, -i * stepX, -i * stepY);
        drawTexelQuad(glow.half.width, glow.half.height, i * stepX, i * stepY);
        glEnd();
        glColor4f(1, 1, 1, tapWeight);
    }
}

// The layers add up with 8-bit clamping, so n of them give min(1, n x
// glow) in any grouping; the first one laid at a texture scale of 2 or 4
// stands for that many.
static int firstLayerScale(int layers) {
    if (layers >= 4)
        return 4;
    return layers >= 2 ? 2 : 1;
}

// The active unit's stage passes its texture on scaled by 1, 2 or 4 and
// clamped; then back to plain replacing.
static void passScaledTexture(int scale) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, static_cast<float>(scale));
}

static void passPlainTexture() {
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

// A texture unit whose stage adds its second source to what the stages
// before it made.
static void addOnUnit(GLenum unit, GLuint texture, GLenum added) {
    glActiveTexture(unit);
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, added);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS);
}

static void releaseUnit(GLenum unit) {
    glActiveTexture(unit);
    glBindSampler(unit - GL_TEXTURE0, 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDisable(GL_TEXTURE_RECTANGLE);
    glActiveTexture(GL_TEXTURE0);
}

static void unitTexel(GLenum unit, int32_t x, int32_t y) {
    glMultiTexCoord2f(unit, static_cast<float>(x), static_cast<float>(y));
}

// The stretched glow (one layer, or two: the second taken again from the
// first unit's sample) and the frame, summed by the texture stages in one
// quad: every stage clamps as the blending would, and sums of 8-bit values
// clamped at white are the same in any grouping.
static void layGlowAndFrameAtOnce(int scale, bool oneMoreLayer) {
    GLenum frameUnit = oneMoreLayer ? GL_TEXTURE2 : GL_TEXTURE1;
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_RECTANGLE, glowHalfTexture);
    passScaledTexture(scale);
    if (oneMoreLayer)
        addOnUnit(GL_TEXTURE1, glowHalfTexture, GL_TEXTURE0);
    addOnUnit(frameUnit, glowFullTexture, GL_TEXTURE);
    glBindSampler(frameUnit - GL_TEXTURE0, glow.texelCentreSampler);
    glActiveTexture(GL_TEXTURE0);

    const int32_t corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    glBegin(GL_QUADS);
    for (const auto& corner : corners) {
        unitTexel(GL_TEXTURE0, corner[0] * glow.half.width, corner[1] * glow.half.height);
        unitTexel(GL_TEXTURE1, corner[0] * glow.half.width, corner[1] * glow.half.height);
        unitTexel(frameUnit, corner[0] * glow.full.width, corner[1] * glow.full.height);
        glVertex3f(static_cast<float>(corner[0]), static_cast<float>(1 - corner[1]), -1);
    }
    glEnd();

    if (oneMoreLayer)
        releaseUnit(GL_TEXTURE1);
    releaseUnit(frameUnit);
    passPlainTexture();
    glBindTexture(GL_TEXTURE_RECTANGLE, glowFullTexture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
}

// The glow's layers and the frame: up to five layers (a first one scaled by
// 4 and one more) go with the frame in a single pass, any further ones are
// added after it one by one.
static void layGlowAndFrame(int layers) {
    int scale = firstLayerScale(layers);
    bool oneMoreLayer = layers > scale;
    layGlowAndFrameAtOnce(scale, oneMoreLayer);
    int remaining = layers - scale - (oneMoreLayer ? 1 : 0);
    if (remaining == 0)
        return;
    glBindTexture(GL_TEXTURE_RECTANGLE, glowHalfTexture);
    glBegin(GL_QUADS);
    for (int i = 0; i < remaining; ++i)
        drawTexelQuad(glow.half.width, glow.half.height, 0, 0);
    glEnd();
    glBindTexture(GL_TEXTURE_RECTANGLE, glowFullTexture);
}

void drawFeedbackGlow(const FrameView& view, const GlowSettings& settings) {
    beginFramePass(passGlow);
    if (view.size != glow.full)
        createGlowTextures(view.size);
    keepRows(view.glowRows);
    float blurRadius = settings.blurRadius;
    glEnable(GL_TEXTURE_RECTANGLE);
    // The textures are RGB and the colour white but for the tap weight in its
    // alpha, so replacing makes the same fragment as modulating (alpha comes
    // from the colour either way) without a multiply per fragment.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor3f(1, 1, 1);
    glDisable(GL_DEPTH_TEST);

    // The reach in the show's units, along each axis of the frame.
    int taps = wholeCount(blurRadius, showFrameSize.width);
    double scaleX = 1;
    double scaleY = 1;
    if (glow.reachFollowsFrame) {
        scaleX = static_cast<double>(glow.full.width) / showFrameSize.width;
        scaleY = static_cast<double>(glow.full.height) / showFrameSize.height;
    }
    BlurReach across = blurReachAt(taps, scaleX);
    BlurReach down = blurReachAt(taps, scaleY);
    // Vertical taps reach the shifted rows of the horizontal pass, which
    // reads the bright pass in its own rows.
    int reachDown = reachedTexels(down);
    RowSpan blurred = halfRowsUnderKeptRows();
    RowSpan reached =
        clampedSpan(blurred.first - reachDown, blurred.last + reachDown, glow.half.height);
    glBindTexture(GL_TEXTURE_RECTANGLE, glowFullTexture);
    copyRowsInto(glow.full.width, frameRowsRead(reached));
    CallerFramebuffers caller = callerFramebuffers();
    if (glow.workFramebuffer != 0)
        glBindFramebuffer(GL_FRAMEBUFFER, glow.workFramebuffer);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, 0.1, 100);
    glViewport(0, 0, glow.half.width, glow.half.height);
    scissorRows(reached, glow.half.width);
    drawBrightPass(settings.multiplyPasses);
    glBindTexture(GL_TEXTURE_RECTANGLE, glowHalfTexture);
    copyRowsInto(glow.half.width, reached);

    // The weight uses the radius itself: a fractional radius weakens every
    // tap without adding one. A larger frame shares it among its texels.
    float tapWeight = settings.blurGain / (blurRadius * 2 + 1);
    glBindSampler(0, glow.texelCentreSampler);
    drawBlurPass(across, scaledTapWeight(tapWeight, scaleX), 1, 0);
    copyRowsInto(glow.half.width, reached);
    scissorRows(blurred, glow.half.width);
    drawBlurPass(down, scaledTapWeight(tapWeight, scaleY), 0, 1);
    copyRowsInto(glow.half.width, blurred);
    glBindSampler(0, 0);
    // The state left behind names the show's own tap weight.
    glColor4f(1, 1, 1, tapWeight);
    rebindCallerFramebuffers(caller);

    glViewport(0, 0, glow.full.width, glow.full.height);
    scissorRows(glow.kept, glow.full.width);
    layGlowAndFrame(1 + extraLayers(settings.glowLayers));
    glDisable(GL_SCISSOR_TEST);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_RECTANGLE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    beginFramePass(passOverlays);
}
