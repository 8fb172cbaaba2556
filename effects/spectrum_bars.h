// The music's spectrum as 32 translucent red bars mirrored about one line.
#pragma once

#include "effects/frame_view.h"

void drawSpectrumBars(const FrameView& view);
