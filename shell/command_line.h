// The program's command line: how to show the show (a window of a size,
// either kind of full screen, which display, how the frame is scaled) and
// how to play it (data, start, loop, sound). No option at all asks with the
// start-up dialog, as the show always has; any display option answers it.
//
// The options are one table, from which both --help and the manual page are
// written, so the two cannot drift.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "effects/frame_size.h"
#include "platform/window.h"
#include "shell/frame_presenter.h"

struct ShowOptions {
    bool askWithDialog = true; // no display option was given
    WindowMode mode = WindowMode::window;
    FrameSize windowSize = showFrameSize;
    int32_t display = 0;
    bool displayGiven = false;
    Presentation presentation = defaultPresentation;
    bool nativeRender = false; // the frame drawn at the presented size, not 800x600
    std::string dataDir;       // empty: look for data/ as the show always has
    int32_t startMs = 0;       // the music sought there before the first frame
    bool loop = false;         // from the start again after the end
    bool mute = false;         // the silent clock, no sound device
    bool paused = false;       // held on the first frame until Space
    VideoDriver videoDriver = VideoDriver::automatic;
};

enum class CommandLineOutcome : uint8_t {
    run,        // options filled in
    help,       // --help: the usage on standard output, exit 0
    version,    // --version: exit 0
    usageError, // problem says which option and what was wrong; exit 64
};

// The exit code of a command line that cannot be used (EX_USAGE).
inline constexpr int usageExitCode = 64;

CommandLineOutcome parseCommandLine(int argc, char** argv, ShowOptions& options,
                                    std::string& problem);

// The one line naming the option and the problem, then where to find help.
void printUsageError(std::FILE* out, const std::string& problem);
void printUsage(std::FILE* out);
void printVersion(std::FILE* out);

// One option as --help and the manual page describe it.
struct OptionDoc {
    const char* name;     // without the dashes
    const char* argument; // null when it takes none; in brackets when optional
    const char* text;
};
extern const OptionDoc showOptionDocs[];
extern const int showOptionDocCount;
// "--name VALUE", "--name[=VALUE]" or "--name".
std::string optionSynopsis(const OptionDoc& doc);

// A key, or an exit status, and what it means, as --help and the manual
// page give it.
struct TermDoc {
    const char* term;
    const char* text;
};
extern const TermDoc showKeyDocs[];
extern const int showKeyDocCount;
extern const TermDoc showExitDocs[];
extern const int showExitDocCount;

// One entry of a help list: the term in a column of its own, the text
// wrapped beside it; ends in a newline.
std::string helpEntry(const std::string& term, const std::string& text);

// The version, written once in the build.
const char* showVersion();
