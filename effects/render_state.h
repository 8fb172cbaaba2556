// The global OpenGL state the effects take for granted, set once at start-up,
// with the font lists and the glow textures.
#pragma once

#include "effects/frame_size.h"

// The glow's textures are made for frames of this size.
void setupRenderState(FrameSize frame);
// The next frame is cleared white, as the very first one is.
void clearNextFrameWhite();
