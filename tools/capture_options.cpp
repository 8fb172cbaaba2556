// The capture tool's options, with what each one does.
#include "tools/capture_options.h"

#include <iterator>

// The single settings object that the table below points into: an entry's third field is the place
// for its value and its fourth is the flag it sets. --end and --size fill only the fourth, and
// --fps, --start, --at, --render and --filter leave both null.
CaptureSettings captureSettings;

// The header's CaptureOption enum follows this order entry by entry, eleven of each. An entry
// added, removed or moved here must be matched there. The help texts become the --help lines in
// this order.
const ToolOption captureOptions[] = {
    {"--data", true, &captureSettings.dataDir, &captureSettings.haveData, "DIR",
     "the folder that holds data/ (default: the working directory's data/, else the one beside "
     "the program, else the installed data set)"},
    {"--png", true, &captureSettings.pngDir, nullptr, "OUTDIR",
     "where the frames go, as OUTDIR/NNNNNN.png (the time in whole milliseconds)"},
    {"--fps", true, nullptr, nullptr, "N", "frames per second, default 60 (at most 1000)"},
    {"--start", true, nullptr, nullptr, "S",
     "start as if the show had been sought to S seconds, default 0"},
    {"--at", true, nullptr, nullptr, "T1,T2,...",
     "times in seconds; the first frame at or past each is written"},
    {"--video", true, &captureSettings.videoPath, &captureSettings.video, "FILE",
     "record every frame from --start to --end with the music: H.264 and AAC in MP4, or in "
     "Matroska when FILE ends in .mkv"},
    {"--end", true, nullptr, &captureSettings.haveEnd, "E",
     "where the recording ends, in seconds, default 171 (the show's end)"},
    {"--size", true, nullptr, &captureSettings.haveSize, "WxH",
     "the pictures written, default 800x600; the show is scaled to fit them, between black bars "
     "where the shape differs (e.g. 1920x1080)"},
    {"--render", true, nullptr, nullptr, "R",
     "800x600 (default): the show draws its own frame, then it is scaled to --size; native: it "
     "draws at the 4:3 area of --size (3840x2160: 2880x2160)"},
    {"--filter", true, nullptr, nullptr, "F",
     "how the 800x600 frame is scaled: linear (default), nearest, or sharp (nearest to the "
     "largest whole multiple, then linear)"},
    {"--gl-info", true, &captureSettings.glInfoPath, nullptr, "FILE",
     "write the GL renderer and version the frames are drawn with to FILE"},
};
// std::size counts the array at compile time, 11 here, so this follows the table as it grows.
const int captureOptionCount = static_cast<int>(std::size(captureOptions));

// Kept out of captureOptions, so it is neither counted in captureOptionCount nor given a
// CaptureOption. captureUsage lists it after the table. Its null argument makes its synopsis plain
// "--help".
const ToolOption captureHelpOption{"--help", false,   nullptr,
                                   nullptr,  nullptr, "show this help and leave"};

// Each string is one way to run the tool and becomes one usage line.
const char* const captureSynopses[] = {
    "vantrel-capture [--data DIR] [--fps N] [--start S] [--size WxH] [--render R] [--filter F] "
    "--at T1,T2,... --png OUTDIR",
    "vantrel-capture [--data DIR] [--fps N] [--start S] [--end E] [--size WxH] [--render R] "
    "[--filter F] --video FILE",
};
const int captureSynopsisCount = static_cast<int>(std::size(captureSynopses));

const char* const captureNotes[] = {
    "--at and --png may go with --video: one run writes both.",
    "It needs an X display; where there is none, run it under xvfb-run -a.",
};
const int captureNoteCount = static_cast<int>(std::size(captureNotes));

const TermDoc captureExitDocs[] = {
    {"0", "every frame asked for was written"},
    {"1", "a failure: no data, no display, a file that cannot be written"},
    {"2", "a command line it cannot use"},
    {"130", "the recording was interrupted; nothing is left behind"},
};
const int captureExitDocCount = static_cast<int>(std::size(captureExitDocs));

// Both tests look at the same pointer. "--fps" with "N" gives "--fps N", while --help, with no
// argument, gives "--help" with no trailing space.
static std::string synopsisOf(const ToolOption& option) {
    return std::string(option.name) + (option.argument != nullptr ? " " : "") +
           (option.argument != nullptr ? option.argument : "");
}

std::string captureUsage() {
    std::string usage;
    for (int i = 0; i < captureSynopsisCount; ++i)
        usage += std::string(i == 0 ? "usage: " : "       ") + captureSynopses[i] + "\n";
    usage += "\n";
    for (const ToolOption& option : captureOptions)
        usage += helpEntry(synopsisOf(option), option.help);
    // Appended after the table's entries, so --help always closes the option list.
    usage += helpEntry(synopsisOf(captureHelpOption), captureHelpOption.help);
    usage += "\n";
    for (const char* note : captureNotes)
        usage += std::string(note) + "\n";
    // The exit codes come last, each code with its meaning through the same helpEntry as the
    // options.
    usage += "\nExit status:\n";
    for (const TermDoc& doc : captureExitDocs)
        usage += helpEntry(doc.term, doc.text);
    return usage;
}
