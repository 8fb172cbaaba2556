// The scene director: one call per frame decides everything drawn in it.
#pragma once

// Draws the frame for the music's position now; false once the show is over
// (the first frame past 171 s), a frame that is not to be shown.
bool directFrame();

// The orbit camera's angle in the last frame: three times the orbit cue's latch.
float orbitCameraAngle();
