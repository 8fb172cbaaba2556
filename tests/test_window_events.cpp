// The window's events in the shell's state (keys, visible flag, viewport,
// quit), the keyboard controls' quit keys and the base projection.
#include <GL/gl.h>
#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "shell/display_window.h"
#include "shell/window_events.h"
#include "tests/support/gl_test.h"
#include "tests/support/x_display.h"

namespace {

struct ShellEvents : GlTest {
    ShellState shell{};

    void SetUp() override {
        GlTest::SetUp();
        shell = ShellState{};
    }
    void send(WindowEventKind kind, Key key = keyEscape, int width = 0, int height = 0,
              int signal = 0) {
        handleWindowEvent(shell, WindowEvent{kind, key, width, height, signal, false});
    }
    static void expectViewport(int width, int height) {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], width);
        EXPECT_EQ(viewport[3], height);
    }
};

TEST_F(ShellEvents, KeyFlagsFollowPressAndRelease) {
    send(WindowEventKind::keyPressed, keyLeft);
    EXPECT_TRUE(shell.keys[keyLeft]);
    send(WindowEventKind::keyPressed, keyEscape);
    send(WindowEventKind::keyReleased, keyLeft);
    EXPECT_FALSE(shell.keys[keyLeft]);
    EXPECT_TRUE(shell.keys[keyEscape]);
    for (int key : {keyF1, keyRight, keyUp, keyDown})
        EXPECT_FALSE(shell.keys[key]) << "key " << key;
    EXPECT_FALSE(shell.quitRequested) << "a key ends the show only in the next frame's update";
}

// The show's frame keeps its size whatever the window's: a restore or a
// resize sets the viewport for the frame and asks for the picture again.
TEST_F(ShellEvents, MinimisingHidesAndRestoringOrResizingShowsAndReshapes) {
    shell.frame = showFrameSize;
    shell.visible = true;
    send(WindowEventKind::minimised);
    EXPECT_FALSE(shell.visible);

    glViewport(0, 0, 10, 10);
    send(WindowEventKind::restored, keyEscape, 640, 480);
    EXPECT_TRUE(shell.visible);
    EXPECT_TRUE(shell.presentAgain);
    expectViewport(800, 600);

    shell.visible = false;
    shell.presentAgain = false;
    glViewport(0, 0, 10, 10);
    send(WindowEventKind::resized, keyEscape, 1024, 700);
    EXPECT_TRUE(shell.visible);
    EXPECT_TRUE(shell.presentAgain);
    expectViewport(800, 600);
}

// F11 and Alt+Enter ask once per press for the other kind of window; Space
// pauses and resumes; the keyboard's auto-repeat does neither again.
TEST_F(ShellEvents, PlayerKeysActOncePerPress) {
    for (Key key : {keyF11, keyAltEnter}) {
        shell = ShellState{};
        handleWindowEvent(shell, WindowEvent{WindowEventKind::keyPressed, key, 0, 0, 0, false});
        EXPECT_TRUE(shell.fullScreenToggled) << "key " << key;
        shell.fullScreenToggled = false;
        handleWindowEvent(shell, WindowEvent{WindowEventKind::keyPressed, key, 0, 0, 0, true});
        EXPECT_FALSE(shell.fullScreenToggled) << "key " << key << " repeated";
    }
    shell = ShellState{};
    auto pressSpace = [this](bool repeated) {
        handleWindowEvent(shell,
                          WindowEvent{WindowEventKind::keyPressed, keySpace, 0, 0, 0, repeated});
        handleWindowEvent(shell,
                          WindowEvent{WindowEventKind::keyReleased, keySpace, 0, 0, 0, false});
    };
    pressSpace(false);
    EXPECT_TRUE(shell.paused);
    pressSpace(true);
    EXPECT_TRUE(shell.paused) << "a repeat is not a new press";
    pressSpace(false);
    EXPECT_FALSE(shell.paused);
}

TEST_F(ShellEvents, CloseRequestAndSignalsEndTheLoop) {
    send(WindowEventKind::closeRequested);
    EXPECT_TRUE(shell.quitRequested);
    EXPECT_EQ(shell.signal, 0);

    shell = ShellState{};
    send(WindowEventKind::terminated, keyEscape, 0, 0, SIGTERM);
    EXPECT_TRUE(shell.quitRequested);
    EXPECT_EQ(shell.signal, SIGTERM);
}

// Escape and F1 end the show from the keyboard controls, once per frame, and
// only while held.
TEST_F(ShellEvents, EscapeOrF1HeldEndsTheShowAtTheNextPass) {
    demoUpdate(shell);
    EXPECT_FALSE(shell.quitRequested);
    for (Key key : {keyEscape, keyF1}) {
        shell = ShellState{};
        shell.keys[key] = true;
        demoUpdate(shell);
        EXPECT_TRUE(shell.quitRequested) << "key " << key;
    }
}

// SDL keeps the screen saver away by itself unless it is allowed, so the
// test allows it first and then starts the show's window system, which must
// turn it off again. A death test in its own process (started afresh, see
// the style) runs that start before anything else in the process has.
TEST(ScreenSaver, StaysAwayWhileTheShowRunsEvenWhereItIsAllowed) {
    ASSERT_TRUE(ensureXDisplay());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
            if (!platformStartWindowSystem())
                std::_Exit(2);
            std::_Exit(SDL_IsScreenSaverEnabled() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "")
        << "exit code 1: the screen saver is on; 2: no window system";
}

// The base projection: 45 degrees vertically, the area's aspect, near 1, far 100,
// with the model-view matrix selected and cleared.
TEST_F(ShellEvents, ReshapeViewportSetsThePerspectiveForTheArea) {
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(3, 4, 5);
    glMatrixMode(GL_PROJECTION);
    reshapeViewport(800, 600);

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(modelview[i], (i % 5 == 0) ? 1.0f : 0.0f);

    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
    EXPECT_NEAR(projection[0], f / (800.0 / 600.0), 1e-5);
    EXPECT_NEAR(projection[5], f, 1e-5);
    EXPECT_NEAR(projection[10], (100.0 + 1.0) / (1.0 - 100.0), 1e-5);
    EXPECT_NEAR(projection[14], 2.0 * 100.0 * 1.0 / (1.0 - 100.0), 1e-5);
    EXPECT_FLOAT_EQ(projection[11], -1.0f);

    // A window squeezed to no height still gets a finite projection.
    reshapeViewport(800, 0);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_TRUE(std::isfinite(projection[0]));
}

} // namespace
