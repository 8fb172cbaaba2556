// The display guard's side in the show's own process, used by the window:
// the watcher process (started by platformGuardDisplayMode) takes note of the
// display's mode before the show switches it, and puts it back when asked or
// when the show's process is gone, however it went.
#pragma once

// Asks the watcher to note the display's mode as it is now; returns once it
// has (or at once when there is no watcher).
void guardNoteDisplayMode();
// Asks the watcher to give the noted mode back now and waits a little for it.
// Async-signal-safe: the crash handlers call it.
void guardRestoreDisplayModeNow();
// The show gave the mode back itself: the watcher leaves without touching it.
void guardStandDown();
