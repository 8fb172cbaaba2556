// The command line, read with getopt_long: every value checked as it comes,
// the first problem reported with the option's name.
#include "shell/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "timeline/show_schedule.h"

#ifndef VANTREL_VERSION
// Without a version from the build, printVersion writes "vantrel unknown".
#define VANTREL_VERSION "unknown"
#endif

const char* showVersion() {
    return VANTREL_VERSION;
}

// The help lists options in this order. An argument that starts with '[' is optional and is joined
// to the name without a space.
const OptionDoc showOptionDocs[] = {
    {"window", "[=WxH]",
     "play in a window whose drawing area is W x H (default 800x600); it can be resized "
     "and maximised, the picture scaled to fit"},
    {"fullscreen", nullptr,
     "switch the display to 800x600 at 32 bits and play over all of it, as the dialog's "
     "FullScreen does (a window, after a warning, where the display refuses; on Wayland, "
     "where no program switches the mode, as --fullscreen-desktop)"},
    {"fullscreen-desktop", nullptr,
     "play over the whole display at its own size and mode, the picture scaled to fit: "
     "nothing is switched"},
    {"display", "N", "the display to play on, 0 the primary"},
    {"scale", "fit|integer",
     "fit: as large as the window allows (default); integer: the largest whole multiple "
     "of 800x600 that fits"},
    {"filter", "linear|nearest|sharp",
     "how the picture is scaled: linear (default, smooth), nearest (blocky), sharp "
     "(nearest up to the largest whole multiple, then linear)"},
    {"render", "native|800x600",
     "native: draw the show at the size it is shown (the 4:3 area of the window or the "
     "display), sharp at any size if the machine keeps up; 800x600 (default): draw the "
     "show's own frame and scale it"},
    {"data-dir", "DIR", "play the data set in DIR (the folder data/, or the one that holds it)"},
    {"start", "SECONDS", "start the show that far in, from 0 up to its end at 171"},
    {"paused", nullptr, "hold the first frame, the music not yet playing, until Space"},
    {"loop", nullptr, "start again from the beginning after the end, for ever"},
    {"mute", nullptr, "play without sound, on the silent clock"},
    {"video-driver", "wayland|x11",
     "the window system to play on (default: Wayland where WAYLAND_DISPLAY is set, X11 "
     "where it is not or where Wayland cannot start)"},
    {"help", nullptr, "show this help and leave"},
    {"version", nullptr, "show the version and leave"},
};
// Derived from the table, so adding an entry needs no other change here.
const int showOptionDocCount = static_cast<int>(std::size(showOptionDocs));

const TermDoc showKeyDocs[] = {
    {"Escape, F1", "end the show"},
    {"Left, Right", "move it half a second back or forward, in every frame while held"},
    {"Down, Up", "move it five seconds back or forward, in every frame while held"},
    {"F11, Alt+Enter", "switch between the window and full screen at the display's own size"},
    {"Space", "pause and resume"},
};
const int showKeyDocCount = static_cast<int>(std::size(showKeyDocs));

const TermDoc showExitDocs[] = {
    {"0", "the show ended, or was ended, or Exit was chosen in the dialog"},
    {"1", "it cannot run: no window, no music"},
    {"64", "a command line it cannot use"},
    {"255", "no window system to open a window on (no display)"},
};
const int showExitDocCount = static_cast<int>(std::size(showExitDocs));

// The ids start at 256 so that none equals a character getopt_long can return, such as '?', ':' or
// a short option letter; unusable relies on this to tell a long option's id (at least optWindow)
// from a letter.
enum OptionId : int {
    optWindow = 256,
    optFullscreen,
    optDesktop,
    optDisplay,
    optScale,
    optFilter,
    optRender,
    optDataDir,
    optStart,
    optPaused,
    optLoop,
    optMute,
    optVideoDriver,
    optHelp,
    optVersion,
};

// Each val is the OptionId that getopt_long returns for the name. The all-null entry ends the
// table, as getopt_long needs.
static const struct option longOptions[] = {
    {"window", optional_argument, nullptr, optWindow},
    {"fullscreen", no_argument, nullptr, optFullscreen},
    {"fullscreen-desktop", no_argument, nullptr, optDesktop},
    {"display", required_argument, nullptr, optDisplay},
    {"scale", required_argument, nullptr, optScale},
    {"filter", required_argument, nullptr, optFilter},
    {"render", required_argument, nullptr, optRender},
    {"data-dir", required_argument, nullptr, optDataDir},
    {"start", required_argument, nullptr, optStart},
    {"paused", no_argument, nullptr, optPaused},
    {"loop", no_argument, nullptr, optLoop},
    {"mute", no_argument, nullptr, optMute},
    {"video-driver", required_argument, nullptr, optVideoDriver},
    {"help", no_argument, nullptr, optHelp},
    {"version", no_argument, nullptr, optVersion},
    {nullptr, 0, nullptr, 0},
};

// Both sides of --window must fall within these bounds, inclusive.
static constexpr int32_t smallestWindowSide = 64;
static constexpr int32_t largestWindowSide = 16384;

void printUsageError(std::FILE* out, const std::string& problem) {
    std::fprintf(out, "vantrel: %s\nTry 'vantrel --help'.\n", problem.c_str());
}

void printVersion(std::FILE* out) {
    std::fprintf(out, "vantrel %s\n", showVersion());
}

// {"window", "[=WxH]"} gives "--window[=WxH]", {"display", "N"} gives "--display N", and an entry
// with no argument gives only "--help".
std::string optionSynopsis(const OptionDoc& doc) {
    std::string name = std::string("--") + doc.name;
    if (doc.argument == nullptr)
        return name;
    return name + (doc.argument[0] == '[' ? "" : " ") + doc.argument;
}

// The term is indented by two, and the text starts at column 26 and wraps so that no line passes
// column 79, leaving 53 characters for text.
std::string helpEntry(const std::string& term, const std::string& text) {
    constexpr size_t column = 26;
    constexpr size_t width = 79 - column;
    std::string entry = "  " + term;
    // A term of 24 characters or more pushes the text to the next line. For example,
    // "--video-driver wayland|x11" is 26 characters, so 28 >= 26 and the text starts below it.
    entry += term.size() + 2 >= column ? "\n" + std::string(column, ' ')
                                       : std::string(column - 2 - term.size(), ' ');
    std::string rest = text;
    while (rest.size() > width) {
        // The cut is the last space at or before index 53, so each wrapped line holds at most 53
        // characters, and the space itself is dropped.
        size_t cut = rest.rfind(' ', width);
        entry += rest.substr(0, cut) + "\n" + std::string(column, ' ');
        rest = rest.substr(cut + 1);
    }
    return entry + rest + "\n";
}

static void printTermDocs(std::FILE* out, const char* heading, const TermDoc* docs, int count) {
    std::fprintf(out, "\n%s\n", heading);
    for (int i = 0; i < count; ++i)
        std::fputs(helpEntry(docs[i].term, docs[i].text).c_str(), out);
}

// The intro goes first, then the options, then the keys and the exit codes, each under its own
// heading.
void printUsage(std::FILE* out) {
    std::fputs("Usage: vantrel [OPTION]...\n"
               "Plays the show: 171 seconds of pictures drawn in step with its music.\n"
               "Without options it asks how to show itself in a small dialog.\n\n",
               out);
    for (const OptionDoc& doc : showOptionDocs)
        std::fputs(helpEntry(optionSynopsis(doc), doc.text).c_str(), out);
    printTermDocs(out, "While it plays:", showKeyDocs, showKeyDocCount);
    printTermDocs(out, "Exit status:", showExitDocs, showExitDocCount);
}

// A whole number and nothing after it.
static bool parseWhole(const char* text, long& value) {
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && *end == '\0';
}

// isfinite is checked as well because strtod accepts "inf" and "nan" without setting errno.
static bool parseSeconds(const char* text, double& value) {
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

// "WxH", two whole numbers in range.
static bool parseWindowSize(const char* text, FrameSize& size, std::string& problem) {
    std::string value = text;
    size_t x = value.find('x');
    long width = 0;
    long height = 0;
    if (x == std::string::npos || !parseWhole(value.substr(0, x).c_str(), width) ||
        !parseWhole(value.substr(x + 1).c_str(), height) || value[0] == '-' || value[0] == '+') {
        problem = "--window wants WIDTHxHEIGHT, such as 1024x768, not '" + value + "'";
        return false;
    }
    // Width and height are each checked on their own. For example, 32x600 fails because 32 < 64.
    if (width < smallestWindowSide || height < smallestWindowSide || width > largestWindowSide ||
        height > largestWindowSide) {
        problem = "--window " + value + ": each side must be from " +
                  std::to_string(smallestWindowSide) + " to " + std::to_string(largestWindowSide);
        return false;
    }
    size = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
    return true;
}

// The match is exact and case-sensitive, and the index found is the choice. takeOption casts it to
// ScaleFit or ScaleFilter, so the order of names must follow those enums. For three names the
// problem reads "--filter wants linear, nearest or sharp, not 'x'".
static bool parseChoice(const char* option, const char* text, const char* const* names, int count,
                        int& choice, std::string& problem) {
    for (int i = 0; i < count; ++i) {
        if (std::string(text) == names[i]) {
            choice = i;
            return true;
        }
    }
    problem = std::string(option) + " wants ";
    for (int i = 0; i < count; ++i)
        problem += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + names[i];
    problem += ", not '" + std::string(text) + "'";
    return false;
}

// The accepted range is 0 <= seconds < showEndSeconds, so the end itself is refused. "12.3456"
// gives 12345.6 ms, and lround makes it 12346.
static bool parseStart(const char* text, int32_t& startMs, std::string& problem) {
    double seconds = 0;
    if (!parseSeconds(text, seconds)) {
        problem = "--start wants a number of seconds, not '" + std::string(text) + "'";
        return false;
    }
    if (seconds < 0 || !(seconds < showEndSeconds)) {
        problem = "--start " + std::string(text) + ": the show runs from 0 to " +
                  std::to_string(static_cast<int>(showEndSeconds)) + " seconds";
        return false;
    }
    startMs = static_cast<int32_t>(std::lround(seconds * 1000));
    return true;
}

// The number must be whole and between 0 and 255. A leading '+' passes, as strtol allows it.
static bool parseDisplay(const char* text, int32_t& display, std::string& problem) {
    long value = 0;
    if (!parseWhole(text, value) || value < 0 || value > 255) {
        problem =
            "--display wants a display number (0 the primary), not '" + std::string(text) + "'";
        return false;
    }
    display = static_cast<int32_t>(value);
    return true;
}

// Returns false with problem set when the value is unusable. Each mode option overwrites mode, so
// the last one given wins. --window with no value keeps the default windowSize from ShowOptions{}.
static bool takeOption(int id, const char* value, ShowOptions& options, std::string& problem) {
    static const char* const scaleNames[] = {"fit", "integer"};
    static const char* const filterNames[] = {"linear", "nearest", "sharp"};
    static const char* const driverNames[] = {"wayland", "x11"};
    // This array is parallel to driverNames: the index parseChoice returns selects the driver.
    static const VideoDriver drivers[] = {VideoDriver::wayland, VideoDriver::x11};
    // Index 0, "800x600", leaves nativeRender false; index 1, "native", sets it.
    static const char* const renderNames[] = {"800x600", "native"};
    int choice = 0;
    switch (id) {
    case optWindow:
        options.askWithDialog = false;
        options.mode = WindowMode::window;
        return value == nullptr || parseWindowSize(value, options.windowSize, problem);
    case optFullscreen:
        options.askWithDialog = false;
        options.mode = WindowMode::fullscreen;
        return true;
    case optDesktop:
        options.askWithDialog = false;
        options.mode = WindowMode::desktop;
        return true;
    case optDisplay:
        options.askWithDialog = false;
        options.displayGiven = true;
        return parseDisplay(value, options.display, problem);
    case optScale:
        if (!parseChoice("--scale", value, scaleNames, 2, choice, problem))
            return false;
        options.presentation.fit = static_cast<ScaleFit>(choice);
        return true;
    case optFilter:
        if (!parseChoice("--filter", value, filterNames, 3, choice, problem))
            return false;
        options.presentation.filter = static_cast<ScaleFilter>(choice);
        return true;
    case optRender:
        if (!parseChoice("--render", value, renderNames, 2, choice, problem))
            return false;
        options.nativeRender = choice == 1;
        return true;
    case optDataDir:
        // value is never null here because the option is required_argument. "--data-dir=" arrives
        // as an empty string and is refused.
        if (value[0] == '\0') {
            problem = "--data-dir wants a directory";
            return false;
        }
        options.dataDir = value;
        return true;
    case optStart:
        return parseStart(value, options.startMs, problem);
    case optPaused:
        options.paused = true;
        return true;
    case optLoop:
        options.loop = true;
        return true;
    case optMute:
        options.mute = true;
        return true;
    case optVideoDriver:
        if (!parseChoice("--video-driver", value, driverNames, 2, choice, problem))
            return false;
        options.videoDriver = drivers[choice];
        return true;
    default:
        return false;
    }
}

// Finds the name whose val is id, or "" when no entry has it.
static const char* longNameOf(int id) {
    for (const struct option& option : longOptions) {
        if (option.name != nullptr && option.val == id)
            return option.name;
    }
    return "";
}

// getopt_long's own complaint would be a second line in its words; ours is
// one. missing: the option's value is missing, else the word is unknown or
// carries a value its option does not take.
static std::string unusable(char** argv, int at, bool missing) {
    if (missing)
        return std::string("--") + longNameOf(optopt) + " wants a value";
    if (optopt >= optWindow)
        return std::string("--") + longNameOf(optopt) + " takes no value";
    if (optopt != 0)
        return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
    std::string word = argv[at - 1];
    return "unknown option '" + word.substr(0, word.find('=')) + "'";
}

CommandLineOutcome parseCommandLine(int argc, char** argv, ShowOptions& options,
                                    std::string& problem) {
    // Resetting the options and optind lets parsing run again in the same process. opterr = 0
    // silences getopt's own messages.
    options = ShowOptions{};
    optind = 1;
    opterr = 0;
    for (;;) {
        optopt = 0;
        // With ":" as the whole short-option string, no letter is known, and a missing value
        // returns ':' rather than '?'.
        int id = getopt_long(argc, argv, ":", longOptions, nullptr);
        if (id == -1)
            break;
        if (id == '?' || id == ':') {
            problem = unusable(argv, optind, id == ':');
            return CommandLineOutcome::usageError;
        }
        // Help and version end parsing at once, so words after them are never checked; a problem
        // found earlier has already returned usageError.
        if (id == optHelp)
            return CommandLineOutcome::help;
        if (id == optVersion)
            return CommandLineOutcome::version;
        if (!takeOption(id, optarg, options, problem))
            return CommandLineOutcome::usageError;
    }
    // getopt_long moves non-options behind the options, so any word left from optind on is a stray
    // argument, and the first one is named.
    if (optind < argc) {
        problem = "unexpected argument '" + std::string(argv[optind]) + "'";
        return CommandLineOutcome::usageError;
    }
    return CommandLineOutcome::run;
}
