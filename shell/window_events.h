// The show's only input path: the window's events (keys, close request,
// minimised, restored, resized) kept in the shell's state, and the keyboard
// controls, which read the keys once per frame.
#pragma once

#include "effects/frame_size.h"
#include "platform/window.h"

// Written by the shell alone: the window's events, the display window and the
// keyboard controls.
struct ShellState {
    bool keys[keyCount];    // true while the key is down
    bool visible;           // frames are drawn only while true
    bool quitRequested;     // the loop ends at its next pass
    int signal;             // the signal that ended the show, or 0
    FrameSize frame;        // the show's own frame, whatever the window's size
    bool paused;            // Space: the music holds, no frame is drawn
    bool fullScreenToggled; // F11 or Alt+Enter, not yet carried out
    bool presentAgain;      // the window needs the last frame shown again
    bool pauseAfterFrame;   // started paused: the first frame is drawn, then held
};

void handleWindowEvent(ShellState& shell, const WindowEvent& event);

// The update hook: the keyboard controls, level-triggered. Escape and F1 end
// the show, the arrows seek the music.
void demoUpdate(ShellState& shell);
