// The show's window on SDL2, on the video driver chosen for it (Wayland or
// X11): the window and its GL context, the display mode, the event queue
// turned into the show's typed events, the warning box, the cursor and the
// off-screen context.
//
// There is at most one window. A process that switched the display mode or
// hid the cursor gets both back whichever way it leaves: the exit runs
// platformStopWindowSystem; SIGINT, SIGTERM, SIGHUP and SIGQUIT become an event
// and so end the show in its usual place; a crash gives the mode back in its
// signal handler, through the display guard's watcher, before the process dies
// of it; and a process killed outright leaves it to the watcher alone.
#include "platform/window.h"

#include <GL/gl.h>
#include <SDL.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/display_guard_internal.h"
#include "platform/window_identity.h"
#include "platform/window_internal.h"

static struct {
    bool started;
    bool startFailed; // told once: no driver can start
    bool stopHookRegistered;
    bool warningsToStderrOnly;
    SDL_Window* window;
    SDL_GLContext context;
    bool modeFound;
    SDL_DisplayMode foundMode;
    bool fullScreenWanted;  // the window is full screen while it has the focus
    bool desktopFullScreen; // over the display in its own mode
    // Without a window manager on X nobody sizes a full-screen window: the
    // window covers the display itself, borderless, and this is where it was.
    bool coversDisplayItself;
    SDL_Rect windowedBounds;
    bool cursorHiddenByToggle; // hidden for the desktop's full screen
    bool cursorHidden;         // as the show asked
    volatile sig_atomic_t pendingSignal;
} ws;

using SignalHandler = void (*)(int);
static SignalHandler sdlSignalHandlers[NSIG];
static struct sigaction crashActionsBefore[NSIG];

// ---------------------------------------------------------------------------
// Start and stop

void platformStopWindowSystem() {
    if (!ws.started)
        return;
    // llvmpipe can deadlock joining its threads when the display closes
    // with drawing still queued; let the drawing finish first.
    if (SDL_GL_GetCurrentContext() != nullptr)
        glFinish();
    SDL_ShowCursor(SDL_ENABLE);
    SDL_Quit(); // destroys the window, which gives back the display mode
    ws.started = false;
    ws.window = nullptr;
    ws.context = nullptr;
    ws.fullScreenWanted = false;
    ws.cursorHidden = false;
    // Should SDL have left the display in another mode, the watcher puts the
    // noted one back; then it is no longer needed.
    guardRestoreDisplayModeNow();
    guardStandDown();
}

bool platformSignalPending() {
    return ws.pendingSignal != 0;
}

// Keeps SDL's own handler (it wakes the queue) and notes which signal came,
// so that the queue can report it.
static void noteSignal(int signal) {
    ws.pendingSignal = signal;
    if (signal > 0 && signal < NSIG && sdlSignalHandlers[signal] != nullptr &&
        sdlSignalHandlers[signal] != SIG_DFL && sdlSignalHandlers[signal] != SIG_IGN)
        sdlSignalHandlers[signal](signal);
}

// A crash: the display gets its mode back (the watcher does the work, so that
// the handler stays async-signal-safe), then the signal takes its course with
// the action that stood before. A fault the kernel raised comes again when the
// faulting instruction runs again; a signal sent by kill, raise or abort is
// sent again.
static void restoreAndDie(int signal, siginfo_t* info, void*) {
    guardRestoreDisplayModeNow();
    sigaction(signal, &crashActionsBefore[signal], nullptr);
    if (info == nullptr || info->si_code <= 0 || signal == SIGABRT)
        raise(signal);
}

// A stack of its own, so that a crash from a stack overflow still gets the
// mode back.
static void watchCrashes() {
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction action {};
        action.sa_sigaction = restoreAndDie;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, &crashActionsBefore[signal]);
    }
}

static void watchSignal(int signal) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN)
        return;
    sdlSignalHandlers[signal] = previous.sa_handler;
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// The chosen driver, then each one after it that can be reached, until SDL
// starts on one. SDL's own off-screen or dummy drivers are never fallen back
// on: they would run the show where nobody sees it.
static bool startVideo() {
    const char* driver = videoDriverInUse();
    while (driver != nullptr) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0)
            return true;
        driver = videoDriverFailed(SDL_GetError());
    }
    return false;
}

bool platformStartWindowSystem() {
    if (ws.started)
        return true;
    if (ws.startFailed)
        return false;
    // The compositor and the desktop file know the show by its application id.
    nameApplication();
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (!startVideo()) {
        ws.startFailed = true;
        return false;
    }
    ws.started = true;
    if (std::string(SDL_GetCurrentVideoDriver()) == "x11")
        platformEndOnLostDisplay();
    // The screen saver and the monitor's power saving stay away while the show runs.
    SDL_DisableScreenSaver();
    watchSignal(SIGINT);
    watchSignal(SIGTERM);
    watchSignal(SIGHUP);
    watchSignal(SIGQUIT);
    watchCrashes();
    if (!ws.stopHookRegistered) {
        std::atexit(platformStopWindowSystem);
        ws.stopHookRegistered = true;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Displays and their modes

int platformDisplayCount() {
    if (!platformStartWindowSystem())
        return 0;
    int count = SDL_GetNumVideoDisplays();
    return count > 0 ? count : 1;
}

bool platformFindDisplayMode(int display, int width, int height, int bitsPerPixel) {
    if (!platformStartWindowSystem())
        return false;
    if (videoDriverIsWayland())
        return true;
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0)
            continue;
        // SDL counts the bits that carry colour; a 32-bit mode stores 4 bytes.
        int storedBits = SDL_BYTESPERPIXEL(mode.format) * 8;
        if (mode.w == width && mode.h == height && storedBits == bitsPerPixel) {
            ws.foundMode = mode;
            ws.modeFound = true;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Window

static uint32_t windowFlags(WindowMode mode) {
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    switch (mode) {
    case WindowMode::window:
        return flags | SDL_WINDOW_RESIZABLE;
    case WindowMode::fullscreen:
        return flags | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS;
    case WindowMode::desktop:
        return flags | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE;
    }
    return flags;
}

// The display's top-left corner: where the window opens on it.
static SDL_Rect displayBounds(int display) {
    SDL_Rect bounds{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(display, &bounds) != 0)
        bounds = SDL_Rect{0, 0, 0, 0};
    return bounds;
}

// The desktop's full screen that the window must make itself.
static bool coversDisplayItself(WindowMode mode) {
    return mode == WindowMode::desktop && videoDriverIsX11() && !windowManagerRuns();
}

static SDL_Window* createWindow(const WindowRequest& request) {
    uint32_t flags = windowFlags(request.mode);
    bool itself = coversDisplayItself(request.mode);
    if (itself)
        flags = windowFlags(WindowMode::window) | SDL_WINDOW_BORDERLESS;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // No alpha at all: a compositor would show through a frame buffer with some.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_Rect bounds = displayBounds(request.display);
    int width = itself ? bounds.w : request.width;
    int height = itself ? bounds.h : request.height;
    SDL_Window* window = SDL_CreateWindow(request.title, bounds.x, bounds.y, width, height, flags);
    if (window == nullptr) {
        std::fprintf(stderr, "vantrel: cannot create the window: %s\n", SDL_GetError());
        return nullptr;
    }
    if (request.mode == WindowMode::fullscreen && ws.modeFound)
        SDL_SetWindowDisplayMode(window, &ws.foundMode);
    return window;
}

static SDL_GLContext createCurrentContext(SDL_Window* window) {
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        std::fprintf(stderr, "vantrel: cannot create the OpenGL context: %s\n", SDL_GetError());
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        std::fprintf(stderr, "vantrel: cannot use the OpenGL context: %s\n", SDL_GetError());
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    // The buffer swap is the only pacing: wait for the display where it can.
    // Not on Wayland: a compositor stops answering a surface it does not show
    // (minimised, on another workspace), and a swap that waits for it would
    // hold the loop, keys and close requests included, for as long as the
    // window is hidden. There every frame goes to the compositor at once, and
    // it shows the latest whole one.
    if (videoDriverIsWayland() || SDL_GL_SetSwapInterval(1) != 0)
        SDL_GL_SetSwapInterval(0);
    return context;
}

// Shows the window with its outer top-left corner at the screen's: a window
// manager that adds a frame would otherwise push the frame off the screen or
// the drawing area under it.
static void showAtTopLeft(SDL_Window* window) {
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_ShowWindow(window);
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        int top = 0;
        int left = 0;
        if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0 &&
            (top != 0 || left != 0))
            SDL_SetWindowPosition(window, x + left, y + top);
    }
    SDL_PumpEvents();
}

// Whether the display runs in the found mode now: SDL switches it as the
// full-screen window shows, and a switch refused there is told by nothing else.
static bool inFoundMode(SDL_Window* window) {
    int index = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode current;
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &current) != 0)
        return false;
    return current.w == ws.foundMode.w && current.h == ws.foundMode.h;
}

static void closeWindow() {
    SDL_GL_MakeCurrent(ws.window, nullptr);
    SDL_GL_DeleteContext(ws.context);
    SDL_DestroyWindow(ws.window);
    ws.window = nullptr;
    ws.context = nullptr;
}

// On Wayland no program may switch the display's mode: full screen there is
// the output at its own size, the frame scaled, as the desktop's.
static WindowRequest withoutModeSwitch(WindowRequest request) {
    if (request.mode == WindowMode::fullscreen && videoDriverIsWayland())
        request.mode = WindowMode::desktop;
    return request;
}

WindowOutcome platformOpenWindow(const WindowRequest& asked) {
    if (!ws.started || ws.window != nullptr)
        return WindowOutcome::failed;
    WindowRequest request = withoutModeSwitch(asked);
    bool fullscreen = request.mode == WindowMode::fullscreen && ws.modeFound;
    // The watcher notes the display's own mode before anything switches it.
    if (fullscreen)
        guardNoteDisplayMode();
    SDL_Window* window = createWindow(request);
    if (window == nullptr)
        return WindowOutcome::failed;
    SDL_GLContext context = createCurrentContext(window);
    if (context == nullptr) {
        SDL_DestroyWindow(window);
        return WindowOutcome::failed;
    }
    ws.window = window;
    ws.context = context;
    showApplicationIcon(window);
    showAtTopLeft(window);
    if (fullscreen && !inFoundMode(window)) {
        std::fprintf(stderr, "vantrel: the display did not take the mode %dx%d: %s\n",
                     ws.foundMode.w, ws.foundMode.h, SDL_GetError());
        closeWindow();
        // A switch refused half way may have left the display in neither mode.
        guardRestoreDisplayModeNow();
        return WindowOutcome::modeRefused;
    }
    ws.fullScreenWanted = fullscreen;
    ws.desktopFullScreen = request.mode == WindowMode::desktop;
    ws.coversDisplayItself = coversDisplayItself(request.mode);
    ws.windowedBounds = SDL_Rect{0, 0, request.width, request.height};
    return WindowOutcome::opened;
}

void platformSwapBuffers() {
    if (ws.window != nullptr)
        SDL_GL_SwapWindow(ws.window);
}

void platformDrawableSize(int& width, int& height) {
    width = height = 0;
    if (ws.window != nullptr)
        SDL_GL_GetDrawableSize(ws.window, &width, &height);
}

bool platformFullScreen() {
    return ws.fullScreenWanted || ws.desktopFullScreen;
}

// Full screen of either kind back to the window as it was (SDL gives the
// display its own mode back), or the window to the desktop's full screen.
static void coverDisplay() {
    SDL_GetWindowPosition(ws.window, &ws.windowedBounds.x, &ws.windowedBounds.y);
    SDL_GetWindowSize(ws.window, &ws.windowedBounds.w, &ws.windowedBounds.h);
    SDL_Rect bounds = displayBounds(SDL_GetWindowDisplayIndex(ws.window));
    SDL_SetWindowBordered(ws.window, SDL_FALSE);
    SDL_SetWindowPosition(ws.window, bounds.x, bounds.y);
    SDL_SetWindowSize(ws.window, bounds.w, bounds.h);
    ws.coversDisplayItself = true;
}

static void uncoverDisplay() {
    SDL_SetWindowBordered(ws.window, SDL_TRUE);
    SDL_SetWindowSize(ws.window, ws.windowedBounds.w, ws.windowedBounds.h);
    SDL_SetWindowPosition(ws.window, ws.windowedBounds.x, ws.windowedBounds.y);
    ws.coversDisplayItself = false;
}

void platformToggleDesktopFullScreen() {
    if (ws.window == nullptr)
        return;
    if (platformFullScreen()) {
        if (ws.coversDisplayItself)
            uncoverDisplay();
        else
            SDL_SetWindowFullscreen(ws.window, 0);
        ws.fullScreenWanted = false;
        ws.desktopFullScreen = false;
        if (ws.cursorHiddenByToggle || ws.cursorHidden)
            SDL_ShowCursor(SDL_ENABLE);
        ws.cursorHiddenByToggle = false;
        ws.cursorHidden = false;
    } else {
        if (coversDisplayItself(WindowMode::desktop))
            coverDisplay();
        else
            SDL_SetWindowFullscreen(ws.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        ws.desktopFullScreen = true;
        ws.cursorHiddenByToggle = true;
        SDL_ShowCursor(SDL_DISABLE);
    }
    SDL_RaiseWindow(ws.window);
}

void platformShowCursor(bool show) {
    ws.cursorHidden = !show;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// ---------------------------------------------------------------------------
// Full screen through a loss of focus

// Away from the show: SDL minimises the window and gives the display its own
// mode (where no window manager minimises, the window stays where it is); the
// cursor shows over it.
static void leaveFullScreenForFocus() {
    if (ws.cursorHidden)
        SDL_ShowCursor(SDL_ENABLE);
}

// Back on the show: full screen in the found mode again, wherever SDL left
// it (a window manager that restored the window has SDL switch back by
// itself; without one the window was never minimised and nothing did). True
// when the window had to be put back.
static bool reenterFullScreenForFocus() {
    if (ws.cursorHidden)
        SDL_ShowCursor(SDL_DISABLE);
    int x = -1;
    int y = -1;
    SDL_GetWindowPosition(ws.window, &x, &y);
    if (inFoundMode(ws.window) && x == 0 && y == 0 &&
        (SDL_GetWindowFlags(ws.window) & SDL_WINDOW_FULLSCREEN) != 0)
        return false;
    SDL_SetWindowFullscreen(ws.window, 0);
    SDL_SetWindowDisplayMode(ws.window, &ws.foundMode);
    SDL_SetWindowFullscreen(ws.window, SDL_WINDOW_FULLSCREEN);
    SDL_RaiseWindow(ws.window);
    return true;
}

// ---------------------------------------------------------------------------
// Events

static bool keyFor(SDL_Keycode code, uint16_t modifiers, Key& key) {
    switch (code) {
    case SDLK_ESCAPE:
        key = keyEscape;
        return true;
    case SDLK_F1:
        key = keyF1;
        return true;
    case SDLK_LEFT:
        key = keyLeft;
        return true;
    case SDLK_RIGHT:
        key = keyRight;
        return true;
    case SDLK_UP:
        key = keyUp;
        return true;
    case SDLK_DOWN:
        key = keyDown;
        return true;
    case SDLK_F11:
        key = keyF11;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        key = keyAltEnter;
        return (modifiers & KMOD_ALT) != 0;
    case SDLK_SPACE:
        key = keySpace;
        return true;
    default:
        return false;
    }
}

static void readDrawableSize(WindowEvent& event) {
    event.width = event.height = 0;
    if (ws.window != nullptr)
        SDL_GL_GetDrawableSize(ws.window, &event.width, &event.height);
}

static bool eventFromWindowEvent(const SDL_WindowEvent& from, WindowEvent& event) {
    switch (from.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (ws.fullScreenWanted)
            leaveFullScreenForFocus();
        return false;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!ws.fullScreenWanted || !reenterFullScreenForFocus())
            return false;
        event.kind = WindowEventKind::restored;
        readDrawableSize(event);
        return true;
    case SDL_WINDOWEVENT_CLOSE:
        event.kind = WindowEventKind::closeRequested;
        return true;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        event.kind = WindowEventKind::minimised;
        return true;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        event.kind = WindowEventKind::restored;
        readDrawableSize(event);
        return true;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        event.kind = WindowEventKind::resized;
        readDrawableSize(event);
        return true;
    case SDL_WINDOWEVENT_EXPOSED:
        event.kind = WindowEventKind::exposed;
        return true;
    default:
        return false;
    }
}

static bool eventFrom(const SDL_Event& from, WindowEvent& event) {
    event = WindowEvent{};
    switch (from.type) {
    case SDL_WINDOWEVENT:
        return eventFromWindowEvent(from.window, event);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        event.kind =
            from.type == SDL_KEYDOWN ? WindowEventKind::keyPressed : WindowEventKind::keyReleased;
        event.repeated = from.key.repeat != 0;
        // Return counts as released whatever the modifiers are by then.
        return keyFor(from.key.keysym.sym,
                      from.type == SDL_KEYUP ? static_cast<uint16_t>(KMOD_ALT)
                                             : from.key.keysym.mod,
                      event.key);
    default:
        return false;
    }
}

static bool takeSignal(WindowEvent& event) {
    if (ws.pendingSignal == 0)
        return false;
    event = WindowEvent{};
    event.kind = WindowEventKind::terminated;
    event.signal = ws.pendingSignal;
    ws.pendingSignal = 0;
    return true;
}

bool platformPollEvent(WindowEvent& event) {
    if (!ws.started)
        return false;
    if (takeSignal(event))
        return true;
    SDL_Event from;
    while (SDL_PollEvent(&from) != 0) {
        if (eventFrom(from, event))
            return true;
    }
    return takeSignal(event);
}

void platformWaitForEvent() {
    if (ws.started)
        SDL_WaitEventTimeout(nullptr, 250);
}

// ---------------------------------------------------------------------------
// Warning boxes

void platformSendWarningsToStderrOnly(bool stderrOnly) {
    ws.warningsToStderrOnly = stderrOnly;
}

void platformWarningBox(const char* text) {
    static const char caption[] = "Error";
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (ws.warningsToStderrOnly)
        return;
    if (videoDriverInUse() == nullptr)
        return;
    // SDL's own box on Wayland is a helper program that may not be there.
    if (!platformGtkWarningBox(caption, text) && videoDriverIsX11())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, caption, text, nullptr);
    // The box took the focus from a full-screen show, which a window manager
    // then minimised: it comes back.
    if (ws.window != nullptr && ws.fullScreenWanted) {
        SDL_RestoreWindow(ws.window);
        SDL_RaiseWindow(ws.window);
    }
}

// ---------------------------------------------------------------------------
// Off-screen GL

static bool bindOffscreenFramebuffer(int width, int height) {
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depthStencil = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depthStencil);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "vantrel: the off-screen frame buffer is incomplete\n");
        return false;
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, width, height);
    return true;
}

bool platformCreateOffscreenGL(int width, int height) {
    if (!platformStartWindowSystem())
        return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("Vantrel Engine", 0, 0, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        std::fprintf(stderr, "vantrel: cannot create a hidden window: %s\n", SDL_GetError());
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr || SDL_GL_MakeCurrent(window, context) != 0) {
        std::fprintf(stderr, "vantrel: cannot create an OpenGL context: %s\n", SDL_GetError());
        return false;
    }
    return bindOffscreenFramebuffer(width, height);
}
