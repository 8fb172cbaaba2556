// The screen-space glow run after every scene: the frame is copied into
// rectangle textures, shrunk, raised in contrast, box-blurred and added back.
#pragma once

#include <GL/gl.h>

#include <cstdint>

extern GLuint glowFullTexture;
extern GLuint glowHalfTexture;

void createGlowTextures();
void drawFeedbackGlow(float blurRadius, float multiplyPasses, float glowLayers, float blurGain);

// The rows of the glow's result that the frame keeps, counted from the
// bottom of its 800 x 600 area: whatever the caller paints over the rest
// afterwards need not be glowed. The whole area until set; the glow works
// out which half-size rows feed the kept ones and leaves the others be.
void keepGlowRows(int32_t firstRow, int32_t rowCount);
