// The scene director: once per frame it reads the music position into
// demoTime, steps the three cue tracks, clears the frame, draws the one scene
// whose time window holds demoTime followed by that scene's glow, lays the
// blackouts, the negative flash and the letterbox bars over it, copies the
// spectrum for the next frame and reports the show over in the first frame
// past 171 s.
//
// The whole show is the fixed table in drawScene. Every window is open at both
// ends and neighbours share a bound, so at most one scene is drawn per frame
// and a frame exactly on a bound shows none.
#include "timeline/scene_director.h"

#include <GL/gl.h>

#include "effects/bitmap_text.h"
#include "effects/feedback_glow.h"
#include "effects/frame_passes.h"
#include "effects/frame_size.h"
#include "effects/mesh_scenes.h"
#include "effects/overlays.h"
#include "effects/ramps.h"
#include "effects/spectrum_bars.h"
#include "effects/sprite_fields.h"
#include "effects/video_screen.h"
#include "media/data_files.h"
#include "media/music.h"
#include "timeline/cue_tracks.h"

static float cameraAngle;

float orbitCameraAngle() {
    return cameraAngle;
}

static bool within(float start, float end) {
    float t = musicClock().demoTime;
    return start < t && t < end;
}

// The picture rises out of black over 46-50 s before it is glowed; the logo
// mask then darkens it at full strength while the red logo added over it
// fades in with the picture and dims when the lowest band is strong.
static void drawSpikeSceneWithLogo() {
    float rise = rampBetween(46, 50, musicClock().demoTime);
    drawSpikeScene();
    drawFadeFromBlack(rise);
    drawFeedbackGlow(3, 0, 3, musicClock().spectrumBands[2] + 0.8f);
    // The glow leaves white colour channels, so the mask's texels multiply as they are.
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    drawOverlayPicture(512, 512, 128, 80, logoMaskSlot);
    glDisable(GL_BLEND);
    glColor4f(1, 0, 0, rise * (1 - musicClock().spectrumBands[0]));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawOverlayPicture(512, 512, 128, 80, logoSlot);
    glDisable(GL_BLEND);
}

// The two names fade in one after the other on the black background.
static void drawCredits() {
    glColor4f(1, 1, 1, rampBetween(164, 167, musicClock().demoTime));
    printText(320, 140, "quenlat", 0, 2.0f);
    glColor4f(1, 1, 1, rampBetween(166, 169, musicClock().demoTime));
    printText(320, 100, "tamzel", 0, 2.0f);
    drawFeedbackGlow(1, 1, 2, 0.8f);
}

static void drawScene() {
    if (within(0, 44)) {
        drawOpeningField(cueTracks().opening.latchedMs);
        drawFeedbackGlow(2, 1, 2, 1);
    } else if (within(44, 46)) {
        drawTitleCards();
        drawFeedbackGlow(1, 1, 1, 1);
    } else if (within(46, 57)) {
        drawSpikeSceneWithLogo();
    } else if (within(57, 94)) {
        drawVideoScreen(clipStartSeconds);
        drawFeedbackGlow(1, 1, 2, musicClock().spectrumBands[2] + 0.7f);
    } else if (within(94, 123)) {
        drawOrbitScene(cameraAngle);
        drawFeedbackGlow(2, 1, 2, musicClock().spectrumBands[2] + 1.0f);
        drawSpectrumBars();
    } else if (within(123, 163)) {
        drawGreetingField(cueTracks().greeting.latchedMs);
        drawFeedbackGlow(1, 1, 2, 0.8f);
    } else if (within(163, 182)) {
        drawCredits();
    }
}

bool directFrame() {
    beginFramePass(passClear);
    updateDemoTime();
    advanceCueTracks(musicClock().demoTime);
    cameraAngle = cueTracks().orbit.latchedMs * 3;

    // Cleared with whatever clear colour the previous frame left: white after
    // start-up and after the greeting field, black otherwise.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);

    // The letterbox bars end every frame, so the glow leaves the rows under them be.
    keepGlowRows(letterboxHeight, frameHeight - 2 * letterboxHeight);
    beginFramePass(passScene);
    drawScene();
    keepGlowRows(0, frameHeight);

    drawBlackout(121, 125);
    drawBlackout(162, 164);
    drawBlackout(169, 171);
    if (within(94, 96))
        drawInvertFlash(1 - rampBetween(94, 96, musicClock().demoTime));
    drawLetterbox();

    updateSpectrumBands();
    endFramePasses();

    // This frame is never swapped to the screen.
    return !(musicClock().demoTime > 171);
}
