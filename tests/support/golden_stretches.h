// The moments the golden frames are drawn at, shared by the tests that look
// at the show's frames there.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/capture_run.h"

// The golden frames are drawn at this many frames per second.
constexpr int goldenFramesPerSecond = 30;

// A stretch is captured from its start, every frame drawn, so the cue latches
// and the sprite drift are those a viewer who sought to the start would see.
struct Stretch {
    std::string name;
    double start;
    std::vector<double> at; // seconds, each naming its frame file
};

// Names the stretch in a test's output instead of its bytes.
void PrintTo(const Stretch& stretch, std::ostream* out);

// Stretches that together visit every scene.
extern const std::vector<Stretch> showStretches;

// For each boundary in the show's schedule, the frame one step before it and
// the first frame at or past it, from a second before it.
std::vector<Stretch> boundaryStretches();

// Every time of both kinds of stretch, in seconds, in order.
std::vector<double> goldenFrameTimes();
