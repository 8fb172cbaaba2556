// The display guard: a small watcher process that gives the display its mode
// back when the show cannot do it itself.
//
// It is forked at the very start, while the process still has one thread, so
// that it may use Xlib freely, and it talks with the show over a socket pair.
// The show sends one byte per request: 'n' note the mode as it is now (the
// watcher opens a connection of its own to the display and reads the RandR
// configuration), 'r' give the noted mode back now, 'd' stand down. The
// watcher answers 'n' and 'r' with one byte once done. When the show's end of
// the socket closes without 'd' (the process died: SIGKILL, a crash, a signal
// nobody handles), the watcher gives the noted mode back and leaves.
//
// The watcher leaves the show's process group and session and ignores the
// terminal's signals, so that a signal sent to the whole group (a closed
// terminal, Ctrl-C, a kill of the group) does not end it before the show.
// The cursor needs no watcher: it is hidden on the show's window alone, and
// comes back when the window goes with the process.
#include "platform/display_guard_internal.h"
#include "platform/window.h"
#include "platform/window_internal.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace {

constexpr char noteRequest = 'n';
constexpr char restoreRequest = 'r';
constexpr char standDownRequest = 'd';
constexpr char doneAnswer = 'k';

// The show's side: its end of the socket, -1 when there is no watcher.
struct {
    int socket = -1;
    volatile sig_atomic_t noted = 0;
} guard;

// ---------------------------------------------------------------------------
// The watcher's side

struct CrtcSetting {
    RRCrtc crtc;
    RRMode mode;
    int x, y;
    Rotation rotation;
    std::vector<RROutput> outputs;
};

struct DisplaySetting {
    int width = 0, height = 0, widthMm = 0, heightMm = 0;
    std::vector<CrtcSetting> crtcs;
};

Display* display = nullptr;
bool modeNoted = false;
DisplaySetting noted;

int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

bool readSetting(DisplaySetting& setting) {
    Window root = DefaultRootWindow(display);
    Window unusedRoot;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(display, root, &unusedRoot, &x, &y, &width, &height, &border, &depth))
        return false;
    setting.width = static_cast<int>(width);
    setting.height = static_cast<int>(height);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr)
        return false;
    setting.crtcs.clear();
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (info == nullptr)
            continue;
        setting.crtcs.push_back(CrtcSetting{resources->crtcs[i], info->mode, info->x, info->y,
                                            info->rotation,
                                            std::vector<RROutput>(info->outputs,
                                                                  info->outputs + info->noutput)});
        XRRFreeCrtcInfo(info);
    }
    XRRFreeScreenResources(resources);
    return true;
}

bool sameCrtc(const CrtcSetting& a, const CrtcSetting& b) {
    return a.mode == b.mode && a.x == b.x && a.y == b.y && a.rotation == b.rotation &&
           a.outputs == b.outputs;
}

void noteMode() {
    if (display == nullptr)
        display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    int screen = DefaultScreen(display);
    noted.widthMm = DisplayWidthMM(display, screen);
    noted.heightMm = DisplayHeightMM(display, screen);
    modeNoted = readSetting(noted);
}

// Every CRTC that changed goes off first, so that the screen can take its
// old size, then comes back as it was; the server is held meanwhile, as SDL
// holds it for its own switch.
void restoreMode() {
    DisplaySetting now;
    if (!modeNoted || !readSetting(now))
        return;
    std::vector<const CrtcSetting*> changed;
    for (const CrtcSetting& before : noted.crtcs) {
        bool same = false;
        for (const CrtcSetting& current : now.crtcs)
            if (current.crtc == before.crtc)
                same = sameCrtc(current, before);
        if (!same)
            changed.push_back(&before);
    }
    bool resized = now.width != noted.width || now.height != noted.height;
    if (changed.empty() && !resized)
        return;
    Window root = DefaultRootWindow(display);
    XGrabServer(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources != nullptr) {
        for (const CrtcSetting* crtc : changed)
            XRRSetCrtcConfig(display, resources, crtc->crtc, CurrentTime, 0, 0, None, RR_Rotate_0,
                             nullptr, 0);
        if (resized)
            XRRSetScreenSize(display, root, noted.width, noted.height, noted.widthMm,
                             noted.heightMm);
        for (const CrtcSetting* crtc : changed)
            XRRSetCrtcConfig(display, resources, crtc->crtc, CurrentTime, crtc->x, crtc->y,
                             crtc->mode, crtc->rotation,
                             const_cast<RROutput*>(crtc->outputs.data()),
                             static_cast<int>(crtc->outputs.size()));
        XRRFreeScreenResources(resources);
    }
    XUngrabServer(display);
    XSync(display, False);
    std::fprintf(stderr, "vantrel: the display has its mode of %dx%d back\n", noted.width,
                 noted.height);
}

[[noreturn]] void runWatcher(int socket) {
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
        ::signal(signal, SIG_IGN);
    setsid();
    XSetErrorHandler(ignoreXError);
    for (;;) {
        char request = 0;
        ssize_t n = recv(socket, &request, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) { // the show is gone without standing the watcher down
            restoreMode();
            _exit(0);
        }
        if (request == standDownRequest)
            _exit(0);
        if (request == noteRequest)
            noteMode();
        else if (request == restoreRequest)
            restoreMode();
        send(socket, &doneAnswer, 1, MSG_NOSIGNAL);
    }
}

// ---------------------------------------------------------------------------
// The show's side; async-signal-safe where the crash path calls it.

bool ask(char request, int timeoutMs) {
    if (guard.socket < 0 || send(guard.socket, &request, 1, MSG_NOSIGNAL) != 1)
        return false;
    pollfd answer{guard.socket, POLLIN, 0};
    for (;;) {
        int ready = poll(&answer, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char done = 0;
        return recv(guard.socket, &done, 1, 0) == 1;
    }
}

} // namespace

void platformGuardDisplayMode() {
    // Only an X server lets the show switch the mode, and so needs it back.
    if (guard.socket >= 0 || !videoDriverIsX11())
        return;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        runWatcher(ends[1]);
    }
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return;
    }
    guard.socket = ends[0];
}

void guardNoteDisplayMode() {
    guard.noted = ask(noteRequest, 5000) ? 1 : 0;
}

void guardRestoreDisplayModeNow() {
    int saved = errno;
    if (guard.noted)
        ask(restoreRequest, 3000);
    errno = saved;
}

void guardStandDown() {
    if (guard.socket < 0)
        return;
    char request = standDownRequest;
    send(guard.socket, &request, 1, MSG_NOSIGNAL);
    close(guard.socket);
    guard.socket = -1;
    guard.noted = 0;
}
