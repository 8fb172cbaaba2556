// The window system, the window and its GL context, and the viewport.
//
// Called once at start-up by the entry point; reshapeViewport again on every
// restore and resize.
#include "shell/display_window.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/window.h"

bool startWindowSystem() {
    if (!platformStartWindowSystem()) {
        platformWarningBox("RegisterClassEx Failed!");
        return false;
    }
    return true;
}

// Full screen when the display lists the mode and really takes it as the
// window shows; the cursor hides with it. Otherwise the warning, after the
// switch was tried, and a window.
static WindowOutcome openFullScreen(const WindowConfig& config) {
    WindowOutcome outcome = WindowOutcome::modeRefused;
    if (platformFindDisplayMode(config.display, config.width, config.height, config.bitsPerPixel))
        outcome = platformOpenWindow(WindowRequest{config.title, config.width, config.height,
                                                   WindowMode::fullscreen, config.display});
    if (outcome == WindowOutcome::modeRefused)
        platformWarningBox("Mode Switch Failed.\nRunning In Windowed Mode.");
    else if (outcome == WindowOutcome::opened)
        platformShowCursor(false);
    return outcome;
}

bool openDisplayWindow(const WindowConfig& config, ShellState& shell) {
    WindowOutcome outcome = WindowOutcome::modeRefused;
    if (config.desktopFullscreen) {
        outcome = platformOpenWindow(WindowRequest{config.title, config.width, config.height,
                                                   WindowMode::desktop, config.display});
        if (outcome == WindowOutcome::opened)
            platformShowCursor(false);
    } else if (config.fullscreen) {
        outcome = openFullScreen(config);
    }
    // Windowed or not, the drawing area is width x height with the window's
    // outer top-left corner at the screen's top-left.
    if (outcome == WindowOutcome::modeRefused)
        outcome = platformOpenWindow(WindowRequest{config.title, config.width, config.height,
                                                   WindowMode::window, config.display});
    if (outcome != WindowOutcome::opened)
        return false;
    shell.visible = true;
    // The show's frame, whatever size the showing reported.
    reshapeViewport(shell.frame.width, shell.frame.height);
    for (bool& key : shell.keys)
        key = false;
    return true;
}

void reshapeViewport(int width, int height) {
    // A window shrunk to no height keeps a finite projection.
    if (height == 0)
        height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height), 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
