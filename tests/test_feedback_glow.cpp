// The feedback glow on synthetic frames. The expected values come from the
// glow's rule: the frame shrunk to half size by 2 x 2 averaging, raised to the
// power 1 + passes, box-blurred in x then y with taps of weight
// gain / (2 radius + 1), stretched back and added over the frame once per
// layer, every pass rounded to 8 bits and clamped at white.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "effects/feedback_glow.h"
#include "shell/frame_presenter.h"
#include "tests/support/capture_run.h"
#include "tests/support/gl_test.h"

namespace {

void fillScreen(int grey) {
    float v = grey / 255.0f;
    glClearColor(v, v, v, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
}

// Fills a rectangle given in frame-buffer terms (x from the left, y from the
// bottom) with a grey.
void fillBox(int x, int y, int width, int height, int grey) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    fillScreen(grey);
    glDisable(GL_SCISSOR_TEST);
}

// A pixel in frame-buffer terms, y from the bottom, as the glow's texels are.
int greyAt(int x, int y) {
    return GlTest::pixel(x, GlTest::height - 1 - y).r;
}

// One 8-bit value after a blend multiplies it by a weight and rounds.
int scaled(double value, double weight) {
    return static_cast<int>(std::lround(value * weight));
}

class FeedbackGlow : public GlTest {
  protected:
    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        createGlowTextures(showFrameSize);
    }
};

constexpr RowBand wholeFrame{0, GlTest::height};

// The glow over an 800 x 600 frame that keeps the given rows.
void glow(float radius, float passes, float layers, float gain, RowBand rows = wholeFrame) {
    FrameView view{};
    view.size = showFrameSize;
    view.glowRows = rows;
    drawFeedbackGlow(view, GlowSettings{radius, passes, layers, gain});
}

// The glow half texel (200, 150) is the mean of frame pixels 400..401 x 300..301.
constexpr int blockX = 400;
constexpr int blockY = 300;
constexpr int texelX = 200;
constexpr int texelY = 150;

// A white 2 x 2 block, alone on black, glowed with one layer and no extra
// multiply (white squared stays white anyway).
void glowWhiteBlock(float radius, float gain) {
    fillScreen(0);
    fillBox(blockX, blockY, 2, 2, 255);
    glow(radius, 1, 1, gain);
}

// The frame pixel whose sample lies three quarters on half texel (tx, ty) and
// a quarter on (tx + 1, ty + 1): it shows the glow there when both are equal.
int glowAtTexel(int tx, int ty) {
    return greyAt(2 * tx + 1, 2 * ty + 1);
}

struct GlowCase {
    float radius, passes, layers, gain;
};

// The parameter sets the show's scenes glow with (loud music for the gains
// that follow it).
constexpr GlowCase timelineGlows[] = {{2, 1, 2, 1},    {1, 1, 1, 1},    {3, 0, 3, 0.8f},
                                      {1, 1, 2, 0.7f}, {2, 1, 2, 1.5f}, {1, 1, 2, 0.8f}};

// Rows [first, first + count) of a frame in frame-buffer terms, as frame() gives them.
std::vector<uint8_t> frameRows(const std::vector<uint8_t>& frame, int first, int count) {
    size_t row = static_cast<size_t>(GlTest::width) * 3;
    size_t top = static_cast<size_t>(GlTest::height - first - count) * row;
    return {frame.begin() + static_cast<std::ptrdiff_t>(top),
            frame.begin() + static_cast<std::ptrdiff_t>(top + count * row)};
}

} // namespace

TEST_F(FeedbackGlow, BlackStaysBlackAndWhiteStaysWhite) {
    for (const GlowCase& p : timelineGlows) {
        for (int grey : {0, 255}) {
            fillScreen(grey);
            glow(p.radius, p.passes, p.layers, p.gain);
            std::vector<uint8_t> frame = GlTest::frame();
            size_t off = 0;
            for (uint8_t v : frame)
                off += v != grey;
            EXPECT_EQ(off, 0u) << "grey " << grey << ", radius " << p.radius << ", gain " << p.gain;
        }
    }
}

// Each tap adds gain / (2 r + 1) of the bright texel; the horizontal pass
// spreads it over 2k + 1 texels of its row, the vertical pass over a square.
TEST_F(FeedbackGlow, ABrightTexelSpreadsWithTheTapWeights) {
    struct Case {
        float radius;
        int taps; // on each side
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {2.5f, 2}, {1.9f, 1}};
    for (const Case& c : cases) {
        glowWhiteBlock(c.radius, 1);
        double weight = 1.0 / (2 * c.radius + 1);
        int glow = scaled(scaled(255, weight), weight);
        for (int dy = -c.taps; dy < c.taps; ++dy) {
            for (int dx = -c.taps; dx < c.taps; ++dx) {
                if (dx == 0 && dy == 0)
                    continue; // the block itself
                EXPECT_NEAR(glowAtTexel(texelX + dx, texelY + dy), glow, 2)
                    << "radius " << c.radius << " at texel offset " << dx << ", " << dy;
            }
        }
        // One texel beyond the last tap there is no glow at all.
        int beyond = c.taps + 1;
        EXPECT_EQ(greyAt(2 * (texelX + beyond) + 1, blockY), 0) << "radius " << c.radius;
        EXPECT_EQ(greyAt(2 * (texelX - beyond), blockY), 0) << "radius " << c.radius;
        EXPECT_EQ(greyAt(blockX, 2 * (texelY + beyond) + 1), 0) << "radius " << c.radius;
        EXPECT_EQ(greyAt(blockX, 2 * (texelY - beyond)), 0) << "radius " << c.radius;
        // The frame itself comes through unchanged.
        EXPECT_EQ(greyAt(blockX, blockY), 255);
    }
}

TEST_F(FeedbackGlow, ARadiusBelowOneHasNoSideTaps) {
    glowWhiteBlock(0.5f, 1);
    // A blur pass only scales by 1 / 2: the texel holds 255 / 4.
    int glow = scaled(scaled(255, 0.5), 0.5);
    // Pixel (400, 302) samples the texel with weight 3/4 across and 1/4 down.
    EXPECT_NEAR(greyAt(400, 302), scaled(glow, 0.1875), 2);
    // Next door, where a side tap would have put 3/4 of its light, nothing.
    EXPECT_EQ(greyAt(403, 301), 0);
    EXPECT_EQ(greyAt(401, 303), 0);
}

TEST_F(FeedbackGlow, TheGainScalesEveryTap) {
    glowWhiteBlock(1, 0.6f);
    int glow = scaled(scaled(255, 0.2), 0.2);
    EXPECT_NEAR(glowAtTexel(texelX - 1, texelY - 1), glow, 2);
    EXPECT_NEAR(glowAtTexel(texelX, texelY - 1), glow, 2);
}

// A grey frame with radius 0 and gain 1 makes the glow the bright-pass image
// itself: the frame^(1 + passes), added once per layer.
TEST_F(FeedbackGlow, MultiplyPassesRaiseTheFrameToAPower) {
    struct Case {
        float passes;
        int expected;
    } cases[] = {{0, 64 + 64}, {1, 64 + 16}, {1.7f, 64 + 16}, {2, 64 + 4}, {-1, 64 + 64}};
    for (const Case& c : cases) {
        fillScreen(64);
        glow(0, c.passes, 1, 1);
        EXPECT_NEAR(greyAt(400, 300), c.expected, 1) << "passes " << c.passes;
        EXPECT_NEAR(greyAt(0, 0), c.expected, 1) << "passes " << c.passes;
    }
}

TEST_F(FeedbackGlow, LayersAreLaidOncePlusOncePerWholeNumberBelowTheCount) {
    struct Case {
        float layers;
        int count;
    } cases[] = {{1, 1}, {2, 2}, {2.5f, 3}, {3, 3}, {3.01f, 4}, {0, 1}, {-2, 1}, {1.5f, 2}};
    for (const Case& c : cases) {
        fillScreen(32);
        glow(0, 0, c.layers, 1);
        EXPECT_NEAR(greyAt(400, 300), 32 + 32 * c.count, 1) << "layers " << c.layers;
    }
}

// On a uniform frame every blur tap reads the same value, the clamped border
// included, so a pass scales by (2k + 1) / (2r + 1).
TEST_F(FeedbackGlow, AFractionalRadiusWeakensEveryTap) {
    struct Case {
        float radius;
        int expected;
    } cases[] = {{2, 120 + 120}, {2.5f, 120 + 83}, {0.5f, 120 + 30}};
    for (const Case& c : cases) {
        fillScreen(120);
        glow(c.radius, 0, 1, 1);
        EXPECT_NEAR(greyAt(400, 300), c.expected, 3) << "radius " << c.radius;
    }
}

// Shifted taps at the edge repeat the border texels, so a bright border
// keeps its glow right up to the screen's edges and corners. With taps of
// 1/5 a grey of 100 gives exactly 20 per tap.
TEST_F(FeedbackGlow, TheBorderIsClampedNotFaded) {
    fillScreen(0);
    fillBox(0, 0, 40, 600, 100);
    glow(2, 0, 1, 1);
    for (int y : {0, 1, 300, 598, 599}) {
        EXPECT_NEAR(greyAt(0, y), 200, 2) << "row " << y;
        EXPECT_NEAR(greyAt(20, y), 200, 2) << "row " << y;
    }
    // Right of the border: half texel 20 catches two taps, 21 one, and
    // pixel 41 samples them 3/4 and 1/4.
    EXPECT_NEAR(greyAt(41, 300), 35, 2);
    EXPECT_EQ(greyAt(60, 300), 0);
}

TEST_F(FeedbackGlow, TheSameFrameGivesTheSameResultEveryCall) {
    auto drawPattern = [] {
        fillScreen(0);
        for (int i = 0; i < 12; ++i)
            fillBox(37 * i + 5, 29 * i + 3, 11 + 3 * i, 7 + 5 * i, 40 + 17 * i);
    };
    drawPattern();
    glow(2, 1, 2, 1);
    std::vector<uint8_t> first = GlTest::frame();
    drawPattern();
    glow(3, 0, 3, 1.1f);
    drawPattern();
    glow(2, 1, 2, 1);
    EXPECT_TRUE(first == GlTest::frame());
}

// A band of rows over a dark frame, with bright lines every step rows above
// and below it out to the farthest a tap reaches.
static void drawLinesAroundBand(int first, int count, int farthest, int step) {
    fillScreen(20);
    for (int d = 1; d <= farthest; d += step) {
        fillBox(40 * d, first - d, 300, 1, 255);
        fillBox(40 * d + 20, first + count - 1 + d, 300, 1, 230);
    }
    fillBox(100, first, 200, count, 180);
}

// Bright lines just outside a kept band, as far off as a tap and a stretch
// can reach, must light its edge rows exactly as the whole glow does.
TEST_F(FeedbackGlow, KeptRowsAreGlowedAsTheWholeFrameIs) {
    struct Band {
        int first, count;
    } bands[] = {{70, 460}, {71, 459}, {0, 300}, {301, 299}, {5, 1}};
    for (const Band& band : bands) {
        auto drawPattern = [&band] { drawLinesAroundBand(band.first, band.count, 9, 2); };
        for (const GlowCase& p : timelineGlows) {
            drawPattern();
            glow(p.radius, p.passes, p.layers, p.gain);
            std::vector<uint8_t> whole = frameRows(GlTest::frame(), band.first, band.count);
            // What the textures keep of another frame must not show in the band.
            fillScreen(255);
            glow(p.radius, p.passes, p.layers, p.gain);
            drawPattern();
            glow(p.radius, p.passes, p.layers, p.gain, {band.first, band.count});
            EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
            EXPECT_TRUE(frameRows(GlTest::frame(), band.first, band.count) == whole)
                << "rows " << band.first << " + " << band.count << ", radius " << p.radius
                << ", layers " << p.layers;
        }
    }
}

// The glow's last two textures (the blurred half image and the frame) laid
// by hand the plain way: the half image stretched once, then added once per
// further layer, then the frame added texel for pixel.
void layTexturesOneByOne(int layers) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, GlTest::width, GlTest::height);
    glEnable(GL_TEXTURE_RECTANGLE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor3f(1, 1, 1);
    glDisable(GL_DEPTH_TEST);
    auto lay = [](GLuint texture, int width, int height) {
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(0, 1, -1);
        glTexCoord2f(0, static_cast<float>(height));
        glVertex3f(0, 0, -1);
        glTexCoord2f(static_cast<float>(width), static_cast<float>(height));
        glVertex3f(1, 0, -1);
        glTexCoord2f(static_cast<float>(width), 0);
        glVertex3f(1, 1, -1);
        glEnd();
    };
    glDisable(GL_BLEND);
    lay(glowHalfTexture, GlTest::width / 2, GlTest::height / 2);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    for (int i = 1; i < layers; ++i)
        lay(glowHalfTexture, GlTest::width / 2, GlTest::height / 2);
    lay(glowFullTexture, GlTest::width, GlTest::height);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_RECTANGLE);
}

// However the glow groups its layers, on a frame whose stretch falls between
// texels and whose sums clamp, they must add up exactly as laid one by one.
TEST_F(FeedbackGlow, LayersAddUpAsLaidOneByOne) {
    auto drawPattern = [] {
        fillScreen(0);
        for (int i = 0; i < 24; ++i)
            fillBox(31 * i + 3, 23 * i + 5, 9 + 2 * i, 300 - 7 * i, 10 * i + 15);
    };
    for (float layers : {2.0f, 3.0f, 4.0f, 5.0f, 7.0f, 9.0f}) {
        drawPattern();
        glow(2, 1, layers, 1.2f);
        std::vector<uint8_t> glowed = GlTest::frame();
        layTexturesOneByOne(static_cast<int>(layers));
        EXPECT_TRUE(GlTest::frame() == glowed) << "layers " << layers;
    }
}

// The show glows in its window's own frame buffer as the capture does in
// an off-screen one, and each caller gets its frame buffer back bound.
TEST_F(FeedbackGlow, AWindowsFrameBufferIsGlowedAsAnOffScreenOne) {
    auto glowPattern = [] {
        fillScreen(30);
        for (int i = 0; i < 16; ++i)
            fillBox(47 * i + 2, 33 * i + 7, 13 + 2 * i, 40 + 9 * i, 250 - 11 * i);
        glow(3, 0, 3, 1.1f, {70, 460});
        return frameRows(GlTest::frame(), 70, 460);
    };
    GLint offscreen = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &offscreen);
    ASSERT_NE(offscreen, 0);
    std::vector<uint8_t> inOffscreen = glowPattern();
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, offscreen);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<uint8_t> inWindow = glowPattern();
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(offscreen));
    EXPECT_TRUE(inWindow == inOffscreen);
}

TEST_F(FeedbackGlow, LeavesTheDocumentedStateBehind) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(30, 0, 1, 0);
    std::vector<GLfloat> matrices = currentMatrices();
    // The glow sets its own viewport and ignores a 2D texture left enabled.
    glViewport(10, 10, 100, 100);
    GLuint texture2d = solidTestTexture(0, 0, 0);
    glBindTexture(GL_TEXTURE_2D, texture2d);
    glEnable(GL_TEXTURE_2D);
    fillScreen(64);
    glow(2, 1, 2, 1);
    glDisable(GL_TEXTURE_2D);

    EXPECT_NEAR(greyAt(400, 300), 64 + 2 * 16, 3);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE));
    GLint bound = 0, viewport[4], mode = 0, src = 0, dst = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), glowFullTexture);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLint textureMode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &textureMode);
    EXPECT_EQ(textureMode, GL_MODULATE);
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1);
    EXPECT_FLOAT_EQ(colour[1], 1);
    EXPECT_FLOAT_EQ(colour[2], 1);
    EXPECT_FLOAT_EQ(colour[3], 1.0f / 5);
    EXPECT_EQ(currentMatrices(), matrices);
    glDeleteTextures(1, &texture2d);
    // The units the glow sums with are left as they were found.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE2}) {
        glActiveTexture(unit);
        GLint unitMode = 0, sampler = -1, rectangle = -1;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &unitMode);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &rectangle);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE)) << "unit " << unit - GL_TEXTURE0;
        EXPECT_EQ(unitMode, GL_MODULATE) << "unit " << unit - GL_TEXTURE0;
        EXPECT_EQ(sampler, 0) << "unit " << unit - GL_TEXTURE0;
        EXPECT_EQ(rectangle, 0) << "unit " << unit - GL_TEXTURE0;
    }
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(FeedbackGlow, TexturesAreRectanglesOfTheGlowSizes) {
    glBindTexture(GL_TEXTURE_RECTANGLE, glowFullTexture);
    EXPECT_EQ(boundTextureLevelValue(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH), 800);
    EXPECT_EQ(boundTextureLevelValue(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_HEIGHT), 600);
    glBindTexture(GL_TEXTURE_RECTANGLE, glowHalfTexture);
    EXPECT_EQ(boundTextureLevelValue(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH), 400);
    EXPECT_EQ(boundTextureLevelValue(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_HEIGHT), 300);
    EXPECT_NE(glowFullTexture, glowHalfTexture);
}

namespace {

// The mean and the worst difference of two pictures' 4 x 4 block means, in
// levels of 255.
struct BlockDifference {
    double mean;
    int worst;
};

BlockDifference blockDifference(const RgbPicture& a, const RgbPicture& b) {
    RgbPicture blocksA = blockMeans(a, 4);
    RgbPicture blocksB = blockMeans(b, 4);
    BlockDifference difference{0, 0};
    for (size_t i = 0; i < blocksA.rgb.size(); ++i) {
        int d = std::abs(blocksA.rgb[i] - blocksB.rgb[i]);
        difference.mean += d;
        difference.worst = std::max(difference.worst, d);
    }
    difference.mean /= static_cast<double>(blocksA.rgb.size());
    return difference;
}

// Bright shapes on black in the show's units, drawn into a frame of that
// size: every edge on an even unit, so that the shrink to half size averages
// no edge away at 800 x 600 and the frames differ only by their resolution.
// The glow with the settings, then the frame reduced to 800 x 600.
RgbPicture glowedShapesReduced(FrameSize size, const GlowCase& p) {
    int scale = size.width / GlTest::width;
    auto box = [scale](int x, int y, int width, int height, int grey) {
        fillBox(x * scale, y * scale, width * scale, height * scale, grey);
    };
    fillScreen(0);
    for (int i = 0; i < 120; ++i)
        box(20 + 26 * (i % 30), 80 + (i * 74) % 420, 2 + 2 * (i % 6), 2 + 2 * (i % 4), 120 + i);
    box(100, 300, 600, 2, 255);
    box(400, 90, 2, 420, 200);
    FrameView view{};
    view.size = size;
    view.glowRows = {0, size.height};
    drawFeedbackGlow(view, GlowSettings{p.radius, p.passes, p.layers, p.gain});
    RgbPicture frame{size.width, size.height, readFrameRgb(size), true};
    return scale > 1 ? blockMeans(frame, scale) : frame;
}

} // namespace

// The blur's reach is a length in the show's units: glowed at 1600 x 1200
// and 2400 x 1800 and reduced, the shapes' glow is the 800 x 600 one but for
// the rounding of the finer taps. Left at 800 x 600's texel counts, the
// reach is half or a third as long and the halos differ far more.
TEST_F(FeedbackGlow, AFrameOfAnySizeGlowsAsTheShowsOwnFrame) {
    // Just above the largest figures measured over the scenes' settings.
    constexpr double meanBound = 0.25;
    constexpr int worstBound = 10;
    GLint callerFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &callerFramebuffer);
    for (const GlowCase& p : timelineGlows) {
        RgbPicture own = glowedShapesReduced(showFrameSize, p);
        for (FrameSize size : {FrameSize{1600, 1200}, FrameSize{2400, 1800}}) {
            ASSERT_TRUE(openShowFrame(size));
            BlockDifference scaled = blockDifference(glowedShapesReduced(size, p), own);
            glowReachFollowsFrame(false);
            BlockDifference unscaled = blockDifference(glowedShapesReduced(size, p), own);
            glowReachFollowsFrame(true);
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(callerFramebuffer));
            std::printf("radius %g gain %g at %dx%d: mean %.3f worst %d; reach unscaled: "
                        "mean %.3f worst %d\n",
                        p.radius, p.gain, size.width, size.height, scaled.mean, scaled.worst,
                        unscaled.mean, unscaled.worst);
            EXPECT_LE(scaled.mean, meanBound) << "radius " << p.radius << " at " << size.width;
            EXPECT_LE(scaled.worst, worstBound) << "radius " << p.radius << " at " << size.width;
            EXPECT_GT(unscaled.mean, 5 * scaled.mean) << "radius " << p.radius;
            EXPECT_GT(unscaled.worst, 2 * worstBound) << "radius " << p.radius;
        }
    }
    createGlowTextures(showFrameSize);
}

// At a larger size the taps reach further in rows, the part-covered ones
// too: lines as far off as they reach must light a kept band's edge rows
// exactly as the whole glow does.
TEST_F(FeedbackGlow, KeptRowsOfALargerFrameAreGlowedAsTheWholeFrameIs) {
    GLint callerFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &callerFramebuffer);
    const FrameSize size{1600, 1200};
    const RowBand band{140, 920};
    ASSERT_TRUE(openShowFrame(size));
    auto drawPattern = [&band] { drawLinesAroundBand(band.first, band.count, 33, 4); };
    auto bandRows = [&size, &band] {
        std::vector<uint8_t> frame = readFrameRgb(size);
        size_t row = static_cast<size_t>(size.width) * 3;
        size_t top = static_cast<size_t>(size.height - band.first - band.count) * row;
        return std::vector<uint8_t>(frame.begin() + static_cast<std::ptrdiff_t>(top),
                                    frame.begin() +
                                        static_cast<std::ptrdiff_t>(top + band.count * row));
    };
    for (const GlowCase& p : timelineGlows) {
        FrameView view{};
        view.size = size;
        view.glowRows = {0, size.height};
        GlowSettings settings{p.radius, p.passes, p.layers, p.gain};
        drawPattern();
        drawFeedbackGlow(view, settings);
        std::vector<uint8_t> whole = bandRows();
        fillScreen(255);
        drawFeedbackGlow(view, settings);
        drawPattern();
        view.glowRows = band;
        drawFeedbackGlow(view, settings);
        EXPECT_TRUE(bandRows() == whole) << "radius " << p.radius << ", layers " << p.layers;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(callerFramebuffer));
    createGlowTextures(showFrameSize);
}
