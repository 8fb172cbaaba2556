// The demo initialisation sequence and the draw hook.
//
// Each step of the initialisation completes before the next begins, but for
// the track, read and decoded on a thread of its own meanwhile; the music
// starts last, just before the first frame, so the show's clock starts at the
// beginning of the track whatever the loading time.
#include "shell/demo_hooks.h"

#include <GL/gl.h>

#include "effects/render_state.h"
#include "effects/sprite_fields.h"
#include "media/music.h"
#include "media/obj_mesh.h"
#include "media/texture_set.h"
#include "media/video_stream.h"
#include "timeline/cue_tracks.h"
#include "timeline/scene_director.h"

bool demoInit(FrameSize frame) {
    beginPreparingMusic();
    loadMeshSet();
    seedSpriteField();
    initVideo();
    setupRenderState(frame);
    loadTextureSet();
    if (!startMusic())
        return false;
    enableSpectrum();
    return true;
}

void demoRestart() {
    restartMusic();
    rewindCueTracks();
    restoreSpriteField();
    clearNextFrameWhite();
}

bool demoDraw(FrameSize frame) {
    bool showGoesOn = directFrame(frame);
    glFlush();
    return showGoesOn;
}
