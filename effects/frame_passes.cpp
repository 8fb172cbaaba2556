// The pass tally behind the benchmark's split of the frame time. Untimed, a
// boundary costs one test; timed, it finishes the GL work first, so that the
// work lands in the pass that queued it rather than in the swap.
#include "effects/frame_passes.h"

#include <GL/gl.h>

#include <chrono>

static struct {
    bool enabled;
    int running; // -1 between frames
    std::chrono::steady_clock::time_point started;
    double ms[framePassCount];
} tally = {false, -1, {}, {}};

void enableFramePassTiming(bool enabled) {
    tally.enabled = enabled;
    tally.running = -1;
}

static void closeRunningPass() {
    glFinish();
    auto now = std::chrono::steady_clock::now();
    if (tally.running >= 0)
        tally.ms[tally.running] +=
            std::chrono::duration<double, std::milli>(now - tally.started).count();
    tally.started = now;
}

void beginFramePass(FramePass pass) {
    if (!tally.enabled)
        return;
    if (pass == passClear) {
        for (double& ms : tally.ms)
            ms = 0;
        tally.running = -1;
    }
    closeRunningPass();
    tally.running = pass;
}

void endFramePasses() {
    if (!tally.enabled)
        return;
    closeRunningPass();
    tally.running = -1;
}

const double* framePassMs() {
    return tally.ms;
}
