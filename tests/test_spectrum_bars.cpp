// The spectrum bars on a real GL context: where each bar stands, how far it
// reaches for the level its band reads in a track made here, its blend over
// the frame and the state it leaves.
#include <GL/gl.h>

#include "effects/spectrum_bars.h"
#include "media/music.h"
#include "tests/support/gl_test.h"
#include "tests/support/show_state.h"

namespace {

// The track: silence, then half a second of an overdriven sine centred on
// band 12 (clipped, so that the band reads the spectrum's ceiling of 1), then
// half a second of sines centred on bands 3, 6 and 9 at falling levels.
constexpr int silentMs = 250;
constexpr int fullBandMs = 750;
constexpr int fallingBandsMs = 1250;
constexpr int fullBand = 12;
struct BandLevel {
    int band;
    float level;
};
const BandLevel fallingBands[] = {{3, 0.5f}, {6, 0.25f}, {9, 0.125f}};

TestSignal barTrack() {
    TestSignal signal = silentSignal(1.5);
    addSine(signal, bandHz(fullBand), 1.5, 0.5, 1.0);
    for (const BandLevel& b : fallingBands)
        addSine(signal, bandHz(b.band), b.level, 1.0, 1.5);
    return signal;
}

class SpectrumBars : public GlTest {
  protected:
    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        startMusicFrom(barTrack());
    }
    void SetUp() override {
        GlTest::SetUp();
        takeSpectrumAt(silentMs);
    }
};

// Red at 0.6 over black.
const Rgb barOnBlack{153, 0, 0};
const Rgb black{0, 0, 0};

// The first and last pixel rows a bar of this level covers (y downwards).
struct Reach {
    int top, bottom;
};

Reach reachOf(float level) {
    float h = level * 80 + 30;
    return Reach{firstPixel(320 - h), lastPixel(320 + h)};
}

// Bar i's own column, its top and bottom rows lit and the rows beyond them not.
void expectBarReach(int i, float level) {
    int x = 2 + 25 * i + 10;
    Reach reach = reachOf(level);
    for (int y : {reach.top, reach.bottom}) {
        if (y >= 0 && y < 600) {
            EXPECT_TRUE(near(GlTest::pixel(x, y), barOnBlack))
                << "bar " << i << " level " << level << " y " << y;
        }
    }
    if (reach.top - 1 >= 0) {
        EXPECT_TRUE(near(GlTest::pixel(x, reach.top - 1), black, 0))
            << "bar " << i << " level " << level;
    }
    if (reach.bottom + 1 < 600) {
        EXPECT_TRUE(near(GlTest::pixel(x, reach.bottom + 1), black, 0))
            << "bar " << i << " level " << level;
    }
}

} // namespace

TEST_F(SpectrumBars, SilenceGivesThirtyTwoBarsSixtyTall) {
    for (float band : musicClock().spectrumBands)
        ASSERT_EQ(band, 0.0f);
    drawSpectrumBars(showView());
    for (int i = 0; i < 32; ++i) {
        int left = 2 + 25 * i;
        for (int x : {left, left + 10, left + 19}) {
            EXPECT_TRUE(near(pixel(x, 290), barOnBlack)) << "bar " << i << " x " << x;
            EXPECT_TRUE(near(pixel(x, 320), barOnBlack)) << "bar " << i << " x " << x;
            EXPECT_TRUE(near(pixel(x, 349), barOnBlack)) << "bar " << i << " x " << x;
            EXPECT_TRUE(near(pixel(x, 289), black, 0)) << "bar " << i << " x " << x;
            EXPECT_TRUE(near(pixel(x, 350), black, 0)) << "bar " << i << " x " << x;
        }
        // The five-pixel gap after each bar stays uncovered.
        for (int x = left + 20; x < left + 25 && x < 800; ++x)
            EXPECT_TRUE(near(pixel(x, 320), black, 0)) << "gap after bar " << i << " x " << x;
    }
    for (int x : {0, 1, 797, 798, 799})
        EXPECT_TRUE(near(pixel(x, 320), black, 0)) << "x " << x;
}

TEST_F(SpectrumBars, EachBarReachesItsOwnLevel) {
    for (int bandMs : {fullBandMs, fallingBandsMs}) {
        SCOPED_TRACE(bandMs);
        glClear(GL_COLOR_BUFFER_BIT);
        takeSpectrumAt(bandMs);
        drawSpectrumBars(showView());
        for (int i = 0; i < 32; ++i)
            expectBarReach(i, musicClock().spectrumBands[i]);
    }
    // The falling levels stand apart, and bars between them stay at the silent height.
    for (const BandLevel& b : fallingBands)
        EXPECT_NEAR(musicClock().spectrumBands[b.band], b.level, 0.03f) << "band " << b.band;
    EXPECT_LT(musicClock().spectrumBands[1], 0.001f);
    EXPECT_TRUE(near(pixel(2 + 25 * 1 + 10, 289), black, 0));
    EXPECT_TRUE(near(pixel(2 + 25 * 1 + 10, 290), barOnBlack));

    // A band at 1 spans rows 210..429.
    takeSpectrumAt(fullBandMs);
    ASSERT_EQ(musicClock().spectrumBands[fullBand], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    drawSpectrumBars(showView());
    int x = 2 + 25 * fullBand + 10;
    EXPECT_TRUE(near(pixel(x, 210), barOnBlack));
    EXPECT_TRUE(near(pixel(x, 429), barOnBlack));
    EXPECT_TRUE(near(pixel(x, 209), black, 0));
    EXPECT_TRUE(near(pixel(x, 430), black, 0));
}

TEST_F(SpectrumBars, BlendSixTenthsRedOverTheFrameOnce) {
    glClearColor(1, 1, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    drawSpectrumBars(showView());
    // Each half is blended once, also where the halves meet at y = 320.
    for (int y : {290, 319, 320, 349})
        EXPECT_TRUE(near(pixel(12, y), {255, 102, 102})) << "y " << y;
}

TEST_F(SpectrumBars, DrawUntexturedAndLeaveTheDocumentedState) {
    GLuint texture = solidTestTexture(0, 0, 255);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-7, 7, -7, 7, -7, 7);
    glMatrixMode(GL_MODELVIEW);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);

    drawSpectrumBars(showView());

    EXPECT_TRUE(near(pixel(12, 320), barOnBlack));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0, mode = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat colour[4], projectionAfter[16];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    for (float channel : colour)
        EXPECT_FLOAT_EQ(channel, 1);
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(projection[i], projectionAfter[i]);
    glDeleteTextures(1, &texture);
}
