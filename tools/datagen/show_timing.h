// The show's timing as the music is written to it: one tempo for the whole
// track, and the clip's frames. The clip uses the music's grid so that its
// pulses fall on the beats; its clock (clipStartSeconds, clipFrameMs) is the
// show's, in media/data_files.h.
#pragma once

#include "timeline/show_schedule.h"

constexpr double beatsPerMinute = 160.0;
constexpr double beatSeconds = 60.0 / beatsPerMinute; // 0.375 s
constexpr double barSeconds = 4 * beatSeconds;        // 1.5 s

// The video scene's first downbeat, where its window opens: the music's bars
// there start from it, and so do the clip's pulses.
constexpr double videoGrooveStart = scheduledScene(SceneId::videoScreen).start;

// The clip's length and frame size.
constexpr int clipFrameCount = 680;
constexpr int clipWidth = 320, clipHeight = 240;
