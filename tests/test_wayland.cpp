// The show on a real Wayland compositor (sway, headless, no X server
// anywhere): the dialog and the show run natively, the picture is the
// captured frame scaled, full screen covers the output without touching its
// mode, hiding and coming back, every way out; and the choice of the video
// driver, with the fall back to X11 where no compositor answers.
#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "platform/window_identity.h"
#include "shell/frame_presenter.h"
#include "tests/support/capture_run.h"
#include "tests/support/e2e_harness.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/presentation_check.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wayland_session.h"
#include "tests/support/x_display.h"

namespace {

const std::string showTitle = "Vantrel Engine";
const std::string showApplicationId = applicationId();

// The third title card, a still picture: the show is held there and compared
// with the capture tool's first frame from the same time.
const std::string heldAt = "45.5";
const std::vector<std::string> heldThere = {"--start", heldAt, "--paused", "--mute"};

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Picture shownIn(const std::string& png) {
    RgbPicture read = readRgbPng(png);
    return turnedOver(Picture{read.width, read.height, read.rgb});
}

// Drawn by the capture tool on the compositor too: the frame the held show must show.
const Picture& capturedFrame() {
    static Picture frame;
    if (frame.width == 0) {
        std::string out = makeTemporaryDirectory();
        CaptureRun run =
            runCapture({"--data", binaryDir(), "--start", heldAt, "--at", heldAt, "--png", out});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        frame = shownIn(out + "/045500.png");
    }
    return frame;
}

// The processes whose parent is pid: the display guard's watcher would be one.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return children;
    while (dirent* entry = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %d", &state, &parent) == 2 &&
            parent == pid)
            children.push_back(std::atoi(entry->d_name));
    }
    closedir(proc);
    return children;
}

// The lines of standard error other than the frame trace.
std::vector<std::string> messagesOf(const ShowProcess& show) {
    std::vector<std::string> lines;
    std::string err = readStderr(show);
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        if (end == std::string::npos)
            end = err.size();
        std::string line = err.substr(start, end - start);
        if (line.rfind("vantrel: frame ", 0) != 0)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

long countContaining(const std::vector<std::string>& lines, const std::string& text) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(text) != line.npos; });
}

struct OnWayland : ::testing::Test {
    WaylandSession session;
    ShowProcess show;
    XServer xServer; // only where a test falls back to X11

    void SetUp() override { startSession(1920, 1080); }
    void TearDown() override {
        killProgram(show);
        stopWaylandSession(session);
        stopXServer(xServer);
    }

    void startSession(int width, int height) {
        stopWaylandSession(session);
        startWaylandSession(session, width, height);
        if (!session.running()) {
            if (skipsAreFailures())
                FAIL() << session.problem << "\nCI=true: the Wayland tests must run";
            GTEST_SKIP() << session.problem;
        }
        useWaylandSessionHere(session);
    }

    void launch(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {}) {
        renewWaylandKeyboard(session);
        show = launchProgram(xServer, "", "",
                             joined(joined(waylandEnvironment(session), {frameTrace}), environment),
                             arguments);
    }

    // The show's window once its first frame is drawn.
    FoundWindow showWindow() {
        FoundWindow found = waitForWaylandWindow(session, show.pid, showTitle);
        if (found.found && !waitForFramesAfter(show, 0, 60))
            found.found = false;
        return found;
    }

    // The dialog has no caption: the show's window without a title.
    FoundWindow dialogWindow() { return waitForWaylandWindow(session, show.pid, ""); }

    // Tab goes to "OK", then "FullScreen", then "Exit"; Return or Space
    // presses. Each key is up again before the dialog goes.
    void answerDialog(const std::vector<std::string>& keys) {
        for (const std::string& key : keys)
            tapWaylandKey(session, key);
    }

    std::string screenshotOf(WaylandRect rect) {
        std::string path = makeTemporaryDirectory() + "/shown.png";
        EXPECT_TRUE(waylandScreenshot(session, path, rect)) << "grim took no screenshot";
        return path;
    }

    // The held frame scaled to fit the rectangle, black around it; checked
    // again until it holds (the compositor shows a resized window's frame a
    // little later), then reported as it was at the last look.
    void expectHeldFrameFills(WaylandRect rect) {
        PresentationBreaks breaks;
        Picture shown;
        for (int tries = 0; tries < 100; ++tries) {
            shown = shownIn(screenshotOf(rect));
            ASSERT_EQ(shown.width, rect.width);
            PixelRect picture =
                fittedRect(showFrameSize, {shown.width, shown.height}, ScaleFit::fit);
            breaks = presentationBreaks(capturedFrame(), shown, picture, ScaleFilter::linear);
            if (breaks.bars == 0 && breaks.picture == 0)
                break;
            sleepSeconds(0.1);
        }
        EXPECT_EQ(breaks.bars, 0) << rect.width << "x" << rect.height;
        EXPECT_EQ(breaks.picture, 0) << rect.width << "x" << rect.height;
    }

    WaylandWindow windowNow() {
        for (const WaylandWindow& window : listWaylandWindows(session))
            if (window.pid == show.pid && window.title == showTitle)
                return window;
        return WaylandWindow{};
    }

    bool waitForFullScreen(bool fullScreen) {
        for (int tries = 0; tries < 200; ++tries) {
            if (windowNow().fullScreen == fullScreen)
                return true;
            sleepSeconds(0.05);
        }
        return false;
    }

    void expectNativeClient(const WaylandWindow& window) {
        EXPECT_EQ(window.shell, "xdg_shell");
        EXPECT_EQ(window.appId, showApplicationId);
    }
};

// Started without options, the dialog comes on the compositor itself (a
// native client with the show's application id); "OK" starts the show in a
// native window, "Exit" ends the program before any window.
TEST_F(OnWayland, TheDialogComesNativelyAndItsButtonsWork) {
    struct Case {
        const char* button;
        std::vector<std::string> keys;
    } cases[] = {{"OK", {"Tab", "Return"}}, {"Exit", {"Tab", "Tab", "Tab", "Return"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        launch({"--mute"});
        FoundWindow dialog = dialogWindow();
        ASSERT_TRUE(dialog.found) << readStderr(show);
        expectNativeClient(dialog.window);
        answerDialog(c.keys);
        if (std::string(c.button) == "Exit") {
            ASSERT_TRUE(waitForExit(show, 30));
            EXPECT_EQ(show.exitStatus, 0);
            EXPECT_EQ(framesShown(show).frames, 0);
            continue;
        }
        FoundWindow window = showWindow();
        ASSERT_TRUE(window.found) << readStderr(show);
        expectNativeClient(window.window);
        EXPECT_FALSE(waitForWaylandWindow(session, show.pid, "", 0).found) << "the dialog stayed";
        EXPECT_EQ(countContaining(messagesOf(show), "video driver"), 0) << readStderr(show);
        holdWaylandKeyUntilExit(session, show, "Escape");
        ASSERT_TRUE(waitForExit(show, 20));
        EXPECT_EQ(show.exitStatus, 0) << readStderr(show);
    }
}

// The held frame fills the window scaled to fit: tiled over the whole
// output, and floating at its own 800x600, where it is the frame itself.
TEST_F(OnWayland, TheShowsPictureIsTheCapturedFrameScaled) {
    launch(joined({"--window"}, heldThere));
    FoundWindow window = showWindow();
    ASSERT_TRUE(window.found) << readStderr(show);
    EXPECT_EQ(window.window.rect.width, 1920);
    expectHeldFrameFills(window.window.rect);

    ASSERT_TRUE(swayCommand(session, "[pid=" + std::to_string(show.pid) + "] floating enable"));
    WaylandRect floating;
    for (int tries = 0; tries < 100 && floating.width != 800; ++tries) {
        sleepSeconds(0.05);
        floating = windowNow().rect;
    }
    ASSERT_EQ(floating.width, 800);
    ASSERT_EQ(floating.height, 600);
    expectHeldFrameFills(floating);
    EXPECT_TRUE(shownIn(screenshotOf(floating)).rgb == capturedFrame().rgb) << "not byte for byte";
    EXPECT_EQ(framesShown(show).frames, 1) << "a held show draws no new frame";
}

// Full screen from the dialog's "FullScreen" and from --fullscreen covers the
// output at its own size, the frame scaled between black bars (at the sides
// on a wide output, above and below on a 5:4 one); no mode is switched, no
// watcher for one starts and no "Mode Switch Failed" box comes. F11 goes back
// to a window.
TEST_F(OnWayland, FullScreenCoversTheOutputAndTouchesNoMode) {
    struct Case {
        const char* how;
        int width, height;
        std::vector<std::string> arguments;
        std::vector<std::string> dialogKeys;
    } cases[] = {
        {"the dialog's FullScreen",
         1920,
         1080,
         heldThere,
         {"Tab", "Tab", "space", "Tab", "Tab", "Return"}},
        {"--fullscreen", 1280, 1024, joined({"--fullscreen"}, heldThere), {}},
        {"--fullscreen-desktop", 1280, 1024, joined({"--fullscreen-desktop"}, heldThere), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        startSession(c.width, c.height);
        std::string mode = waylandOutputMode(session);
        launch(c.arguments);
        if (!c.dialogKeys.empty()) {
            ASSERT_TRUE(dialogWindow().found) << readStderr(show);
            answerDialog(c.dialogKeys);
        }
        FoundWindow window = showWindow();
        ASSERT_TRUE(window.found) << readStderr(show);
        ASSERT_TRUE(waitForFullScreen(true));
        WaylandRect output = waylandOutputRect(session);
        WaylandRect covered = windowNow().rect;
        EXPECT_EQ(covered.x, output.x);
        EXPECT_EQ(covered.y, output.y);
        EXPECT_EQ(covered.width, c.width);
        EXPECT_EQ(covered.height, c.height);
        expectHeldFrameFills(output);
        EXPECT_EQ(waylandOutputMode(session), mode);
        EXPECT_TRUE(childrenOf(show.pid).empty()) << "a display-mode watcher runs";
        EXPECT_EQ(readStderr(show).find("Mode Switch Failed"), std::string::npos)
            << readStderr(show);
        EXPECT_EQ(listWaylandWindows(session).size(), 1u) << "a box or another window came";

        pressWaylandKey(session, "F11");
        EXPECT_TRUE(waitForFullScreen(false)) << "F11 did not leave full screen";
        killProgram(show);
        EXPECT_EQ(waylandOutputMode(session), mode);
    }
}

// Hidden (in sway's scratchpad, or on a workspace not shown) the show goes on
// with the music; shown again, it draws at the music's position. Closed
// while hidden, it ends with exit code 0: nothing waits for a compositor
// that does not draw it.
TEST_F(OnWayland, HiddenAndShownAgainItPlaysOnAtTheMusicsPosition) {
    for (bool scratchpad : {true, false}) {
        SCOPED_TRACE(scratchpad ? "in the scratchpad" : "on another workspace");
        launch({"--window", "--mute"});
        ASSERT_TRUE(showWindow().found) << readStderr(show);
        std::string criteria = "[pid=" + std::to_string(show.pid) + "] ";
        std::string hide = scratchpad ? criteria + "move scratchpad" : "workspace 2";
        std::string showAgain = scratchpad ? criteria + "scratchpad show" : "workspace 1";
        for (int cycle = 1; cycle <= 2; ++cycle) {
            SCOPED_TRACE(cycle);
            ASSERT_TRUE(swayCommand(session, hide));
            ASSERT_FALSE(windowNow().visible);
            TimeAway away = leaveShow(show);
            sleepSeconds(1.5); // a person away for a moment
            ASSERT_TRUE(swayCommand(session, showAgain));
            comeBackToShow(away, show);
            ASSERT_TRUE(waitForFramesAfter(show, away.framesBack + 1, 30))
                << "drawing did not go on";
            EXPECT_GE(framesShown(show).lastMs, leastTimeBack(away));
        }
        ASSERT_TRUE(swayCommand(session, hide));
        ASSERT_TRUE(swayCommand(session, criteria + "kill"));
        ASSERT_TRUE(waitForExit(show, 30)) << "a hidden show did not answer the close";
        EXPECT_EQ(show.exitStatus, 0) << readStderr(show);
        swayCommand(session, "workspace 1");
    }
}

// A warning box comes on the compositor as our own GTK box (no helper
// program): a data set without its clip gives "Failed To Open The AVI
// Stream"; Return answers it and the show plays on, full screen.
TEST_F(OnWayland, AWarningBoxComesAndReturnAnswersIt) {
    ScratchDir folder("no-clip");
    std::filesystem::create_directory(folder.path() / "data");
    for (const char* part : {"3d", "music", "overlay", "textures"})
        std::filesystem::create_directory_symlink(binaryDir() + "/data/" + part,
                                                  folder.path() / "data" / part);
    launch({"--fullscreen", "--mute", "--data-dir", folder.str()});
    FoundWindow box = waitForWaylandWindow(session, show.pid, "Error");
    ASSERT_TRUE(box.found) << readStderr(show);
    expectNativeClient(box.window);
    EXPECT_NE(readStderr(show).find("Error: Failed To Open The AVI Stream"), std::string::npos)
        << readStderr(show);
    EXPECT_EQ(framesShown(show).frames, 0) << "the show went on before the box was answered";
    tapWaylandKey(session, "Return");
    ASSERT_TRUE(showWindow().found) << readStderr(show);
    EXPECT_FALSE(waitForWaylandWindow(session, show.pid, "Error", 0).found) << "the box stayed";
    EXPECT_TRUE(waitForFullScreen(true));
}

// Escape, F1 and the compositor's close each end the show with exit code 0,
// its window gone.
TEST_F(OnWayland, EveryWayOutEndsWithExitCodeZero) {
    for (const char* way : {"Escape", "F1", "close"}) {
        SCOPED_TRACE(way);
        launch({"--window", "--mute"});
        ASSERT_TRUE(showWindow().found) << readStderr(show);
        if (std::string(way) == "close")
            ASSERT_TRUE(swayCommand(session, "[pid=" + std::to_string(show.pid) + "] kill"));
        else
            holdWaylandKeyUntilExit(session, show, way);
        ASSERT_TRUE(waitForExit(show, 20)) << "still running after " << way;
        EXPECT_EQ(show.exitStatus, 0) << readStderr(show);
        EXPECT_TRUE(waitForNoWaylandWindow(session, show.pid, 5));
    }
}

// The player's keys on Wayland: Down moves the show back, Space holds it and
// lets it go on, F11 and Alt+Enter switch full screen.
TEST_F(OnWayland, ThePlayersKeysWork) {
    launch({"--window", "--mute", "--start", "100"});
    ASSERT_TRUE(showWindow().found) << readStderr(show);

    FrameCount before = framesShown(show);
    pressWaylandKey(session, "Down");
    ASSERT_TRUE(waitForFramesAfter(show, framesShown(show).frames + 1));
    EXPECT_LT(framesShown(show).lastMs, before.lastMs) << "Down did not seek";

    pressWaylandKey(session, "space");
    ASSERT_TRUE(waitForNoFrames(show, 1.0)) << "frames came while paused";
    pressWaylandKey(session, "space");
    EXPECT_TRUE(waitForFramesAfter(show, framesShown(show).frames)) << "Space did not resume";

    for (const char* modifier : {"", "alt"}) {
        SCOPED_TRACE(modifier);
        std::string key = modifier[0] == '\0' ? "F11" : "Return";
        pressWaylandKey(session, key, modifier);
        EXPECT_TRUE(waitForFullScreen(true));
        pressWaylandKey(session, key, modifier);
        EXPECT_TRUE(waitForFullScreen(false));
    }
    EXPECT_TRUE(isRunning(show));
}

// The video driver: Wayland in a Wayland session, X11 when asked for (by
// --video-driver or SDL_VIDEODRIVER); a compositor socket that answers not
// is one line naming the driver and the socket tried, then X11, unless
// Wayland was forced; an unknown driver is bad usage.
TEST_F(OnWayland, TheVideoDriverIsChosenAndFallsBackToX11) {
    xServer = startXServer(1024, 768);
    ASSERT_FALSE(xServer.display.empty()) << "no Xvfb";
    std::string missing = "WAYLAND_DISPLAY=wayland-missing";
    struct Case {
        const char* name;
        std::vector<std::string> arguments, environment;
        const char* playsOn; // "wayland", "x11" or "" for none
        int exitStatus;      // when it plays on none
        long driverLines;    // lines naming a video driver that cannot start
    } cases[] = {
        {"a Wayland session", {}, {}, "wayland", 0, 0},
        {"--video-driver x11", {"--video-driver", "x11"}, {}, "x11", 0, 0},
        {"SDL_VIDEODRIVER=x11", {}, {"SDL_VIDEODRIVER=x11"}, "x11", 0, 0},
        {"no compositor", {}, {missing}, "x11", 0, 1},
        {"no compositor, Wayland forced", {"--video-driver", "wayland"}, {missing}, "", 255, 1},
        {"no compositor, SDL_VIDEODRIVER=wayland",
         {},
         {missing, "SDL_VIDEODRIVER=wayland"},
         "",
         255,
         1},
        {"an unknown driver", {"--video-driver", "directfb"}, {}, "", usageExitCode, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launch(joined({"--window", "--mute"}, c.arguments), c.environment);
        std::string on = c.playsOn;
        if (on.empty()) {
            ASSERT_TRUE(waitForExit(show, 30));
            EXPECT_EQ(show.exitStatus, c.exitStatus) << readStderr(show);
        } else {
            ASSERT_TRUE(waitForFramesAfter(show, 0, 60)) << readStderr(show);
        }
        bool onX = !listWindows(xServer.display, showTitle).empty();
        bool onWayland = waitForWaylandWindow(session, show.pid, showTitle, 0).found;
        EXPECT_EQ(onX, on == "x11");
        EXPECT_EQ(onWayland, on == "wayland");
        std::vector<std::string> messages = messagesOf(show);
        EXPECT_EQ(countContaining(messages, "video driver cannot start"), c.driverLines)
            << readStderr(show);
        if (c.driverLines > 0) {
            std::string tried = session.runtimeDir + "/wayland-missing";
            EXPECT_EQ(countContaining(messages, "the wayland video driver cannot start: no "
                                                "compositor answers at " +
                                                    tried),
                      1)
                << readStderr(show);
            EXPECT_EQ(countContaining(messages, "; trying x11"), on == "x11" ? 1 : 0);
        }
        if (std::string(c.name) == "an unknown driver") {
            EXPECT_EQ(countContaining(messages, "--video-driver wants wayland or x11, not "
                                                "'directfb'"),
                      1)
                << readStderr(show);
        }
        killProgram(show);
    }
}

} // namespace
