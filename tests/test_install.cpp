// The show installed as a Linux program: `cmake --install` into a prefix of
// the test's own, the tree moved elsewhere and run from a folder with no
// data; its desktop entry and metadata through their validators and against
// the installed tree; its manual pages rendered beside --help; its window's
// class and icon; and the Debian package that cpack makes: its contents, its
// dependencies, lintian's verdict and the show run from the unpacked tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png_bind.h"
#include "shell/command_line.h"
#include "tests/support/capture_run.h"
#include "tests/support/e2e_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/x_display.h"
#include "tools/capture_options.h"

namespace fs = std::filesystem;

namespace {

const std::string appId = VANTREL_APP_ID;
const int iconSides[] = {48, 64, 128, 256, 512};

struct Command {
    int status = -1;
    std::string output; // standard output and standard error together
};

Command runCommand(const std::string& command) {
    Command result;
    FILE* pipe = popen(("{ " + command + "; } 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A path as one word of a shell command.
std::string shellWord(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every regular file under root, relative to it.
std::set<std::string> filesUnder(const fs::path& root) {
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), root).string());
    return files;
}

void install(const fs::path& prefix) {
    Command run = runCommand(std::string(VANTREL_CMAKE) + " --install " +
                             shellWord(VANTREL_BINARY_DIR) + " --prefix " + shellWord(prefix));
    ASSERT_EQ(run.status, 0) << run.output;
}

// The frames the capture tool writes at 48 s (the spike mesh and the logo)
// and at 60 s (the video screen), started from a folder with no data in it
// and given no --data: each program finds its data set by itself.
const char* const frameFiles[] = {"048000.png", "060000.png"};

std::vector<RgbPicture> framesOf(const std::string& program) {
    std::vector<RgbPicture> frames;
    EXPECT_TRUE(ensureXDisplay());
    ScratchDir nowhere("no-data");
    std::string out = nowhere.file("frames");
    Command run = runCommand("cd " + shellWord(nowhere.str()) + " && " + shellWord(program) +
                             " --start 47.9 --fps 10 --at 48,60 --png " + shellWord(out));
    EXPECT_EQ(run.status, 0) << program << "\n" << run.output;
    EXPECT_EQ(run.output.find("no data folder"), std::string::npos) << run.output;
    for (const char* name : frameFiles) {
        frames.push_back(readRgbPng(out + "/" + name));
        EXPECT_TRUE(frames.back().ok) << program << ": " << name;
    }
    return frames;
}

const std::vector<RgbPicture>& buildTreeFrames() {
    static const std::vector<RgbPicture> frames =
        framesOf(std::string(VANTREL_BINARY_DIR) + "/vantrel-capture");
    return frames;
}

void expectSameFrames(const std::vector<RgbPicture>& frames) {
    const std::vector<RgbPicture>& built = buildTreeFrames();
    ASSERT_EQ(frames.size(), built.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_TRUE(frames[i].ok && built[i].ok) << frameFiles[i];
        EXPECT_TRUE(frames[i].rgb == built[i].rgb) << frameFiles[i] << " differs from the build's";
    }
}

void expectAnswers(const fs::path& program) {
    Command version = runCommand(shellWord(program) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("vantrel ") + showVersion() + "\n");
    Command help = runCommand(shellWord(program) + " --help");
    EXPECT_EQ(help.status, 0);
    for (int i = 0; i < showOptionDocCount; ++i)
        EXPECT_NE(help.output.find(optionSynopsis(showOptionDocs[i])), std::string::npos)
            << help.output;
}

// "key=value" lines of a desktop entry, by group; values of a key repeated
// across groups (Exec) all kept in order.
std::vector<std::string> desktopValues(const std::string& entry, const std::string& key) {
    std::vector<std::string> values;
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + "=", 0) == 0)
            values.push_back(line.substr(key.size() + 1));
    return values;
}

// The texts of every <tag ...>text</tag> in the metadata.
std::vector<std::string> elementTexts(const std::string& xml, const std::string& tag) {
    std::vector<std::string> texts;
    std::regex element("<" + tag + "(\\s[^>]*)?>([^<]*)</" + tag + ">");
    for (std::sregex_iterator it(xml.begin(), xml.end(), element), end; it != end; ++it)
        texts.push_back((*it)[2].str());
    return texts;
}

struct Png {
    PngPixels pixels{};
    bool ok = false;
    Png(const Png&) = delete;
    Png& operator=(const Png&) = delete;
    explicit Png(const fs::path& path) {
        std::string bytes = fileText(path);
        ok = pngDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 4096, &pixels);
    }
    ~Png() {
        if (ok)
            pngFreePixels(&pixels);
    }
    uint8_t alphaAt(uint32_t x, uint32_t y) const {
        return pixels.alpha ? pixels.pixels[(static_cast<size_t>(y) * pixels.width + x) * 4 + 3]
                            : 255;
    }
};

fs::path iconPath(const fs::path& share, int side) {
    std::string size = std::to_string(side) + "x" + std::to_string(side);
    return share / "icons/hicolor" / size / "apps" / (appId + ".png");
}

// The packages a Depends field names, alternatives and all, without versions.
std::set<std::string> packagesNamed(const std::string& depends) {
    std::set<std::string> names;
    std::regex name("(^|[,|])\\s*([a-z0-9][a-z0-9.+-]+)");
    for (std::sregex_iterator it(depends.begin(), depends.end(), name), end; it != end; ++it)
        names.insert((*it)[2].str());
    return names;
}

// The package that installed a library, as dpkg knows it: where the merged
// /usr makes two paths of one, dpkg may know either.
std::string packageOwning(const std::string& path) {
    for (const std::string& known : {path, "/usr" + path}) {
        Command owner = runCommand("dpkg -S " + shellWord(known));
        if (owner.status == 0)
            return owner.output.substr(0, owner.output.find(':'));
    }
    return "(none for " + path + ")";
}

// The rendered manual page, and what groff warned about on the way.
struct ManualPage {
    std::string text;
    std::string warnings;
};

ManualPage renderManualPage(const fs::path& page, const fs::path& scratch) {
    fs::path warnings = scratch / (page.filename().string() + ".warnings");
    Command run = runCommand("MANWIDTH=200 man --warnings -E ascii -l " + shellWord(page) + " 2>" +
                             shellWord(warnings));
    EXPECT_EQ(run.status, 0) << run.output;
    return ManualPage{run.output, fileText(warnings)};
}

class InstalledTree : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(install(prefix())); }
    fs::path prefix() const { return scratch.path() / "prefix"; }
    fs::path share() const { return prefix() / "share"; }
    ScratchDir scratch{"install"};
};

} // namespace

// Moved to another folder after it was installed, the tree still finds its
// own data set from its programs' place, not from the build.
TEST_F(InstalledTree, RunsFromAnyFolderAfterTheWholeTreeIsMoved) {
    fs::path moved = scratch.path() / "moved/elsewhere";
    fs::create_directories(moved.parent_path());
    fs::rename(prefix(), moved);
    ASSERT_FALSE(fs::exists(prefix()));
    ASSERT_TRUE(fs::is_directory(moved / "share/vantrel/data"));
    expectAnswers(moved / "bin/vantrel");
    expectSameFrames(framesOf((moved / "bin/vantrel-capture").string()));
}

TEST_F(InstalledTree, DesktopEntryAndMetadataPassTheirValidatorsAndNameOnlyWhatIsInstalled) {
    fs::path entryPath = share() / "applications" / (appId + ".desktop");
    fs::path metadataPath = share() / "metainfo" / (appId + ".metainfo.xml");
    Command desktop = runCommand("desktop-file-validate " + shellWord(entryPath));
    EXPECT_EQ(desktop.status, 0) << desktop.output;
    EXPECT_EQ(desktop.output.find("error"), std::string::npos) << desktop.output;
    Command appstream = runCommand("appstreamcli validate --no-net " + shellWord(metadataPath));
    EXPECT_EQ(appstream.status, 0) << appstream.output;

    std::string entry = fileText(entryPath);
    std::vector<std::string> execs = desktopValues(entry, "Exec");
    ASSERT_EQ(execs.size(), 2u) << "the program and its desktop full-screen action\n" << entry;
    for (const std::string& exec : execs)
        EXPECT_TRUE(fs::is_regular_file(prefix() / "bin" / exec.substr(0, exec.find(' ')))) << exec;
    EXPECT_EQ(execs[1], "vantrel --fullscreen-desktop");
    EXPECT_EQ(desktopValues(entry, "Icon"), std::vector<std::string>{appId});
    EXPECT_EQ(desktopValues(entry, "StartupWMClass"), std::vector<std::string>{appId});
    for (int side : iconSides) {
        Png icon(iconPath(share(), side));
        ASSERT_TRUE(icon.ok) << iconPath(share(), side);
        EXPECT_EQ(icon.pixels.width, static_cast<uint32_t>(side));
        EXPECT_EQ(icon.pixels.height, static_cast<uint32_t>(side));
    }

    std::string metadata = fileText(metadataPath);
    EXPECT_EQ(elementTexts(metadata, "id"), std::vector<std::string>{appId});
    std::vector<std::string> launchables = elementTexts(metadata, "launchable");
    ASSERT_EQ(launchables.size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(share() / "applications" / launchables[0]));
    std::vector<std::string> binaries = elementTexts(metadata, "binary");
    EXPECT_FALSE(binaries.empty());
    for (const std::string& binary : binaries)
        EXPECT_TRUE(fs::is_regular_file(prefix() / "bin" / binary)) << binary;
    EXPECT_NE(metadata.find("<release version=\"" + std::string(showVersion()) + "\""),
              std::string::npos);
    EXPECT_NE(metadata.find("<content_rating type=\"oars-1.1\""), std::string::npos);
    // Each screenshot is one of the repository's scene pictures, published.
    std::vector<std::string> screenshots = elementTexts(metadata, "image");
    EXPECT_FALSE(screenshots.empty());
    for (const std::string& url : screenshots) {
        std::string name = url.substr(url.rfind('/') + 1);
        EXPECT_TRUE(fs::is_regular_file(fs::path(VANTREL_SOURCE_DIR) / "docs/scenes" / name))
            << url;
    }
}

// The icons are the generator's: the same bytes again from a fresh run, a
// transparent surround and an opaque middle at every size.
TEST_F(InstalledTree, IconsAreTheGeneratorsOwnAtEverySize) {
    fs::path again = scratch.path() / "generated";
    Command run = runCommand(std::string(VANTREL_BINARY_DIR) + "/tools/datagen/vantrel-datagen " +
                             shellWord(again) + " icons/");
    ASSERT_EQ(run.status, 0) << run.output;
    for (int side : iconSides) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(fileText(iconPath(share(), side)) == fileText(iconPath(again, side)))
            << "the installed icon is not the generator's";
        Png icon(iconPath(share(), side));
        ASSERT_TRUE(icon.ok && icon.pixels.alpha);
        auto last = static_cast<uint32_t>(side - 1);
        EXPECT_EQ(icon.alphaAt(0, 0), 0);
        EXPECT_EQ(icon.alphaAt(last, last), 0);
        EXPECT_EQ(icon.alphaAt(last / 2, last / 2), 255);
    }
}

// Every option, key and exit status --help gives is on the pages, which
// groff reads without a warning.
TEST_F(InstalledTree, ManualPagesRenderCleanlyAndTellWhatHelpTells) {
    fs::path pages = share() / "man/man6";
    ManualPage show = renderManualPage(pages / "vantrel.6.gz", scratch.path());
    EXPECT_EQ(show.warnings, "");
    for (int i = 0; i < showOptionDocCount; ++i)
        EXPECT_NE(show.text.find(optionSynopsis(showOptionDocs[i])), std::string::npos)
            << optionSynopsis(showOptionDocs[i]);
    for (int i = 0; i < showKeyDocCount; ++i)
        EXPECT_NE(show.text.find(showKeyDocs[i].term), std::string::npos) << showKeyDocs[i].term;
    for (int i = 0; i < showExitDocCount; ++i)
        EXPECT_NE(show.text.find(showExitDocs[i].text), std::string::npos) << showExitDocs[i].text;

    ManualPage capture = renderManualPage(pages / "vantrel-capture.6.gz", scratch.path());
    EXPECT_EQ(capture.warnings, "");
    for (int i = 0; i < captureOptionCount; ++i) {
        const ToolOption& option = captureOptions[i];
        std::string synopsis = std::string(option.name) + " " + option.argument;
        EXPECT_NE(capture.text.find(synopsis), std::string::npos) << synopsis;
    }
    for (int i = 0; i < captureExitDocCount; ++i)
        EXPECT_NE(capture.text.find(captureExitDocs[i].text), std::string::npos)
            << captureExitDocs[i].text;
}

// The window gives the compositor the application id the desktop entry
// names, and shows the 128-pixel icon pixel for pixel (X11 keeps it as
// ARGB words after the width and the height).
TEST_F(InstalledTree, TheWindowGivesTheApplicationIdAndShowsTheIcon) {
    XServer server = startXServer(1024, 768);
    ASSERT_FALSE(server.display.empty()) << "no Xvfb";
    ScratchDir nowhere("no-data");
    ShowProcess show = launchProgram(server, (prefix() / "bin/vantrel").string(), nowhere.str(), {},
                                     {"--window", "--mute"});
    std::string window = findWindow(server.display, "Vantrel Engine", 30);
    ASSERT_FALSE(window.empty()) << readStderr(show);
    std::string windowClass =
        runOnDisplay(server.display, "xprop -id " + window + " " + xname::windowClass);
    std::string icon =
        runOnDisplay(server.display, "xprop -id " + window + " -notype -f " + xname::windowIcon +
                                         " 32c ' = $0+\\n' " + xname::windowIcon);
    killProgram(show);
    stopXServer(server);
    EXPECT_NE(windowClass.find("\"" + appId + "\", \"" + appId + "\""), std::string::npos)
        << windowClass;

    std::vector<unsigned long> words;
    std::istringstream values(
        icon.find('=') == std::string::npos ? "" : icon.substr(icon.find('=') + 1));
    for (unsigned long word = 0; values >> word; values.ignore(1, ','))
        words.push_back(word);
    Png expected(iconPath(share(), 128));
    ASSERT_TRUE(expected.ok && expected.pixels.alpha);
    ASSERT_EQ(words.size(), 2u + 128u * 128u) << icon.substr(0, 200);
    EXPECT_EQ(words[0], 128u);
    EXPECT_EQ(words[1], 128u);
    size_t differing = 0;
    for (size_t i = 0; i < 128u * 128u; ++i) {
        const uint8_t* p = expected.pixels.pixels + i * 4;
        unsigned long argb =
            (static_cast<unsigned long>(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
        differing += words[2 + i] != argb;
    }
    EXPECT_EQ(differing, 0u);
}

// The package holds exactly what `cmake --install` installs, under /usr, its
// programs in /usr/games as Debian keeps games; it depends on the package of
// every library the programs link; lintian finds no error; unpacked, it
// plays the build's frames.
TEST_F(InstalledTree, TheDebianPackageHoldsTheInstallAndPlaysFromWhereItIsUnpacked) {
    fs::path out = scratch.path() / "package";
    Command pack = runCommand(std::string(VANTREL_CPACK) + " -G DEB --config " +
                              shellWord(std::string(VANTREL_BINARY_DIR) + "/CPackConfig.cmake") +
                              " -B " + shellWord(out));
    ASSERT_EQ(pack.status, 0) << pack.output;
    Command arch = runCommand("dpkg --print-architecture");
    std::string architecture = arch.output.substr(0, arch.output.find('\n'));
    fs::path deb = out / ("vantrel_" + std::string(showVersion()) + "_" + architecture + ".deb");
    ASSERT_TRUE(fs::is_regular_file(deb)) << pack.output;

    fs::path root = scratch.path() / "root";
    Command unpack = runCommand("dpkg-deb -x " + shellWord(deb) + " " + shellWord(root));
    ASSERT_EQ(unpack.status, 0) << unpack.output;
    std::set<std::string> expected;
    for (const std::string& file : filesUnder(prefix()))
        expected.insert("usr/" + (file.rfind("bin/", 0) == 0 ? "games/" + file.substr(4) : file));
    EXPECT_EQ(filesUnder(root), expected);

    Command depends = runCommand("dpkg-deb -f " + shellWord(deb) + " Depends");
    ASSERT_EQ(depends.status, 0);
    std::set<std::string> dependencies = packagesNamed(depends.output);
    EXPECT_FALSE(dependencies.empty());
    for (const char* program : {"vantrel", "vantrel-capture"}) {
        fs::path binary = root / "usr/games" / program;
        Command needed = runCommand("readelf -d " + shellWord(binary) +
                                    " | sed -n 's/.*Shared library: \\[\\(.*\\)\\]/\\1/p'");
        Command paths = runCommand("ldd " + shellWord(binary));
        std::istringstream libraries(needed.output);
        for (std::string library; std::getline(libraries, library);) {
            std::smatch found;
            std::regex where(std::regex_replace(library, std::regex("[.+]"), "\\$&") +
                             " => (\\S+)");
            ASSERT_TRUE(std::regex_search(paths.output, found, where)) << library;
            std::string package = packageOwning(found[1].str());
            EXPECT_EQ(dependencies.count(package), 1u)
                << program << " links " << library << " from " << package
                << "; Depends: " << depends.output;
        }
    }

    Command lintian = runCommand("lintian " + shellWord(deb));
    EXPECT_FALSE(std::regex_search(lintian.output, std::regex("(^|\\n)E: "))) << lintian.output;

    expectAnswers(root / "usr/games/vantrel");
    expectSameFrames(framesOf((root / "usr/games/vantrel-capture").string()));
}
