// Window events and keyboard controls.
//
// The events keep the shell's key flags and visible flag and the viewport;
// the keyboard controls (the update hook) read the keys once per frame,
// level-triggered: Escape and F1 end the show, the arrows seek the music.
// The player's keys act once per press, as they come: F11 and Alt+Enter
// switch between the window and full screen, Space pauses and resumes.
#include "shell/window_events.h"

#include "media/music.h"
#include "shell/display_window.h"

static void pressPlayerKey(ShellState& shell, Key key) {
    // No frame runs the controls while paused; the quit keys still end it.
    if (shell.paused && (key == keyEscape || key == keyF1))
        shell.quitRequested = true;
    if (key == keyF11 || key == keyAltEnter)
        shell.fullScreenToggled = true;
    if (key == keySpace) {
        shell.paused = !shell.paused;
        pauseMusic(shell.paused);
    }
}

void handleWindowEvent(ShellState& shell, const WindowEvent& event) {
    switch (event.kind) {
    case WindowEventKind::keyPressed:
        if (!event.repeated)
            pressPlayerKey(shell, event.key);
        shell.keys[event.key] = true;
        break;
    case WindowEventKind::keyReleased:
        shell.keys[event.key] = false;
        break;
    case WindowEventKind::closeRequested:
        shell.quitRequested = true;
        break;
    case WindowEventKind::minimised:
        shell.visible = false;
        break;
    case WindowEventKind::restored:
    case WindowEventKind::resized:
        // The show's frame keeps its size; the presentation fits it to the
        // window's new one.
        shell.visible = true;
        shell.presentAgain = true;
        reshapeViewport(shell.frame.width, shell.frame.height);
        break;
    case WindowEventKind::terminated:
        shell.signal = event.signal;
        shell.quitRequested = true;
        break;
    }
}

// The controls, in this order; each seek is measured from the previous
// frame's demoTime, so the last held arrow decides.
void demoUpdate(ShellState& shell) {
    const bool* keys = shell.keys;
    if (keys[keyEscape] || keys[keyF1])
        shell.quitRequested = true;
    if (keys[keyLeft])
        seekMusic(-500.0f);
    if (keys[keyRight])
        seekMusic(+500.0f);
    if (keys[keyUp])
        seekMusic(+5000.0f);
    if (keys[keyDown])
        seekMusic(-5000.0f);
}
