// The capture tool's progress on standard error: a bar redrawn in place on a
// terminal, a plain line per tenth of the frames anywhere else.
#pragma once

void startProgress(long long totalFrames);
// After each frame: frames done of the total, frames per second, time left.
void showProgress(long long framesDone);
// Ends a bar drawn in place, so that a message can follow on a line of its own.
void breakProgressLine();
// Seconds since startProgress.
double progressSeconds();
