// Window events and keyboard controls.
//
// The events keep the shell's key flags and visible flag and the viewport;
// the keyboard controls (the update hook) read the keys once per frame,
// level-triggered: Escape and F1 end the show, the arrows seek the music.
#include "shell/window_events.h"

#include "media/music.h"
#include "shell/display_window.h"

void handleWindowEvent(ShellState& shell, const WindowEvent& event) {
    switch (event.kind) {
    case WindowEventKind::keyPressed:
    case WindowEventKind::keyReleased:
        shell.keys[event.key] = event.kind == WindowEventKind::keyPressed;
        break;
    case WindowEventKind::closeRequested:
        shell.quitRequested = true;
        break;
    case WindowEventKind::minimised:
        shell.visible = false;
        break;
    case WindowEventKind::restored:
    case WindowEventKind::resized:
        shell.visible = true;
        reshapeViewport(event.width, event.height);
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
