// The capture tool's recording: every frame drawn goes into a video file,
// with the stretch of the track's own sound that plays while it is shown.
#pragma once

#include <cstdint>
#include <string>

#include "effects/frame_size.h"

struct VideoPlan {
    std::string path;
    FrameSize size;                     // of the recorded pictures
    int rateNumerator, rateDenominator; // frames per second, as a fraction
    long long startMs;                  // the stream time of frame 0
};

// Each false after a line on standard error; then abandonVideo.
bool startVideo(const VideoPlan& plan);
// Frame number frame (one after another from 0): a picture of the plan's
// size as the GL reads it back, 4 bytes a pixel, blue first, bottom row first.
bool recordVideoFrame(long long frame, const uint8_t* bgra);
bool finishVideo();
// Removes what was written of a recording not finished.
void abandonVideo();
