// vantrel-manual-pages: writes the manual pages vantrel.6 and
// vantrel-capture.6 in troff from the very tables that the programs' --help
// is written from (options, keys, exit status) and from the data set's own
// list of files, so that a page and --help cannot tell different stories.
//
//   vantrel-manual-pages OUTDIR
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>

#include "media/data_files.h"
#include "shell/command_line.h"
#include "shell/data_folder.h"
#include "tools/capture_options.h"
#include "tools/kit/tool_options.h"

#ifndef VANTREL_RELEASE_DATE
// Without a date given at build, the page header shows "unknown" in its date field.
#define VANTREL_RELEASE_DATE "unknown"
#endif

// Ends in a newline, as ToolDesc asks of a usage text.
static const char usageText[] = "usage: vantrel-manual-pages OUTDIR\n"
                                "Writes vantrel.6 and vantrel-capture.6 into OUTDIR.\n";

// Text as troff shows it literally: backslashes and dashes escaped, and a
// line that would start with a control character guarded.
static std::string roff(const std::string& text) {
    // "-x a\b" becomes "\-x a\eb": "\e" prints a backslash and "\-" a minus sign, where a plain
    // "-" may print as a hyphen.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // A line starting with "." or "'" is read as a request. "\&" prints nothing but moves the text
    // off that first column.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out = "\\&" + out;
    return out;
}

// The text is escaped inside the font change, and "\fR" returns to roman after it.
static std::string bold(const std::string& text) {
    return "\\fB" + roff(text) + "\\fR";
}

static std::string italic(const std::string& text) {
    return "\\fI" + roff(text) + "\\fR";
}

// "--name", then its value: "[=WxH]" attached, "DIR" after a space.
static std::string optionTag(const std::string& name, const char* argument) {
    // An option without a value, such as a flag, is only its bold name.
    if (argument == nullptr)
        return bold(name);
    std::string value = argument;
    // An optional value written "[=WxH]": substr(2, 6 - 3) takes "WxH", and the brackets and "="
    // stay upright around the italic value.
    if (value.rfind("[=", 0) == 0)
        return bold(name) + "[=" + italic(value.substr(2, value.size() - 3)) + "]";
    return bold(name) + " " + italic(value);
}

static void item(std::string& page, const std::string& tag, const std::string& text) {
    // The tag goes in as it stands, so callers pass it already formatted through bold or italic.
    // Only the body goes through roff.
    page += ".TP\n" + tag + "\n" + roff(text) + "\n";
}

static void section(std::string& page, const char* name) {
    page += std::string(".SH ") + name + "\n";
}

static void paragraph(std::string& page, const std::string& text) {
    page += ".PP\n" + roff(text) + "\n";
}

static void heading(std::string& page, const char* title, const char* name,
                    const char* description) {
    // ".\"" starts a troff comment line, which is not shown on the page.
    page += ".\\\" Written by vantrel-manual-pages from the programs' own tables.\n";
    // The title goes in without roff, so a title with a dash must arrive escaped, as
    // "VANTREL\\-CAPTURE" does.
    page += std::string(".TH ") + title + " 6 \"" + VANTREL_RELEASE_DATE + "\" \"vantrel " +
            showVersion() + "\" \"Games Manual\"\n";
    section(page, "NAME");
    // "name \- description" is the NAME line form that whatis and apropos read.
    page += roff(name) + " \\- " + roff(description) + "\n";
}

// A synopsis line: the program and the option names bold, the values
// italic, the brackets as they are.
static void synopsisLine(std::string& page, const std::string& line) {
    // Each space-separated word is split into leading "[", a core, and whatever follows from the
    // first "]". "[OPTION]..." gives "[", italic "OPTION" and "]...", while "vantrel" and
    // "--video" come out bold.
    std::string out;
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos)
            end = line.size();
        std::string word = line.substr(at, end - at);
        size_t open = word.find_first_not_of('[');
        // For a word without "]", find returns npos, which min brings down to the word's end, so
        // the whole rest is the core.
        size_t close = std::min(word.find(']', open), word.size());
        std::string core = word.substr(open, close - open);
        bool named = core.rfind("--", 0) == 0 || core.rfind("vantrel", 0) == 0;
        out += word.substr(0, open) + (named ? bold(core) : italic(core)) + word.substr(close);
        // A space goes between words but not after the last one.
        out += end < line.size() ? " " : "";
        at = end + 1;
    }
    // ".br" breaks the line, so each synopsis line stands on its own.
    page += out + "\n.br\n";
}

// Where the data set is looked for (given: how the command line names it)
// and what is read from it.
static void filesSection(std::string& page, const std::string& given) {
    section(page, "FILES");
    paragraph(
        page,
        "Everything read lies in a folder named data/: " + given +
            "; without it, data/ in the working directory, else data/ beside the "
            "program, else the data set an installed copy keeps in " +
            installedDataFolderFromProgram() +
            "/data from the program's own folder (/usr/share/vantrel/data for "
            "a copy in /usr/bin or /usr/games). A file that is missing or damaged is reported on "
            "standard error and its picture or mesh stays empty; without its music "
            "the show does not run.");
    // The file names come from the data set's own list, so the page names the same paths that are
    // read.
    item(page, italic(musicFile), "the music (MP3), whose play position is the show's clock");
    item(page, italic(clipFile), "the video clip (AVI) on the screen in the middle of the show");
    item(page, italic(spikeMeshFile), "the first mesh (Wavefront OBJ)");
    item(page, italic(orbitMeshFile), "the second mesh (Wavefront OBJ)");
    // Tags past the first of one item each stand on a line of their own.
    std::string pictures;
    // All the pictures share one description. The first tag needs no ".TQ", because item's ".TP"
    // starts the entry.
    for (const TextureFile& file : textureFiles)
        pictures += (pictures.empty() ? "" : "\n.TQ\n") + italic(file.path);
    item(page, pictures, "the pictures (PNG): sprites, backgrounds, title cards and the logo");
    item(page, italic(fontFile), "the font sheet (PNG)");
}

// Each term is set bold, with its text as the item's body.
static void termSection(std::string& page, const char* name, const TermDoc* docs, int count) {
    section(page, name);
    for (int i = 0; i < count; ++i)
        item(page, bold(docs[i].term), docs[i].text);
}

static std::string showPage() {
    std::string page;
    heading(page, "VANTREL", "vantrel", "a self-running audiovisual show");
    section(page, "SYNOPSIS");
    synopsisLine(page, "vantrel [OPTION]...");
    section(page, "DESCRIPTION");
    paragraph(page, "Vantrel plays a show of 171 seconds: animated OpenGL scenes drawn in step "
                    "with one piece of music, whose play position is the show's only clock. A "
                    "sprite field over a picture, three title cards, two sphere-mapped meshes, a "
                    "video screen, spectrum bars, a scrolling greeting and the credits, all "
                    "passing through a glow, with black fades, a flash and letterbox bars. It "
                    "ends by itself after 171 seconds.");
    paragraph(page, "Without options it asks in a small dialog whether to play full screen "
                    "(the display switched to 800x600 at 32 bits and back at the end) or in a "
                    "window. Any option that says how to show it answers the dialog. Without "
                    "a sound device it plays on a silent clock.");
    section(page, "OPTIONS");
    // The show's table names its options without dashes, so "--" is put in front here.
    for (int i = 0; i < showOptionDocCount; ++i)
        item(page,
             optionTag(std::string("--") + showOptionDocs[i].name, showOptionDocs[i].argument),
             showOptionDocs[i].text);
    termSection(page, "KEYS", showKeyDocs, showKeyDocCount);
    filesSection(page, "with --data-dir DIR, DIR/data, or DIR itself where it is named data");
    termSection(page, "EXIT STATUS", showExitDocs, showExitDocCount);
    section(page, "SEE ALSO");
    // ".BR" sets its first argument bold and the next roman with no space between, giving
    // "vantrel-capture(6)".
    page += ".BR vantrel\\-capture (6)\n";
    return page;
}

static std::string capturePage() {
    std::string page;
    // The title arrives already escaped, since heading puts it in unchanged.
    heading(page, "VANTREL\\-CAPTURE", "vantrel-capture",
            "record the Vantrel show as pictures or as a video file");
    section(page, "SYNOPSIS");
    for (int i = 0; i < captureSynopsisCount; ++i)
        synopsisLine(page, captureSynopses[i]);
    section(page, "DESCRIPTION");
    paragraph(page, "vantrel-capture plays the show off screen at a fixed frame rate, on a "
                    "clock it sets itself, with no window shown and nothing heard. Frame i is "
                    "drawn at start + i x 1000 / N milliseconds and every frame is drawn, so "
                    "the frames are those a viewer at N frames per second sees, however slow "
                    "the machine. It writes the frames at the times asked for as 800x600 PNG "
                    "pictures, or records every frame with the music as a video file, or both "
                    "in one run. A recording appears under its name only once it is complete.");
    for (int i = 0; i < captureNoteCount; ++i)
        paragraph(page, captureNotes[i]);
    section(page, "OPTIONS");
    // These names are used as they stand, dashes included.
    for (int i = 0; i < captureOptionCount; ++i)
        item(page, optionTag(captureOptions[i].name, captureOptions[i].argument),
             captureOptions[i].help);
    // --help is not in the options table, so it is added after the table, without a value.
    item(page, optionTag(captureHelpOption.name, nullptr), captureHelpOption.help);
    filesSection(page, "with --data DIR, DIR/data");
    termSection(page, "EXIT STATUS", captureExitDocs, captureExitDocCount);
    section(page, "EXAMPLES");
    paragraph(page, "The whole show with its music, at 60 frames per second:");
    // ".IP" sets the command apart as an indented paragraph, and bold escapes its dashes.
    page += ".IP\n" + bold("xvfb-run -a vantrel-capture --video vantrel.mp4") + "\n";
    paragraph(page, "Two frames as pictures:");
    page += ".IP\n" + bold("vantrel-capture --at 44.6,60 --png frames") + "\n";
    section(page, "SEE ALSO");
    page += ".BR vantrel (6)\n";
    return page;
}

static void writePage(const std::string& path, const std::string& page) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        fail("cannot write " + path + ": " + std::strerror(errno));
    bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
    // Buffered output may fail only at fclose, so a short fwrite and a failed close both count as
    // a failed write. The file is closed either way before fail exits.
    if (std::fclose(file) != 0 || !written)
        fail("cannot write " + path);
}

int main(int argc, char** argv) {
    setupTool({"vantrel-manual-pages", usageText});
    // At most one operand is allowed: a second is a usage error inside readOperands, and none is a
    // usage error just below.
    std::vector<std::string> given = readOperands(argc, argv, 1);
    if (given.empty())
        usageError("the output folder is missing");
    // The pages are written in turn, so if the second one fails, the first stays written and the
    // exit status is 1.
    writePage(given[0] + "/vantrel.6", showPage());
    writePage(given[0] + "/vantrel-capture.6", capturePage());
    return 0;
}
