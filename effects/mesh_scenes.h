// The two mesh scenes: the spike mesh pushed by the music, and the second mesh
// under a camera that circles it upside down; both sphere-mapped.
#pragma once

#include "effects/frame_view.h"

void drawSpikeScene(const FrameView& view);
void drawOrbitScene(const FrameView& view, float cameraAngle);
