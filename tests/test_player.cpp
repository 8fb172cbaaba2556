// The show as a player: the real program started from the command line on X
// servers of the tests' own, at any window size, in the desktop's full screen,
// on a second display, with the player's keys. A show started paused at a
// time holds the very frame the capture tool draws first from that time, so
// what the screen shows is checked against that frame scaled by the
// presentation rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/frame_presenter.h"
#include "tests/support/capture_run.h"
#include "tests/support/e2e_harness.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/presentation_check.h"
#include "tests/support/x_display.h"

namespace {

// The third title card: a still picture whatever the music does.
const std::string heldAt = "45.5";

struct Frame {
    long number, ms;
};

// Every frame the show traced so far.
std::vector<Frame> tracedFrames(const ShowProcess& show) {
    std::vector<Frame> frames;
    std::istringstream lines(readStderr(show));
    std::string line;
    while (std::getline(lines, line)) {
        Frame frame{};
        if (std::sscanf(line.c_str(), "vantrel: frame %ld at %ld ms", &frame.number, &frame.ms) ==
            2)
            frames.push_back(frame);
    }
    return frames;
}

Picture pictureOf(const RgbPicture& png) {
    return turnedOver(Picture{png.width, png.height, png.rgb});
}

// The capture tool's first frame from heldAt, once for every test.
const Picture& capturedFrame() {
    static Picture frame;
    if (frame.width == 0) {
        EXPECT_TRUE(ensureXDisplay());
        std::string out = makeTemporaryDirectory();
        CaptureRun run =
            runCapture({"--data", binaryDir(), "--start", heldAt, "--at", heldAt, "--png", out});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        frame = pictureOf(readRgbPng(out + "/045500.png"));
    }
    return frame;
}

std::vector<std::string> heldShow(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--start", heldAt, "--paused", "--mute"});
    return arguments;
}

struct Player : ::testing::Test {
    XServer server;
    pid_t windowManager = -1;
    ShowProcess show;

    void startServer(int width, int height, bool withManager) {
        server = startXServer(width, height);
        ASSERT_FALSE(server.display.empty()) << "no Xvfb";
        if (withManager) {
            windowManager = startWindowManager(server.display);
            ASSERT_GT(windowManager, 0) << "no window manager";
        }
    }
    void TearDown() override {
        killProgram(show);
        stopWindowManager(windowManager);
        stopXServer(server);
    }

    // The show's window once its first frame is on the screen; "" when none came.
    std::string launch(const std::vector<std::string>& arguments) {
        show = launchProgram(server, "", "", {frameTrace}, arguments);
        std::string window = findWindow(server.display, "Vantrel Engine");
        if (window.empty() || !waitForFramesAfter(show, 0))
            return "";
        return window;
    }

    // What the window shows now, rows from the bottom.
    Picture windowPicture(const std::string& window) {
        std::string path = makeTemporaryDirectory() + "/window.png";
        runOnDisplay(server.display, "import -window " + window + " '" + path + "'");
        return pictureOf(readRgbPng(path));
    }

    // Waits for the window to take a size (a window manager answers later).
    WindowGeometry waitForSize(const std::string& window, int width, int height) {
        WindowGeometry geometry;
        for (int tries = 0; tries < 100; ++tries) {
            geometry = windowGeometry(server.display, window);
            if (geometry.width == width && geometry.height == height)
                break;
            sleepSeconds(0.1);
        }
        return geometry;
    }

    // The picture in the window is the captured frame scaled to fit its
    // size, and nothing but black beside it.
    void expectFrameFitted(const std::string& window, ScaleFilter filter) {
        Picture shown = windowPicture(window);
        ASSERT_GT(shown.width, 0);
        PixelRect rect = fittedRect(showFrameSize, {shown.width, shown.height}, ScaleFit::fit);
        PresentationBreaks breaks = presentationBreaks(capturedFrame(), shown, rect, filter);
        EXPECT_EQ(breaks.bars, 0) << shown.width << "x" << shown.height;
        EXPECT_EQ(breaks.picture, 0) << shown.width << "x" << shown.height;
    }
};

// At 800x600 the window is the frame byte for byte; at other sizes the frame
// scaled to fit, side bars for a wide window, bars above and below for a tall
// one.
TEST_F(Player, AWindowOfAnySizeShowsTheFrameScaledToFit) {
    startServer(1024, 900, false);
    struct Case {
        const char* size;
        int width, height;
        const char* filter;
        ScaleFilter expected;
    } cases[] = {
        {"800x600", 800, 600, "linear", ScaleFilter::linear},
        {"1024x768", 1024, 768, "linear", ScaleFilter::linear},
        {"1000x500", 1000, 500, "linear", ScaleFilter::linear},
        {"500x800", 500, 800, "nearest", ScaleFilter::nearest},
        {"1000x800", 1000, 800, "sharp", ScaleFilter::sharp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string window =
            launch(heldShow({std::string("--window=") + c.size, "--filter", c.filter}));
        ASSERT_FALSE(window.empty()) << readStderr(show);
        WindowGeometry geometry = windowGeometry(server.display, window);
        EXPECT_EQ(geometry.width, c.width);
        EXPECT_EQ(geometry.height, c.height);
        Picture shown = windowPicture(window);
        if (c.width == 800 && c.height == 600) {
            EXPECT_TRUE(shown.rgb == capturedFrame().rgb) << "not byte for byte";
        }
        expectFrameFitted(window, c.expected);
        killProgram(show);
    }
}

// Drawn natively, the window shows the show's 4:3 area drawn at the size it
// is shown: the frame the capture tool draws natively for a picture of the
// window's size, byte for byte, between the same black bars.
TEST_F(Player, ANativeWindowShowsTheFrameDrawnAtItsSize) {
    startServer(1024, 900, false);
    std::string window = launch(heldShow({"--window=1000x800", "--render", "native"}));
    ASSERT_FALSE(window.empty()) << readStderr(show);
    Picture shown = windowPicture(window);
    ASSERT_TRUE(ensureXDisplay());
    std::string out = makeTemporaryDirectory();
    CaptureRun run = runCapture({"--data", binaryDir(), "--start", heldAt, "--at", heldAt,
                                 "--render", "native", "--size", "1000x800", "--png", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Picture native = pictureOf(readRgbPng(out + "/045500.png"));
    EXPECT_EQ(shown.width, 1000);
    EXPECT_EQ(shown.height, 800);
    EXPECT_TRUE(shown.rgb == native.rgb) << "not the natively drawn frame";
    EXPECT_EQ(presentationBreaks(native, shown, {0, 0, 1000, 800}, ScaleFilter::nearest).picture,
              0);
}

// Maximised by the window manager on a full-HD screen, the paused show fits
// its last frame to the new size without drawing another.
TEST_F(Player, AMaximisedWindowRefitsTheFrame) {
    startServer(1920, 1080, true);
    std::string window = launch(heldShow({"--window"}));
    ASSERT_FALSE(window.empty()) << readStderr(show);
    maximiseWindow(server.display, window);
    WindowGeometry geometry;
    for (int tries = 0; tries < 100 && geometry.width < 1000; ++tries) {
        sleepSeconds(0.1);
        geometry = windowGeometry(server.display, window);
    }
    ASSERT_GT(geometry.width, 1000) << "not maximised";
    EXPECT_GT(geometry.height, 900);
    sleepSeconds(0.5); // the re-fit is drawn after the window manager's configure
    expectFrameFitted(window, ScaleFilter::linear);
    EXPECT_EQ(tracedFrames(show).size(), 1u) << "a paused show draws no new frame";
}

// The desktop's full screen covers the display in its own mode with the
// frame scaled: bars at the sides on a wide screen, above and below on a
// 5:4 one; the screen's mode is never touched. Where no window manager runs
// (a kiosk), the window covers the display itself.
TEST_F(Player, DesktopFullScreenScalesTheFrameAndLeavesTheModeAlone) {
    struct Case {
        int width, height;
        bool withManager;
    } cases[] = {{1920, 1080, true}, {1280, 1024, true}, {1280, 1024, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.withManager ? " under a window manager" : " without one"));
        startServer(c.width, c.height, c.withManager);
        std::string mode = screenMode(server.display);
        ScreenWatch watch = watchScreen(server.display);
        std::string window = launch(heldShow({"--fullscreen-desktop"}));
        ASSERT_FALSE(window.empty()) << readStderr(show);
        WindowGeometry geometry = waitForSize(window, c.width, c.height);
        EXPECT_EQ(geometry.x, 0);
        EXPECT_EQ(geometry.y, 0);
        EXPECT_EQ(geometry.width, c.width);
        EXPECT_EQ(geometry.height, c.height);
        sleepSeconds(0.5); // the re-fit after the window manager's configure
        expectFrameFitted(window, ScaleFilter::linear);
        killProgram(show);
        EXPECT_EQ(screenMode(server.display), mode);
        if (watch.watching()) {
            EXPECT_EQ(watch.finish(800, window).screenWidthAt, 0) << "the mode was switched";
        }
        stopWindowManager(windowManager);
        stopXServer(server);
    }
}

// Two displays side by side (X.Org's dummy driver with a second output):
// the window and the full screen land on the one asked for; a display that
// does not exist is a usage error that names how many there are.
TEST_F(Player, DisplayOnePutsTheShowOnTheSecondDisplay) {
    server = startModeSwitchingXServer();
    if (server.display.empty()) {
        std::string why = "no X.Org server with the dummy driver can be started here:\n" +
                          modeSwitchingXServerErrors();
        if (skipsAreFailures())
            FAIL() << why << "CI=true: the two-display test must run";
        GTEST_SKIP() << why;
    }
    windowManager = startWindowManager(server.display);
    ASSERT_GT(windowManager, 0);
    // The second output counts as connected once a full query has seen its mode.
    runOnDisplay(server.display, "xrandr --addmode DUMMY1 800x600");
    runOnDisplay(server.display, "xrandr --output DUMMY1 --mode 800x600 --right-of DUMMY0");
    ASSERT_NE(runOnDisplay(server.display, "xrandr --listmonitors").find("Monitors: 2"),
              std::string::npos);

    std::string window = launch(heldShow({"--window", "--display", "1"}));
    ASSERT_FALSE(window.empty()) << readStderr(show);
    EXPECT_GE(windowGeometry(server.display, window).x, 1024);
    killProgram(show);

    window = launch(heldShow({"--fullscreen-desktop", "--display", "1"}));
    ASSERT_FALSE(window.empty()) << readStderr(show);
    WindowGeometry geometry = waitForSize(window, 800, 600);
    EXPECT_EQ(geometry.x, 1024);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, 800);
    EXPECT_EQ(geometry.height, 600);
    killProgram(show);

    show = launchProgram(server, "", "", {}, {"--display", "2"});
    ASSERT_TRUE(waitForExit(show, 30));
    EXPECT_EQ(show.exitStatus, usageExitCode);
    EXPECT_NE(readStderr(show).find("--display 2: there are 2 displays (0 to 1)"),
              std::string::npos)
        << readStderr(show);
    EXPECT_TRUE(listWindows(server.display, "Vantrel Engine").empty());
}

// Space holds the music and the show: no frame is drawn while paused, and
// the show goes on from where it stood, not from where the music would be.
TEST_F(Player, SpacePausesAndResumesWhereTheShowStood) {
    startServer(1024, 768, false);
    std::string window = launch({"--window", "--mute", "--start", "20"});
    ASSERT_FALSE(window.empty()) << readStderr(show);
    focusWindow(server.display, window);
    ASSERT_TRUE(waitForFramesAfter(show, 5));
    pressKey(server.display, "space");
    ASSERT_TRUE(waitForNoFrames(show, 2.0));
    auto pausedAt = std::chrono::steady_clock::now();
    FrameCount before = framesShown(show);
    ASSERT_TRUE(waitForNoFrames(show, 2.0)) << "frames came while paused";
    pressKey(server.display, "space");
    ASSERT_TRUE(waitForFramesAfter(show, before.frames));
    double pausedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pausedAt)
            .count();
    std::vector<Frame> frames = tracedFrames(show);
    ASSERT_GT(frames.size(), static_cast<size_t>(before.frames));
    long jump = frames[before.frames].ms - before.lastMs;
    EXPECT_GE(jump, 0);
    EXPECT_LT(jump, pausedMs) << "the music went on while paused";
}

// F11 and Alt+Enter switch between the window and the desktop's full screen
// and back to the window as it was.
TEST_F(Player, F11AndAltEnterSwitchBetweenTheWindowAndFullScreen) {
    startServer(1024, 768, true);
    std::string window = launch({"--window", "--mute"});
    ASSERT_FALSE(window.empty()) << readStderr(show);
    for (const char* key : {"F11", "alt+Return"}) {
        SCOPED_TRACE(key);
        activateWindow(server.display, window);
        pressKey(server.display, key);
        WindowGeometry full = waitForSize(window, 1024, 768);
        EXPECT_EQ(full.width, 1024);
        EXPECT_EQ(full.height, 768);
        activateWindow(server.display, window);
        pressKey(server.display, key);
        WindowGeometry back = waitForSize(window, 800, 600);
        EXPECT_EQ(back.width, 800);
        EXPECT_EQ(back.height, 600);
    }
    EXPECT_TRUE(isRunning(show));
}

// With --loop the show starts again from its first frame after the end.
TEST_F(Player, LoopShowsTheFirstFrameAgainAfterTheEnd) {
    startServer(1024, 768, false);
    std::string window = launch({"--window", "--mute", "--loop", "--start", "169"});
    ASSERT_FALSE(window.empty()) << readStderr(show);
    bool again = false;
    for (int tries = 0; tries < 600 && !again; ++tries) {
        std::vector<Frame> frames = tracedFrames(show);
        bool pastEnd = false;
        for (const Frame& frame : frames) {
            pastEnd = pastEnd || frame.ms > 170000;
            again = again || (pastEnd && frame.ms < 1000);
        }
        if (!again)
            sleepSeconds(0.1);
    }
    EXPECT_TRUE(again) << "no frame from the start after the end";
    EXPECT_TRUE(isRunning(show));
}

// The X server going away under the show (a session ending, a server
// killed) ends it at once with exit code 1 and one line, not a process left
// spinning on the broken connection.
TEST_F(Player, LosingTheDisplayEndsTheShow) {
    startServer(1024, 768, false);
    std::string window = launch({"--window", "--mute"});
    ASSERT_FALSE(window.empty()) << readStderr(show);
    stopXServer(server);
    ASSERT_TRUE(waitForExit(show, 30)) << "still running after its display went";
    EXPECT_EQ(show.exitStatus, 1);
    EXPECT_NE(readStderr(show).find("vantrel: the connection to the display was lost"),
              std::string::npos)
        << readStderr(show);
}

// Every option the program takes, answered; every kind of bad usage refused
// with one line naming the option, the pointer to --help and exit 64, before
// any window exists (none can here: there is no display).
TEST(PlayerCommandLine, AnswersHelpAndVersionAndRefusesBadUsage) {
    XServer none;
    ShowProcess help = launchProgram(none, "", "", {}, {"--help"});
    ASSERT_TRUE(waitForExit(help, 30));
    EXPECT_EQ(help.exitStatus, 0);
    for (int i = 0; i < showOptionDocCount; ++i)
        EXPECT_NE(readStdout(help).find(optionSynopsis(showOptionDocs[i])), std::string::npos)
            << showOptionDocs[i].name;

    ShowProcess version = launchProgram(none, "", "", {}, {"--version"});
    ASSERT_TRUE(waitForExit(version, 30));
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(readStdout(version), std::string("vantrel ") + showVersion() + "\n");

    struct Case {
        std::vector<std::string> arguments;
        const char* problem;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--display"}, "--display wants a value"},
        {{"--display", "one"}, "--display wants a display number"},
        {{"--display", "-1"}, "--display wants a display number"},
        {{"--window=800"}, "--window wants WIDTHxHEIGHT"},
        {{"--window=800x"}, "--window wants WIDTHxHEIGHT"},
        {{"--window=10x10"}, "--window 10x10: each side must be from 64 to 16384"},
        {{"--window=99999x600"}, "each side must be from 64 to 16384"},
        {{"--loop=yes"}, "--loop takes no value"},
        {{"--fullscreen=1"}, "--fullscreen takes no value"},
        {{"--scale", "big"}, "--scale wants fit or integer, not 'big'"},
        {{"--filter", "bicubic"}, "--filter wants linear, nearest or sharp, not 'bicubic'"},
        {{"--filter"}, "--filter wants a value"},
        {{"--render", "4k"}, "--render wants 800x600 or native, not '4k'"},
        {{"--start", "soon"}, "--start wants a number of seconds"},
        {{"--start", "-1"}, "--start -1: the show runs from 0 to 171 seconds"},
        {{"--start", "171"}, "--start 171: the show runs from 0 to 171 seconds"},
        {{"--start", "nan"}, "--start wants a number of seconds"},
        {{"--data-dir", ""}, "--data-dir wants a directory"},
        {{"--data-dir", "/nonexistent"}, "--data-dir /nonexistent: holds no data/ folder"},
    };
    for (const Case& c : cases) {
        ShowProcess refused = launchProgram(none, "", "", {}, c.arguments);
        ASSERT_TRUE(waitForExit(refused, 30));
        std::string err = readStderr(refused);
        EXPECT_EQ(refused.exitStatus, usageExitCode) << c.arguments[0] << ": " << err;
        EXPECT_EQ(err.rfind("vantrel: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.problem), std::string::npos) << err;
        EXPECT_NE(err.find("\nTry 'vantrel --help'.\n"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    }
}

} // namespace
