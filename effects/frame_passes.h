// Where a frame's time goes, pass by pass, for the benchmark: off unless it
// is asked for, and then every pass boundary waits for the GL to finish.
#pragma once

enum FramePass : int {
    passClear,    // the clock, the cue tracks and the clear
    passScene,    // the scene itself
    passGlow,     // its feedback glow
    passOverlays, // what lies over the glow, and the spectrum for the next frame
    framePassCount,
};

void enableFramePassTiming(bool enabled);
// Charges the GL work queued so far to the running pass and starts the next;
// passClear starts a new frame's tally.
void beginFramePass(FramePass pass);
void endFramePasses();
// Milliseconds per pass in the last frame timed.
const double* framePassMs();
