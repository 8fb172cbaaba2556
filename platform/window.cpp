// The show's window on SDL2: the window and its GL context, the display mode,
// the event queue turned into the show's typed events, the warning box, the
// cursor and the off-screen context.
//
// There is at most one window. A process that switched the display mode or
// hid the cursor gets both back at exit, whichever way it leaves: the exit
// runs platformStopWindowSystem, and SIGINT or SIGTERM become an event.
#include "platform/window.h"

#include <GL/gl.h>
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

static struct {
    bool started;
    bool stopHookRegistered;
    bool warningsToStderrOnly;
    SDL_Window* window;
    SDL_GLContext context;
    bool modeFound;
    SDL_DisplayMode foundMode;
    volatile sig_atomic_t pendingSignal;
} ws;

using SignalHandler = void (*)(int);
static SignalHandler sdlSignalHandlers[NSIG];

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
}

// Keeps SDL's own handler (it wakes the queue) and notes which signal came,
// so that the queue can report it.
static void noteSignal(int signal) {
    ws.pendingSignal = signal;
    if (signal > 0 && signal < NSIG && sdlSignalHandlers[signal] != nullptr &&
        sdlSignalHandlers[signal] != SIG_DFL && sdlSignalHandlers[signal] != SIG_IGN)
        sdlSignalHandlers[signal](signal);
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

bool platformStartWindowSystem() {
    if (ws.started)
        return true;
    // The show needs a real window: never fall back to SDL's off-screen or
    // dummy drivers, which would run it where nobody sees it.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    bool waylandOnly =
        wayland != nullptr && wayland[0] != '\0' && (x11 == nullptr || x11[0] == '\0');
    SDL_SetHint(SDL_HINT_VIDEODRIVER, waylandOnly ? "wayland" : "x11");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "vantrel: cannot start the window system: %s\n", SDL_GetError());
        return false;
    }
    ws.started = true;
    // The screen saver and the monitor's power saving stay away while the show runs.
    SDL_DisableScreenSaver();
    watchSignal(SIGINT);
    watchSignal(SIGTERM);
    if (!ws.stopHookRegistered) {
        std::atexit(platformStopWindowSystem);
        ws.stopHookRegistered = true;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Display mode

bool platformFindDisplayMode(int width, int height, int bitsPerPixel) {
    if (!platformStartWindowSystem())
        return false;
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0)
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

static SDL_Window* createWindow(const WindowRequest& request) {
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (request.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS;
    else
        flags |= SDL_WINDOW_RESIZABLE;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow(request.title, 0, 0, request.width, request.height, flags);
    if (window == nullptr) {
        std::fprintf(stderr, "vantrel: cannot create the window: %s\n", SDL_GetError());
        return nullptr;
    }
    if (request.fullscreen && ws.modeFound)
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
    if (SDL_GL_SetSwapInterval(1) != 0)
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
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) == 0) {
        int top = 0;
        int left = 0;
        if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0 &&
            (top != 0 || left != 0))
            SDL_SetWindowPosition(window, x + left, y + top);
    }
    SDL_PumpEvents();
}

bool platformOpenWindow(const WindowRequest& request) {
    if (!ws.started || ws.window != nullptr)
        return false;
    SDL_Window* window = createWindow(request);
    if (window == nullptr)
        return false;
    SDL_GLContext context = createCurrentContext(window);
    if (context == nullptr) {
        SDL_DestroyWindow(window);
        return false;
    }
    ws.window = window;
    ws.context = context;
    showAtTopLeft(window);
    return true;
}

void platformSwapBuffers() {
    if (ws.window != nullptr)
        SDL_GL_SwapWindow(ws.window);
}

void platformShowCursor(bool show) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// ---------------------------------------------------------------------------
// Events

static bool keyFor(SDL_Keycode code, Key& key) {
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
        return keyFor(from.key.keysym.sym, event.key);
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
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
        return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, caption, text, nullptr);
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
