// The screen-space glow run after every scene: the frame is copied into
// rectangle textures, shrunk, raised in contrast, box-blurred and added back.
#pragma once

#include <GL/gl.h>

#include "effects/frame_view.h"
#include "effects/glow_settings.h"

extern GLuint glowFullTexture;
extern GLuint glowHalfTexture;

// Makes the textures for frames of this size; a frame of another size makes
// them again when it is glowed.
void createGlowTextures(FrameSize frame);
// Glows the frame the view describes, over the rows it keeps.
void drawFeedbackGlow(const FrameView& view, const GlowSettings& settings);

// The blur's reach follows the frame's size, as the show draws (the
// default); false leaves it at the texel counts of an 800 x 600 frame at
// every size, the mistake a test measures.
void glowReachFollowsFrame(bool follows);
