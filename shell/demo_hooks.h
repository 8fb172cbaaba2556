// The hooks through which the shell runs the show: initialise once after the
// window and its context exist, then draw once per frame.
#pragma once

#include "effects/frame_size.h"

// The initialisation sequence; false when the show cannot run (its music is
// missing or broken, already reported).
bool demoInit(FrameSize frame);
// The show from its start again, as it was after the initialisation: the
// music at 0, the cue tracks before their first cues, the sprite field as
// seeded and the first frame cleared white.
void demoRestart();
// One frame of that size, drawn and flushed; false once the show is over,
// and that frame is not to be shown.
bool demoDraw(FrameSize frame);
