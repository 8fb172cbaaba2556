// The scene director, driven frame by frame on the music's manual clock after
// the real initialisation sequence, in a directory that holds a track the
// test makes (silent but for a low hum late in the spike scene) and a few
// one-colour pictures (every other file is missing and loads as nothing).
// The checks are those the director's own layers decide whatever a scene
// draws beneath them: the clear colour, the letterbox, the blackouts, the
// flash, the fade, the logo over its mask, the title cards, the credits, the
// spectrum each frame uses and the end.
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/feedback_glow.h"
#include "effects/frame_size.h"
#include "effects/render_state.h"
#include "media/data_files.h"
#include "media/music.h"
#include "shell/demo_hooks.h"
#include "shell/display_window.h"
#include "shell/offscreen_show.h"
#include "tests/support/gl_test.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/show_state.h"
#include "timeline/cue_tables.h"
#include "timeline/cue_tracks.h"
#include "timeline/scene_director.h"

namespace {

// From here on the track hums at 43 Hz, which shows in band 0.
constexpr double humStart = 51.0;

bool frameAt(int ms) {
    setManualMusicTime(ms);
    return demoDraw(showFrameSize);
}

void placeShowFiles(const std::string& dir) {
    TestSignal signal = silentSignal(58.0);
    addSine(signal, 44100.0 / 1024, 0.9, humStart, 58.0);
    placeTrack(dir, encodeMp3(signal));
    placeTexture(dir, logoSlot, solidPicture(255, 255, 255));
    placeTexture(dir, logoMaskSlot, solidPicture(0, 0, 0));
    placeTexture(dir, guessCardSlot, solidPicture(255, 0, 0));
    placeTexture(dir, whoisCardSlot, solidPicture(0, 255, 0));
    placeTexture(dir, backCardSlot, solidPicture(0, 0, 255));
    placeFont(dir, solidPicture(255, 255, 255));
}

// How many pixels of the rows from top to bottom (inclusive) are off the
// expected colour by more than the tolerance.
size_t pixelsOff(const std::vector<uint8_t>& frame, int top, int bottom, Rgb expected,
                 int tolerance) {
    size_t off = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < 800; ++x) {
            const uint8_t* p = &frame[(static_cast<size_t>(y) * 800 + x) * 3];
            off += std::abs(p[0] - expected.r) > tolerance ||
                   std::abs(p[1] - expected.g) > tolerance ||
                   std::abs(p[2] - expected.b) > tolerance;
        }
    }
    return off;
}

class SceneDirector : public GlTest {
  protected:
    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        OffscreenShowDesc desc;
        desc.dataDir = makeTemporaryDirectory();
        placeShowFiles(desc.dataDir);
        OffscreenShow& show = offscreenShow();
        ASSERT_TRUE(loadShow(show, desc)) << show.problem;
    }

    // Each test starts as the show does after its initialisation: the base
    // projection, the render state and the white first clear.
    void SetUp() override {
        GlTest::SetUp();
        reshapeViewport(showFrameSize.width, showFrameSize.height);
        setupRenderState(showFrameSize);
    }

    static void expectLetterbox(const std::vector<uint8_t>& frame, const char* when) {
        EXPECT_EQ(pixelsOff(frame, 0, 69, {0, 0, 0}, 0), 0u) << when;
        EXPECT_EQ(pixelsOff(frame, 530, 599, {0, 0, 0}, 0), 0u) << when;
    }
};

} // namespace

TEST_F(SceneDirector, TheFirstFrameIsClearedWhiteAndTheNextBlack) {
    frameAt(0);
    EXPECT_EQ(musicClock().demoTime, 0.0f);
    std::vector<uint8_t> first = frame();
    EXPECT_EQ(pixelsOff(first, 70, 529, {255, 255, 255}, 0), 0u);
    expectLetterbox(first, "first frame");
    frameAt(0);
    std::vector<uint8_t> second = frame();
    EXPECT_EQ(pixelsOff(second, 70, 529, {0, 0, 0}, 0), 0u);
    expectLetterbox(second, "second frame");
}

// At 0 ms demoTime is exactly 0, which opens no window: no scene and no glow.
TEST_F(SceneDirector, NoSceneAtTimeZeroAndTheOpeningFieldJustAfter) {
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    frameAt(0);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
    EXPECT_EQ(bound, 0) << "no glow ran at 0 ms";
    frameAt(1);
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), glowFullTexture) << "the glow ran at 1 ms";
}

TEST_F(SceneDirector, LetterboxStaysBlackInEveryWindow) {
    for (int ms : {500, 20000, 44600, 48000, 56000, 60000, 94500, 95000, 110000, 124000, 140000,
                   162500, 165000, 170500}) {
        frameAt(ms);
        expectLetterbox(frame(), std::to_string(ms).c_str());
    }
}

TEST_F(SceneDirector, TheNegativeFlashIsFlatGreyHalfWay) {
    frameAt(94900);
    frameAt(95000);
    std::vector<uint8_t> picture = frame();
    EXPECT_EQ(pixelsOff(picture, 70, 529, {128, 128, 128}, 1), 0u);
    expectLetterbox(picture, "flash");
}

TEST_F(SceneDirector, TheBlackoutsHideEverythingWhileFullyBlack) {
    for (int ms :
         {122000, 122500, 124000, 125000, 163000, 163500, 164000, 170000, 170500, 170999}) {
        frameAt(ms);
        EXPECT_EQ(pixelsOff(frame(), 0, 599, {0, 0, 0}, 0), 0u) << ms << " ms";
    }
}

// The greeting field leaves a white clear colour; a frame with no scene
// after it, here after a seek back to 0, shows that white.
TEST_F(SceneDirector, TheClearColourCarriesOverFromTheGreetingField) {
    frameAt(0);
    frameAt(140000);
    frameAt(0);
    EXPECT_TRUE(near(pixel(400, 300), {255, 255, 255}, 0));
    frameAt(0);
    EXPECT_TRUE(near(pixel(400, 300), {0, 0, 0}, 0));
}

TEST_F(SceneDirector, TheSpikeSceneRisesOutOfBlack) {
    frameAt(45990);
    frameAt(46000);
    EXPECT_EQ(pixelsOff(frame(), 0, 599, {0, 0, 0}, 0), 0u);
}

// With a black mask the frame under the logo is black whatever the scene
// drew, and the red logo adds its alpha: the rise times (1 - band 0). The
// second frame at each time draws with the band the first one read.
TEST_F(SceneDirector, TheLogoFadesInOverItsMask) {
    struct Case {
        int ms;
        float rise;
    } cases[] = {{47000, 0.25f}, {48000, 0.5f}, {50500, 1}, {52000, 1}, {56900, 1}};
    for (const Case& c : cases) {
        frameAt(c.ms);
        frameAt(c.ms);
        float band0 = musicClock().spectrumBands[0];
        if (c.ms > humStart * 1000)
            EXPECT_GT(band0, 0.03f) << c.ms << " ms: the hum shows in band 0";
        else
            EXPECT_LT(band0, 0.002f) << c.ms << " ms";
        int red = static_cast<int>(std::lround(255 * c.rise * (1 - band0)));
        // The logo quad: 512 x 512 from (128, 80), below the bar down to 529.
        for (int x : {128, 384, 639}) {
            for (int y : {80, 300, 529})
                EXPECT_TRUE(near(pixel(x, y), {red, 0, 0})) << c.ms << " ms at " << x << ", " << y;
        }
    }
}

TEST_F(SceneDirector, TitleCardsShowByStreamTime) {
    struct Case {
        int ms;
        Rgb centre;
    } cases[] = {{44000, {0, 0, 0}},   {44469, {255, 0, 0}}, {44724, {255, 0, 0}},
                 {44800, {0, 255, 0}}, {45055, {0, 0, 255}}, {45999, {0, 0, 255}},
                 {46000, {0, 0, 0}}};
    for (const Case& c : cases) {
        frameAt(c.ms);
        frameAt(c.ms);
        // The glow of a pure colour adds only to that colour, which is full.
        EXPECT_TRUE(near(pixel(384, 278), c.centre, 0)) << c.ms << " ms";
        EXPECT_TRUE(near(pixel(130, 152), c.centre, 0)) << c.ms << " ms";
    }
}

// "quenlat" at (320, 140) and "tamzel" at (320, 100), scale 2, in the
// 640 x 480 text frame: pixels 400..679 x 385..424 and 400..639 x 435..474.
TEST_F(SceneDirector, TheCreditsFadeInOneAfterTheOther) {
    frameAt(165000);
    frameAt(165000);
    // 1/3 of the first name and none of the second, then glowed.
    int third = pixel(500, 405).r;
    EXPECT_GT(third, 85);
    EXPECT_LT(third, 130);
    EXPECT_TRUE(near(pixel(500, 455), {0, 0, 0}, 0));

    frameAt(167000);
    EXPECT_TRUE(near(pixel(500, 405), {255, 255, 255}, 0));
    EXPECT_TRUE(near(pixel(420, 395), {255, 255, 255}, 0));
    EXPECT_TRUE(near(pixel(660, 415), {255, 255, 255}, 0));
    // The second name at a third: 85, plus two layers of the glow of its
    // square (85^2 / 255 = 28) blurred with taps of 0.8 / 3.
    EXPECT_NEAR(pixel(500, 455).r, 85 + 2 * 18, 4);
    EXPECT_EQ(pixel(500, 455).r, pixel(500, 455).b);
    // Left of the names the glow has faded out.
    EXPECT_TRUE(near(pixel(380, 405), {0, 0, 0}, 0));
}

// A frame after silence draws the logo at full strength although the hum is
// loud at its own time; the next frame at that time dims it.
TEST_F(SceneDirector, EachFrameUsesThePreviousSpectrumAndCopiesTheNext) {
    frameAt(10);
    for (int band = 0; band < spectrumBandCount; ++band)
        ASSERT_EQ(musicClock().spectrumBands[band], 0.0f) << "band " << band;
    frameAt(52000);
    EXPECT_TRUE(near(pixel(384, 300), {255, 0, 0})) << "drawn with the silent frame's band";
    float band0 = musicClock().spectrumBands[0];
    EXPECT_GT(band0, 0.03f) << "copied at the end of the frame";
    frameAt(52000);
    EXPECT_TRUE(near(pixel(384, 300), {static_cast<int>(std::lround(255 * (1 - band0))), 0, 0}));
}

// The orbit camera stands still until the show passes the first orbit cue;
// from the frame that passes it, its angle is three times that frame's time in
// milliseconds, and it stays there until the next cue.
TEST_F(SceneDirector, TheOrbitCameraJumpsAtItsCue) {
    rewindCueTracks();
    int32_t firstCue = static_cast<int32_t>(std::ceil(orbitCueTimes[0] * 1000));
    int32_t secondCue = static_cast<int32_t>(std::ceil(orbitCueTimes[1] * 1000));
    frameAt(firstCue - 100);
    EXPECT_EQ(orbitCameraAngle(), 0.0f) << "before the first cue";
    int32_t passing = firstCue + 50;
    frameAt(passing);
    EXPECT_NEAR(orbitCameraAngle(), passing * 3.0, 0.1);
    frameAt((passing + secondCue) / 2);
    EXPECT_NEAR(orbitCameraAngle(), passing * 3.0, 0.1) << "between the cues";
    frameAt(secondCue + 10);
    EXPECT_NEAR(orbitCameraAngle(), (secondCue + 10) * 3.0, 0.1) << "at the second cue";
}

TEST_F(SceneDirector, TheShowGoesOnAt170999Ms) {
    EXPECT_TRUE(frameAt(170999));
    EXPECT_FLOAT_EQ(musicClock().demoTime, 170.999f);
}

// The frame past 171 s is drawn but reported as the end, so it is never shown.
TEST_F(SceneDirector, TheShowEndsInTheFirstFramePast171Seconds) {
    EXPECT_FALSE(frameAt(171000));
    EXPECT_TRUE(frameAt(170000));
    EXPECT_FALSE(frameAt(175000));
}
