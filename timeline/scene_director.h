// The scene director: one call per frame decides everything drawn in it.
#pragma once

#include "effects/frame_size.h"

// Draws the frame for the music's position now, at the given size; false
// once the show is over (the first frame past its end), a frame that is not
// to be shown.
bool directFrame(FrameSize frame);

// The orbit camera's angle in the last frame: three times the orbit cue's latch.
float orbitCameraAngle();
