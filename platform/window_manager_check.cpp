// Whether a window manager runs on the X display: one that does marks the
// root window with a window of its own, which outlives no window manager.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/window_internal.h"

static int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

// The window the property names, where it names one that exists.
static Window checkWindow(Display* display, Window of, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        named = *reinterpret_cast<Window*>(data);
    if (data != nullptr)
        XFree(data);
    return named;
}

bool windowManagerRuns() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    int (*before)(Display*, XErrorEvent*) = XSetErrorHandler(ignoreError);
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    Window named = check == None ? None : checkWindow(display, DefaultRootWindow(display), check);
    // A window manager that has gone leaves the property naming a window
    // that no longer exists, or one that does not name itself.
    bool runs = named != None && checkWindow(display, named, check) == named;
    XSync(display, False);
    XSetErrorHandler(before);
    XCloseDisplay(display);
    return runs;
}
