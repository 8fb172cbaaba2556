// The video scene: the clip frame that belongs to demoTime on one quad.
#pragma once

#include <cstdint>

#include "effects/frame_view.h"

// Draws the frame of a clip whose frame 0 belongs to the show time start.
void drawVideoScreen(const FrameView& view, float start);

// The clip frame shown at time t for a clip whose frame 0 belongs to start.
int32_t videoFrameAt(float start, float t);
