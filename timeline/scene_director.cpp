// The scene director: once per frame it reads the music position into
// demoTime, steps the three cue tracks, clears the frame, draws the one scene
// whose time window holds demoTime followed by that scene's glow, lays the
// blackouts, the negative flash and the letterbox bars over it, copies the
// spectrum for the next frame and reports the show over in the first frame
// past its end.
//
// When things happen is the schedule's (timeline/show_schedule.h); what each
// scene draws is here. Every effect is handed the frame's view: its time, the
// previous frame's spectrum and its size.
#include "timeline/scene_director.h"

#include <GL/gl.h>

#include <iterator>

#include "effects/bitmap_text.h"
#include "effects/feedback_glow.h"
#include "effects/frame_passes.h"
#include "effects/mesh_scenes.h"
#include "effects/overlays.h"
#include "effects/ramps.h"
#include "effects/spectrum_bars.h"
#include "effects/sprite_fields.h"
#include "effects/video_screen.h"
#include "media/data_files.h"
#include "media/music.h"
#include "timeline/cue_tracks.h"
#include "timeline/show_schedule.h"

static float cameraAngle;

float orbitCameraAngle() {
    return cameraAngle;
}

static void drawSceneGlow(const FrameView& view, const SceneGlow& glow) {
    GlowSettings settings = glow.settings;
    if (glow.gainBand != noBand)
        settings.blurGain += view.spectrumBands[glow.gainBand];
    drawFeedbackGlow(view, settings);
}

// The picture rises out of black before it is glowed; the logo mask then
// darkens it at full strength while the red logo added over it fades in with
// the picture and dims when the lowest band is strong.
static void drawSpikeSceneWithLogo(const FrameView& view, const SceneGlow& glow) {
    float rise = rampBetween(spikeRise.start, spikeRise.end, view.demoTime);
    drawSpikeScene(view);
    drawFadeFromBlack(rise);
    drawSceneGlow(view, glow);
    // The glow leaves white colour channels, so the mask's texels multiply as they are.
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    drawOverlayPicture(512, 512, 128, 80, logoMaskSlot);
    glDisable(GL_BLEND);
    glColor4f(1, 0, 0, rise * (1 - view.spectrumBands[0]));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawOverlayPicture(512, 512, 128, 80, logoSlot);
    glDisable(GL_BLEND);
}

// The names fade in one after the other on the black background.
static void drawCredits(const FrameView& view) {
    for (const CreditLine& line : creditLines) {
        glColor4f(1, 1, 1, rampBetween(line.fade.start, line.fade.end, view.demoTime));
        printText(line.x, line.y, line.name, 0, 2.0f);
    }
}

static void drawScheduledScene(const FrameView& view, const ScheduledScene& scheduled) {
    switch (scheduled.scene) {
    case SceneId::openingField:
        drawOpeningField(view, cueTracks().opening.latchedMs);
        break;
    case SceneId::titleCards:
        drawTitleCards(view, titleCards, std::size(titleCards));
        break;
    case SceneId::spikeScene:
        drawSpikeSceneWithLogo(view, scheduled.glow);
        return;
    case SceneId::videoScreen:
        drawVideoScreen(view, clipStartSeconds);
        break;
    case SceneId::orbitScene:
        drawOrbitScene(view, cameraAngle);
        drawSceneGlow(view, scheduled.glow);
        drawSpectrumBars(view);
        return;
    case SceneId::greetingField:
        drawGreetingField(view, cueTracks().greeting.latchedMs);
        break;
    case SceneId::credits:
        drawCredits(view);
        break;
    }
    drawSceneGlow(view, scheduled.glow);
}

// The first scene in the schedule whose window holds the frame's time.
static void drawScene(const FrameView& view) {
    for (const ScheduledScene& scheduled : showSchedule) {
        if (within(view, scheduled.start, scheduled.end)) {
            drawScheduledScene(view, scheduled);
            return;
        }
    }
}

static void drawOverlays(const FrameView& view) {
    for (const TimeSpan& blackout : blackouts)
        drawBlackout(view, blackout.start, blackout.end);
    if (within(view, negativeFlash.start, negativeFlash.end))
        drawInvertFlash(1 - rampBetween(negativeFlash.start, negativeFlash.end, view.demoTime));
    drawLetterbox();
}

bool directFrame(FrameSize frame) {
    beginFramePass(passClear);
    updateDemoTime();
    advanceCueTracks(musicClock().demoTime);
    cameraAngle = cueTracks().orbit.latchedMs * 3;

    // Cleared with whatever clear colour the previous frame left: white after
    // start-up and after the greeting field, black otherwise.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);

    FrameView view = frameViewOf(musicClock(), frame);
    // The letterbox bars end every frame, so the glow leaves the rows under them be.
    int32_t bar = letterboxRows(frame);
    view.glowRows = {bar, frame.height - 2 * bar};
    beginFramePass(passScene);
    drawScene(view);
    drawOverlays(view);

    updateSpectrumBands();
    endFramePasses();

    // This frame is never swapped to the screen.
    return !showIsOver(view.demoTime);
}
