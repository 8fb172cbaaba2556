// A display that goes away under the show: Xlib's own answer is exit(), whose
// exit handlers would close SDL through the broken connection and wait on it
// for ever; the show ends at once instead, like a crash does.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/display_guard_internal.h"
#include "platform/window_internal.h"

static int endOnLostDisplay(Display*) {
    static const char line[] = "vantrel: the connection to the display was lost\n";
    ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    (void)written;
    guardRestoreDisplayModeNow();
    std::_Exit(1);
}

void platformEndOnLostDisplay() {
    XSetIOErrorHandler(endOnLostDisplay);
}
