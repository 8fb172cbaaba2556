// The screen overlays on a real GL context: letterbox rows, fades, blackouts,
// the inversion flash, picture mapping and the title-card windows, each
// checked against the value its blend rule gives, and the state each leaves.
#include <GL/gl.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <vector>

#include "effects/overlays.h"
#include "timeline/show_schedule.h"
#include "media/music.h"
#include "media/texture_set.h"
#include "tests/support/gl_test.h"
#include "tests/support/show_state.h"

namespace {

// A 2 x 2 picture: first stored row red, green; second row blue, white.
TestPicture quadrantPicture() {
    return TestPicture{
        2, 2, 4, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
}

void fillScreen(float r, float g, float b) {
    glClearColor(r, g, b, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
}

// The left half of the screen one colour, the right half another.
void fillHalves(Rgb left, Rgb right) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 400, 600);
    glClearColor(left.r / 255.0f, left.g / 255.0f, left.b / 255.0f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(400, 0, 400, 600);
    glClearColor(right.r / 255.0f, right.g / 255.0f, right.b / 255.0f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
}

struct ColourState {
    float colour[4];
    bool blend, texture2d;
    GLint blendSrc, blendDst, matrixMode;
};

ColourState stateNow() {
    ColourState s{};
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    s.blend = glIsEnabled(GL_BLEND);
    s.texture2d = glIsEnabled(GL_TEXTURE_2D);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &s.blendDst);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    return s;
}

void expectOpaqueWhite(const ColourState& s) {
    EXPECT_FLOAT_EQ(s.colour[0], 1);
    EXPECT_FLOAT_EQ(s.colour[1], 1);
    EXPECT_FLOAT_EQ(s.colour[2], 1);
    EXPECT_FLOAT_EQ(s.colour[3], 1);
    EXPECT_EQ(s.matrixMode, GL_MODELVIEW);
}

// The track is silent but for a sine centred on the fourth band (band 3),
// at one level in each of three half seconds; bandMs is the middle of each.
struct FourthBandLevel {
    double level;
    int bandMs;
};
const FourthBandLevel fourthBandLevels[] = {{0.1, 750}, {0.3, 1250}, {0.05, 1750}};
constexpr int silentMs = 250;

TestSignal fourthBandTrack() {
    TestSignal signal = silentSignal(2);
    for (const FourthBandLevel& l : fourthBandLevels)
        addSine(signal, bandHz(3), l.level, (l.bandMs - 250) / 1000.0, (l.bandMs + 250) / 1000.0);
    return signal;
}

class Overlays : public GlTest {
  protected:
    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        startMusicFrom(fourthBandTrack());
    }
    void SetUp() override {
        GlTest::SetUp();
        takeSpectrumAt(silentMs);
        setShowTime(0);
        loadTestTextureSet({});
    }
};

} // namespace

TEST_F(Overlays, LetterboxCoversTheTopAndBottomSeventyRowsOnly) {
    fillScreen(1, 1, 1);
    drawLetterbox();
    for (int x : {0, 400, 799}) {
        for (int y : {0, 35, 69, 530, 565, 599})
            EXPECT_TRUE(near(pixel(x, y), {0, 0, 0}, 0)) << x << ", " << y;
        for (int y : {70, 300, 529})
            EXPECT_TRUE(near(pixel(x, y), {255, 255, 255}, 0)) << x << ", " << y;
    }
    expectOpaqueWhite(stateNow());
}

TEST_F(Overlays, LetterboxLiesAtTheNearestDepth) {
    fillScreen(1, 1, 1);
    // A depth buffer already at the nearest depth still lets the bars through.
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    drawLetterbox();
    glDisable(GL_DEPTH_TEST);
    EXPECT_TRUE(near(pixel(400, 10), {0, 0, 0}, 0));
    EXPECT_TRUE(near(pixel(400, 590), {0, 0, 0}, 0));
}

TEST_F(Overlays, LetterboxKeepsTheMatricesOfItsCaller) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-3, 3, -2, 2, -5, 5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    std::vector<GLfloat> matrices = currentMatrices();
    drawLetterbox();
    EXPECT_EQ(currentMatrices(), matrices);
}

TEST_F(Overlays, FadeFromBlackCoversWithOneMinusItsAmount) {
    struct Case {
        float amount;
        int grey;
    } cases[] = {{0, 0}, {0.25f, 64}, {0.5f, 128}, {1, 255}};
    for (const Case& c : cases) {
        fillScreen(1, 1, 1);
        drawFadeFromBlack(c.amount);
        EXPECT_TRUE(near(pixel(0, 0), {c.grey, c.grey, c.grey})) << "amount " << c.amount;
        EXPECT_TRUE(near(pixel(799, 599), {c.grey, c.grey, c.grey})) << "amount " << c.amount;
        ColourState s = stateNow();
        expectOpaqueWhite(s);
        EXPECT_FALSE(s.blend);
        EXPECT_EQ(s.blendSrc, GL_SRC_ALPHA);
        EXPECT_EQ(s.blendDst, GL_ONE_MINUS_SRC_ALPHA);
    }
}

// The clock reads 121 000 ms as a little over 121, so that frame is already
// drawn, still clear; 130 000 ms reads exactly 130, where the fade is over.
TEST_F(Overlays, BlackoutFadesInHoldsAndFadesOut) {
    struct Case {
        int ms;
        int grey;   // over a white frame
        bool draws; // false: no state touched at all
    } cases[] = {
        {120500, 255, false}, {120999, 255, false}, {121000, 255, true},  {121500, 128, true},
        {122000, 0, true},    {123500, 0, true},    {125000, 0, true},    {125500, 128, true},
        {126000, 255, true},  {129900, 255, true},  {130000, 255, false}, {140000, 255, false},
    };
    for (const Case& c : cases) {
        fillScreen(1, 1, 1);
        setShowTime(c.ms);
        glBlendFunc(GL_ONE, GL_ZERO);
        glEnable(GL_BLEND);
        glColor4f(0.5f, 0.25f, 0.125f, 0.75f);
        drawBlackout(showView(), 121, 125);
        ColourState s = stateNow();
        if (c.draws) {
            expectOpaqueWhite(s);
            EXPECT_FALSE(s.blend) << "at " << c.ms << " ms";
            EXPECT_EQ(s.blendSrc, GL_SRC_ALPHA) << "at " << c.ms << " ms";
        } else {
            EXPECT_TRUE(s.blend) << "at " << c.ms << " ms";
            EXPECT_EQ(s.blendSrc, GL_ONE) << "at " << c.ms << " ms";
            EXPECT_FLOAT_EQ(s.colour[3], 0.75f) << "at " << c.ms << " ms";
        }
        glDisable(GL_BLEND);
        glColor4f(1, 1, 1, 1);
        EXPECT_TRUE(near(pixel(400, 300), {c.grey, c.grey, c.grey})) << "at " << c.ms << " ms";
        EXPECT_TRUE(near(pixel(0, 599), {c.grey, c.grey, c.grey})) << "at " << c.ms << " ms";
    }
}

TEST_F(Overlays, InvertFlashFollowsItsBlendRule) {
    const Rgb left{51, 102, 204};
    const Rgb right{255, 255, 255};
    fillHalves(left, right);
    drawInvertFlash(1);
    EXPECT_TRUE(near(pixel(100, 300), {204, 153, 51}));
    EXPECT_TRUE(near(pixel(700, 300), {0, 0, 0}));

    fillHalves(left, right);
    drawInvertFlash(0.5f);
    for (int x : {0, 100, 399, 400, 799})
        EXPECT_TRUE(near(pixel(x, 300), {128, 128, 128})) << "x " << x;

    fillHalves(left, right);
    drawInvertFlash(0);
    EXPECT_TRUE(near(pixel(100, 300), left, 0));
    EXPECT_TRUE(near(pixel(700, 300), right, 0));

    ColourState s = stateNow();
    expectOpaqueWhite(s);
    EXPECT_FALSE(s.blend);
    EXPECT_EQ(s.blendSrc, GL_ONE_MINUS_DST_COLOR);
    EXPECT_EQ(s.blendDst, GL_ONE_MINUS_SRC_COLOR);
}

// The image's first stored row lies at the top and its left column at the right.
TEST_F(Overlays, PicturesShowUprightAndMirrored) {
    loadTestTextureSet({{logoSlot, quadrantPicture()}});
    drawOverlayPicture(200, 100, 100, 50, logoSlot);
    EXPECT_TRUE(near(pixel(150, 75), {0, 255, 0}, 0));      // top left: first row, right texel
    EXPECT_TRUE(near(pixel(250, 75), {255, 0, 0}, 0));      // top right: first row, left texel
    EXPECT_TRUE(near(pixel(150, 125), {255, 255, 255}, 0)); // bottom left
    EXPECT_TRUE(near(pixel(250, 125), {0, 0, 255}, 0));     // bottom right
    // The quad spans x 100..300 and y 50..150, nothing beyond.
    EXPECT_TRUE(near(pixel(99, 75), {0, 0, 0}, 0));
    EXPECT_TRUE(near(pixel(300, 75), {0, 0, 0}, 0));
    EXPECT_TRUE(near(pixel(150, 49), {0, 0, 0}, 0));
    EXPECT_TRUE(near(pixel(150, 150), {0, 0, 0}, 0));
    ColourState s = stateNow();
    expectOpaqueWhite(s);
    EXPECT_FALSE(s.blend);
    EXPECT_FALSE(s.texture2d);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), textureSet().slots[logoSlot]);
}

TEST_F(Overlays, OverlayPictureTakesTheCallersColourAndBlend) {
    loadTestTextureSet({{logoMaskSlot, solidPicture(128, 128, 128)}});
    fillScreen(0.8f, 0.8f, 0.8f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    drawOverlayPicture(512, 512, 128, 80, logoMaskSlot);
    EXPECT_TRUE(near(pixel(384, 336), {102, 102, 102}));
    EXPECT_TRUE(near(pixel(100, 336), {204, 204, 204}, 0));

    fillScreen(0, 0, 0);
    glColor4f(1, 0, 0, 0.5f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawOverlayPicture(512, 512, 128, 80, logoMaskSlot);
    EXPECT_TRUE(near(pixel(384, 336), {64, 0, 0}));
}

// The data directory lacks the second card's file; slot 7 has no file at all.
TEST_F(Overlays, AMissingPictureShowsAsAPlainQuadInTheCurrentColour) {
    loadTestTextureSet({{guessCardSlot, solidPicture(255, 0, 0)}});
    for (int slot : {static_cast<int>(whoisCardSlot), 7}) {
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(0, 1, 0, 1);
        drawOverlayPicture(100, 100, 0, 0, slot);
        EXPECT_TRUE(near(pixel(50, 50), {0, 255, 0}, 0)) << "slot " << slot;
        EXPECT_TRUE(near(pixel(150, 50), {0, 0, 0}, 0)) << "slot " << slot;
    }
}

// A white picture shows at five times the band's level, clamped at white,
// while 0 < demoTime < 10.5 (10 500 ms reads a little over 10.5).
TEST_F(Overlays, FullscreenPictureFollowsTheFourthBandInTheFirstSeconds) {
    loadTestTextureSet({{openingBackgroundSlot, solidPicture(255, 255, 255)}});
    struct Case {
        int ms, bandMs;
        float level; // the band's level there, about
        bool pulses;
    } cases[] = {
        {0, silentMs, 0, false},     {1, silentMs, 0, true},     {5000, 750, 0.1f, true},
        {5000, 1250, 0.3f, true},    {10490, 1750, 0.05f, true}, {10500, silentMs, 0, false},
        {20000, silentMs, 0, false},
    };
    for (const Case& c : cases) {
        fillScreen(1, 0, 0);
        takeSpectrumAt(c.bandMs);
        setShowTime(c.ms);
        float band = musicClock().spectrumBands[3];
        EXPECT_NEAR(band, c.level, 0.03f) << "band at " << c.bandMs << " ms";
        int grey = c.pulses ? static_cast<int>(std::lround(std::min(1.0f, band * 5) * 255)) : 255;
        drawFullscreenPicture(showView(), openingBackgroundSlot);
        EXPECT_TRUE(near(pixel(0, 0), {grey, grey, grey})) << "at " << c.ms << " ms band " << band;
        EXPECT_TRUE(near(pixel(799, 599), {grey, grey, grey}))
            << "at " << c.ms << " ms band " << band;
        ColourState s = stateNow();
        expectOpaqueWhite(s);
        EXPECT_FALSE(s.blend);
        EXPECT_FALSE(s.texture2d);
    }
}

TEST_F(Overlays, TitleCardsFollowTheirWindows) {
    loadTestTextureSet({{guessCardSlot, solidPicture(255, 0, 0)},
                        {whoisCardSlot, solidPicture(0, 255, 0)},
                        {backCardSlot, solidPicture(0, 0, 255)}});
    struct Case {
        int ms;
        Rgb card;
    } cases[] = {
        {44000, {0, 0, 0}},   {44468, {0, 0, 0}},   {44469, {255, 0, 0}}, {44600, {255, 0, 0}},
        {44726, {0, 255, 0}}, {45000, {0, 255, 0}}, {45055, {0, 0, 255}}, {45999, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        fillScreen(0, 0, 0);
        setShowTime(c.ms);
        drawTitleCards(showView(), titleCards, std::size(titleCards));
        // Cards are 512 x 256 with the top-left corner at (128, 150).
        EXPECT_TRUE(near(pixel(128, 150), c.card, 0)) << c.ms << " ms";
        EXPECT_TRUE(near(pixel(639, 405), c.card, 0)) << c.ms << " ms";
        EXPECT_TRUE(near(pixel(127, 300), {0, 0, 0}, 0)) << c.ms << " ms";
        EXPECT_TRUE(near(pixel(400, 406), {0, 0, 0}, 0)) << c.ms << " ms";
    }
    fillScreen(0, 0, 0);
    setShowTime(46000);
    drawTitleCards(showView(), titleCards, std::size(titleCards));
    EXPECT_TRUE(near(pixel(384, 278), {0, 0, 0}, 0)) << "none at 46 000 ms";
}
