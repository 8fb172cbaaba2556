// The show's shell end to end: the real program on an X server of its own,
// driven with real key presses and window-manager messages.
#include <signal.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/e2e_harness.h"
#include "tests/support/scratch_dir.h"

namespace {

struct ShellEndToEnd : ::testing::Test {
    XServer server;
    ShowProcess show;

    void SetUp() override {
        server = startXServer(1024, 768);
        ASSERT_FALSE(server.display.empty()) << "no Xvfb";
    }
    void TearDown() override {
        killProgram(show);
        stopXServer(server);
    }

    std::string startShow(const std::vector<std::string>& environment = {}) {
        std::string window = startWindowedShow(server, show, environment);
        EXPECT_FALSE(window.empty()) << readStderr(show);
        return window;
    }
};

TEST_F(ShellEndToEnd, WindowedShowHasAnExact800x600ClientAreaAtTheScreensTopLeft) {
    std::string window = startShow();
    ASSERT_FALSE(window.empty());
    WindowGeometry g = windowGeometry(server.display, window);
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
}

// Escape and the window's close request post the quit; F1 goes through the
// deferred quit. Each ends the program with exit code 0.
TEST_F(ShellEndToEnd, EveryWayToQuitEndsWithExitCodeZero) {
    const char* ways[] = {"Escape", "F1", "close"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        std::string window = startShow();
        ASSERT_FALSE(window.empty());
        sleepSeconds(1.0);
        if (std::string(way) == "close") {
            requestClose(server.display, window);
        } else {
            focusWindow(server.display, window);
            holdKeyUntilExit(show, way);
        }
        ASSERT_TRUE(waitForExit(show, 15)) << "still running after " << way;
        EXPECT_EQ(show.exitStatus, 0) << readStderr(show);
    }
}

// Down is held throughout: the seeks of a frame each start from that frame's
// time and Down's comes last, so however many frames a fast machine draws
// while the keys are held, the show never seeks past its end.
TEST_F(ShellEndToEnd, HeldArrowKeysDoNotDisturbTheLoop) {
    std::string window = startShow();
    ASSERT_FALSE(window.empty());
    focusWindow(server.display, window);
    holdKey(server.display, "Down");
    sleepSeconds(0.4);
    for (const char* key : {"Right", "Left", "Up"}) {
        holdKey(server.display, key);
        sleepSeconds(0.4);
        releaseKey(server.display, key);
    }
    releaseKey(server.display, "Down");
    EXPECT_TRUE(isRunning(show)) << readStderr(show);
    holdKeyUntilExit(show, "Escape");
    ASSERT_TRUE(waitForExit(show, 15));
    EXPECT_EQ(show.exitStatus, 0);
}

// Visible, the show draws; minimised, it draws nothing and sleeps; restored,
// it draws again. Counted in frames drawn and not drawn, whose sense no load
// on the machine changes: a busy machine draws fewer, never none.
TEST_F(ShellEndToEnd, MinimisedShowSleepsAndResumesDrawingWhenRestored) {
    std::string window = startShow({frameTrace});
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitForFramesAfter(show, 0, 60)) << "not drawing while visible";
    int visible = framesShown(show).frames;
    EXPECT_TRUE(waitForFramesAfter(show, visible, 60)) << "drawing stopped while visible";

    minimiseWindow(server.display, window);
    ASSERT_TRUE(waitForNoFrames(show, 1.0, 60)) << "still drawing while minimised";
    int asleep = framesShown(show).frames;
    sleepSeconds(2.0);
    EXPECT_EQ(framesShown(show).frames, asleep) << "drew while minimised";
    EXPECT_TRUE(isRunning(show));

    restoreWindow(server.display, window);
    EXPECT_TRUE(waitForFramesAfter(show, asleep, 60)) << "drawing did not resume";
}

// The signal reaches a loop that sleeps: the show is known to be minimised
// once it has drawn and then stopped drawing.
TEST_F(ShellEndToEnd, TerminalSignalsEndTheShowEvenWhileMinimised) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::string window = startShow({frameTrace});
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(waitForFramesAfter(show, 0, 60)) << "not drawing while visible";
        minimiseWindow(server.display, window);
        ASSERT_TRUE(waitForNoFrames(show, 1.0, 60)) << "still drawing while minimised";
        kill(show.pid, signal);
        ASSERT_TRUE(waitForExit(show, 5));
        EXPECT_EQ(show.exitStatus, 128 + signal);
    }
}

// Started from anywhere: with no data/ in the working directory the show
// plays the data set beside the program.
TEST_F(ShellEndToEnd, RunsFromAFolderWithoutDataOnTheDataBesideTheProgram) {
    ScratchDir elsewhere("elsewhere");
    show = launchProgram(server, "", elsewhere.str(), {frameTrace});
    ASSERT_TRUE(clickStartupButton(server.display, "OK")) << readStderr(show);
    std::string window = findWindow(server.display, "Vantrel Engine", 30);
    ASSERT_FALSE(window.empty()) << readStderr(show);
    EXPECT_TRUE(waitForFramesAfter(show, 0, 60)) << readStderr(show);
    EXPECT_TRUE(findMessageBox(server.display, 1.0).empty()) << readStderr(show);
    focusWindow(server.display, window);
    holdKeyUntilExit(show, "Escape");
    ASSERT_TRUE(waitForExit(show, 15));
    EXPECT_EQ(show.exitStatus, 0) << readStderr(show);
    EXPECT_EQ(readStderr(show).find("AVI"), std::string::npos) << readStderr(show);
}

// With a data/ in neither place, the first line says where the show looked,
// before any box; then it goes on as it always did without its data.
TEST_F(ShellEndToEnd, WithNoDataAnywhereOneLineSaysWhereTheShowLookedBeforeAnyBox) {
    ScratchDir folder("no-data");
    std::string programFolder = folder.file("bin");
    std::string workingFolder = folder.file("work");
    ASSERT_EQ(std::system(("mkdir -p " + programFolder + " " + workingFolder + " && cp " +
                           binaryDir() + "/vantrel " + programFolder + "/")
                              .c_str()),
              0);
    show = launchProgram(server, programFolder + "/vantrel", workingFolder);
    ASSERT_TRUE(clickStartupButton(server.display, "OK")) << readStderr(show);
    for (int box = 0; box < 5 && isRunning(show); ++box)
        answerMessageBox(server.display, 5);
    ASSERT_TRUE(waitForExit(show, 30));
    EXPECT_EQ(show.exitStatus, 1);
    std::string errors = readStderr(show);
    std::string first = errors.substr(0, errors.find('\n'));
    EXPECT_NE(first.find(workingFolder), std::string::npos) << errors;
    EXPECT_NE(first.find(programFolder), std::string::npos) << errors;
    EXPECT_NE(first.find("data"), std::string::npos) << errors;
    EXPECT_EQ(first.find("Error"), std::string::npos) << errors;
}

// Without a windowing system the window system cannot start: both messages,
// on standard error since no box can be shown, and exit code -1.
TEST_F(ShellEndToEnd, NoWindowingSystemGivesBothMessagesAndExitCodeMinusOne) {
    XServer nowhere;
    nowhere.display = ":9876";
    show = launchProgram(nowhere);
    ASSERT_TRUE(waitForExit(show, 15)) << "hung without a display";
    EXPECT_EQ(show.exitStatus, 255);
    std::string errors = readStderr(show);
    size_t first = errors.find("RegisterClassEx Failed!");
    size_t second = errors.find("Error Registering Window Class!");
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_NE(second, std::string::npos) << errors;
    EXPECT_LT(first, second);
}

// A display without OpenGL (an X server without GLX) is a failure: the box,
// then exit code 1.
TEST_F(ShellEndToEnd, NoOpenGLGivesTheBoxAndExitCodeOne) {
    stopXServer(server);
    server = startXServer(1024, 768, {"-extension", "GLX"});
    ASSERT_FALSE(server.display.empty());
    show = launchProgram(server);
    ASSERT_TRUE(clickStartupButton(server.display, "OK"));
    EXPECT_TRUE(answerMessageBox(server.display)) << readStderr(show);
    ASSERT_TRUE(waitForExit(show, 15));
    EXPECT_EQ(show.exitStatus, 1);
    EXPECT_NE(readStderr(show).find("Error Creating OpenGL Window"), std::string::npos);
}

} // namespace

namespace {

// Full screen on a display that really changes mode (X.Org's dummy driver).
struct FullScreenEndToEnd : ::testing::Test {
    XServer server;
    ShowProcess show;

    void SetUp() override {
        server = startModeSwitchingXServer();
        if (server.display.empty()) {
            std::string why = "no X.Org server with the dummy driver can be started here:\n" +
                              modeSwitchingXServerErrors();
            if (skipsAreFailures())
                FAIL() << why << "CI=true: the full-screen tests must run";
            GTEST_SKIP() << why;
        }
        ASSERT_EQ(screenMode(server.display), "1024x768");
    }
    void TearDown() override {
        killProgram(show);
        closeOtherWindow(other);
        stopWindowManager(windowManager);
        stopXServer(server);
    }

    bool waitForMode(const std::string& mode, double seconds) {
        return waitForScreenMode(server.display, mode, seconds);
    }

    std::string startFullScreen(const std::vector<std::string>& environment = {}) {
        std::string window = startFullScreenShow(server, show, environment);
        EXPECT_FALSE(window.empty()) << readStderr(show);
        EXPECT_TRUE(waitForMode("800x600", 10)) << readStderr(show);
        return window;
    }

    // The show covers the 800x600 screen from its top left, with no cursor over it.
    void expectFullScreen(const std::string& window) {
        WindowGeometry g = windowGeometry(server.display, window);
        EXPECT_EQ(g.x, 0);
        EXPECT_EQ(g.y, 0);
        EXPECT_EQ(g.width, 800);
        EXPECT_EQ(g.height, 600);
        EXPECT_TRUE(cursorHiddenAt(server.display, 400, 300));
    }

    void quitWithEscape(const std::string& window) {
        focusWindow(server.display, window);
        holdKeyUntilExit(show, "Escape");
        ASSERT_TRUE(waitForExit(show, 20)) << "the show did not end on Escape";
        EXPECT_EQ(show.exitStatus, 0) << readStderr(show);
    }

    pid_t windowManager = -1;
    OtherWindow other;
};

// Every way out gives the display its mode and the cursor back, with the
// exit code of that way: 0 for the show's own ways, the signal for a signal.
TEST_F(FullScreenEndToEnd, SwitchesTheDisplayHidesTheCursorAndEveryWayOutRestoresBoth) {
    struct Way {
        const char* name;
        int exitStatus;
    };
    const Way ways[] = {{"Escape", 0},
                        {"F1", 0},
                        {"close", 0},
                        {"SIGTERM", 128 + SIGTERM},
                        {"SIGINT", 128 + SIGINT},
                        {"end of the show", 0}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        std::string window = startFullScreenShow(server, show);
        ASSERT_FALSE(window.empty()) << readStderr(show);
        ASSERT_TRUE(waitForMode("800x600", 10));
        expectFullScreen(window);

        std::string name = way.name;
        focusWindow(server.display, window);
        if (name == "close")
            requestClose(server.display, window);
        else if (name == "SIGTERM")
            kill(show.pid, SIGTERM);
        else if (name == "SIGINT")
            kill(show.pid, SIGINT);
        else if (name == "end of the show")
            holdKey(server.display, "Up"); // five seconds further in every frame
        else
            holdKeyUntilExit(show, name);
        bool ended = waitForExit(show, 60);
        if (name == "end of the show")
            releaseKey(server.display, "Up");
        ASSERT_TRUE(ended);
        EXPECT_EQ(show.exitStatus, way.exitStatus) << readStderr(show);
        EXPECT_TRUE(waitForMode("1024x768", 5)) << "display left at " << screenMode(server.display);
        EXPECT_FALSE(cursorHiddenAt(server.display, 400, 300));
    }
}

} // namespace

namespace {

// Every signal that ends the process, caught or not, leaves the display in
// its own mode with the cursor showing, and the exit status names the signal:
// a closed terminal (SIGHUP), SIGQUIT, a crash (SIGSEGV, SIGABRT, SIGBUS) and
// SIGKILL, which nothing in the process can answer.
TEST_F(FullScreenEndToEnd, EverySignalThatEndsTheShowGivesTheModeAndTheCursorBack) {
    for (int signal : {SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        std::string window = startFullScreen();
        ASSERT_FALSE(window.empty());
        ASSERT_EQ(screenMode(server.display), "800x600");
        EXPECT_TRUE(cursorHiddenAt(server.display, 400, 300));
        kill(show.pid, signal);
        ASSERT_TRUE(waitForExit(show, 20));
        EXPECT_EQ(show.exitStatus, 128 + signal) << readStderr(show);
        EXPECT_TRUE(waitForMode("1024x768", 10))
            << "display left at " << screenMode(server.display);
        EXPECT_FALSE(cursorHiddenAt(server.display, 400, 300));
    }
}

// A crash gives the mode back before the process is gone: the X server
// reports the display back in its own mode while the show's window, which goes
// with the process, still exists.
TEST_F(FullScreenEndToEnd, ACrashGivesTheModeBackBeforeTheProcessDies) {
    for (int signal : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(strsignal(signal));
        std::string window = startFullScreen();
        ASSERT_FALSE(window.empty());
        ScreenWatch watch = watchScreen(server.display);
        ASSERT_TRUE(watch.watching());
        kill(show.pid, signal);
        ASSERT_TRUE(waitForExit(show, 20));
        EXPECT_EQ(show.exitStatus, 128 + signal);
        ASSERT_TRUE(waitForMode("1024x768", 10));
        ScreenWatch::Seen seen = watch.finish(1024, window);
        int modeBackAt = seen.screenWidthAt;
        int windowGoneAt = seen.windowGoneAt;
        EXPECT_GT(modeBackAt, 0) << "no word of the mode coming back";
        EXPECT_GT(windowGoneAt, 0) << "no word of the window going";
        EXPECT_LT(modeBackAt, windowGoneAt) << "the mode came back only after the process died";
    }
}

// A display that lists 800x600 but refuses it when the window shows: the box
// comes after the switch was tried, then the show runs in an 800x600 window
// on the display's own mode, the cursor showing.
TEST_F(FullScreenEndToEnd, AModeRefusedWhenTheWindowShowsGivesTheBoxAndAWindow) {
    show = launchProgram(server, "", "",
                         {std::string("LD_PRELOAD=") + VANTREL_REFUSE_MODE_SWITCH, frameTrace});
    ASSERT_TRUE(clickStartupButton(server.display, "FullScreen")) << readStderr(show);
    sleepSeconds(0.3);
    ASSERT_TRUE(clickStartupButton(server.display, "OK")) << readStderr(show);
    ASSERT_TRUE(answerMessageBox(server.display, 20)) << "no box: " << readStderr(show);
    EXPECT_NE(readStderr(show).find("Mode Switch Failed.\nRunning In Windowed Mode."),
              std::string::npos)
        << readStderr(show);
    std::string window = findWindow(server.display, "Vantrel Engine", 30);
    ASSERT_FALSE(window.empty()) << readStderr(show);
    EXPECT_TRUE(waitForFramesAfter(show, 0, 60)) << readStderr(show);
    WindowGeometry g = windowGeometry(server.display, window);
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    EXPECT_EQ(screenMode(server.display), "1024x768");
    EXPECT_FALSE(cursorHiddenAt(server.display, 400, 300));
    quitWithEscape(window);
}

// Away from the show (another window has the focus), the display is in its
// own mode and the cursor shows; back on the show, it is full screen at
// 800x600 again, the cursor hidden, and drawing goes on at the music's
// position. With a window manager, which minimises the show while it is away,
// and without one, which leaves it where it is.
TEST_F(FullScreenEndToEnd, LosingTheFocusGivesTheDesktopItsModeAndComingBackIsFullScreenAgain) {
    for (bool withWindowManager : {false, true}) {
        SCOPED_TRACE(withWindowManager ? "openbox" : "no window manager");
        if (withWindowManager) {
            windowManager = startWindowManager(server.display);
            ASSERT_GT(windowManager, 0) << "no openbox";
        }
        std::string window = startFullScreen({frameTrace});
        ASSERT_FALSE(window.empty());
        EXPECT_TRUE(waitForFramesAfter(show, 0, 60));
        other = openOtherWindow(server.display);
        ASSERT_FALSE(other.window.empty()) << "no xmessage";
        // The show has the focus to lose (without a window manager nothing gave
        // it, with one the new window took it as it came, and the show asked to
        // be minimised just after the mode went back). A person takes a moment
        // to come back, and looks at the show a moment before going away again.
        if (withWindowManager)
            waitForMode("1024x768", 10);
        sleepSeconds(1.0);
        activateWindow(server.display, window);
        EXPECT_TRUE(waitForMode("800x600", 10));
        EXPECT_TRUE(waitForFramesAfter(show, framesShown(show).frames, 30));
        sleepSeconds(1.0);
        for (int cycle = 1; cycle <= 3; ++cycle) {
            SCOPED_TRACE(cycle);
            activateWindow(server.display, other.window);
            EXPECT_TRUE(waitForMode("1024x768", 10)) << "still at " << screenMode(server.display);
            EXPECT_FALSE(cursorHiddenAt(server.display, 400, 300));
            TimeAway away = leaveShow(show);
            sleepSeconds(1.0);

            activateWindow(server.display, window);
            EXPECT_TRUE(waitForMode("800x600", 10)) << "back at " << screenMode(server.display);
            comeBackToShow(away, show);
            EXPECT_TRUE(waitForFramesAfter(show, away.framesBack + 1, 30))
                << "drawing did not resume";
            // The music played on while the show was away: no frame went back
            // to where the show was left.
            EXPECT_GE(framesShown(show).lastMs, leastTimeBack(away));
            expectFullScreen(window);
            sleepSeconds(1.0);
        }
        closeOtherWindow(other);
        quitWithEscape(window);
        EXPECT_TRUE(waitForMode("1024x768", 10));
        stopWindowManager(windowManager);
    }
}

} // namespace
