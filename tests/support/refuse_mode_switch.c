/* A display that lists its modes but takes none of them: preloaded into the
   real program (LD_PRELOAD), every change of a CRTC's mode through RandR
   answers "failed", as a display does that cannot drive the mode it listed.
   The program sees the refusal only when its full-screen window shows. */
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

Status XRRSetCrtcConfig(Display* display, XRRScreenResources* resources, RRCrtc crtc,
                        Time timestamp, int x, int y, RRMode mode, Rotation rotation,
                        RROutput* outputs, int noutputs) {
    (void)display, (void)resources, (void)crtc, (void)timestamp, (void)x, (void)y, (void)mode,
        (void)rotation, (void)outputs, (void)noutputs;
    return RRSetConfigFailed;
}
