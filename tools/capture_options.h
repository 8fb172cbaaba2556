// The capture tool's command line: what it was asked to do, and the one
// table of its options from which both its --help and its manual page are
// written, so that the two cannot drift.
#pragma once

#include <string>
#include <vector>

#include "effects/frame_size.h"
#include "shell/command_line.h"
#include "timeline/show_schedule.h"
#include "tools/kit/tool_options.h"

// The recording's default end, where the show ends.
inline constexpr long long showEndMs = static_cast<long long>(showEndSeconds * 1000);

struct CaptureSettings {
    std::string dataDir; // the folder that holds data/
    bool haveData = false;
    std::string pngDir;
    double fps = 60;
    long long startMs = 0;
    std::vector<long long> atMs;
    std::string videoPath;
    bool video = false;
    long long endMs = showEndMs;
    bool haveEnd = false;
    FrameSize size = showFrameSize;
    bool haveSize = false;
    bool native = false; // drawn at the 4:3 area of --size, not scaled from 800x600
    ScaleFilter filter = ScaleFilter::linear;
    std::string glInfoPath;
};
extern CaptureSettings captureSettings;

// In the order of captureOptions.
enum class CaptureOption { data, png, fps, start, at, video, end, size, render, filter, glInfo };
extern const ToolOption captureOptions[];
extern const int captureOptionCount;
// --help, which the kit answers for every tool.
extern const ToolOption captureHelpOption;

// The two ways to run it, one a line, after "usage: ".
extern const char* const captureSynopses[];
extern const int captureSynopsisCount;
// What the options do together, one sentence each.
extern const char* const captureNotes[];
extern const int captureNoteCount;
extern const TermDoc captureExitDocs[];
extern const int captureExitDocCount;

// The whole --help text.
std::string captureUsage();
