// Which of SDL's video drivers the show, its dialog and its boxes use: the one
// forced on the command line, else those SDL_VIDEODRIVER names in turn, else
// Wayland where a Wayland session is present (WAYLAND_DISPLAY set), with X11
// after it, and X11 alone elsewhere.
//
// A driver is tried by reaching its display server the way its client
// library would (the compositor's socket, the X server's connection), before
// GTK or SDL start on it; one that cannot be reached, or that SDL cannot then
// start, is one line on standard error naming it and what was tried, then the
// next in the order, if there is one.
#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/window.h"
#include "platform/window_internal.h"

namespace {

constexpr const char* waylandName = "wayland";
constexpr const char* x11Name = "x11";
constexpr int mostDrivers = 8;

struct {
    VideoDriver forcedByOption = VideoDriver::automatic;
    bool ordered = false;
    std::string names[mostDrivers];
    int count = 0;
    int current = 0;      // the driver in use, or count when none is left
    bool reached = false; // the current one was reached
} choice;

// The variable's value, or null where it is unset or empty.
const char* valueOf(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// SDL takes a driver's name in any case; here it is kept in lower case.
void addDriver(std::string name) {
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!name.empty() && choice.count < mostDrivers)
        choice.names[choice.count++] = name;
}

// SDL_VIDEODRIVER may name several, separated by commas, tried in turn.
void addDriversNamedBy(const char* list) {
    std::string names = list;
    size_t start = 0;
    while (start <= names.size()) {
        size_t comma = names.find(',', start);
        if (comma == std::string::npos)
            comma = names.size();
        addDriver(names.substr(start, comma - start));
        start = comma + 1;
    }
}

void orderDrivers() {
    if (choice.ordered)
        return;
    choice.ordered = true;
    if (choice.forcedByOption != VideoDriver::automatic) {
        addDriver(choice.forcedByOption == VideoDriver::wayland ? waylandName : x11Name);
    } else if (const char* named = valueOf("SDL_VIDEODRIVER")) {
        addDriversNamedBy(named);
    }
    if (choice.count == 0) {
        if (valueOf("WAYLAND_DISPLAY") != nullptr)
            addDriver(waylandName);
        addDriver(x11Name);
    }
}

// The compositor's socket as libwayland finds it: WAYLAND_DISPLAY as a path,
// or as a name (wayland-0 when unset) in XDG_RUNTIME_DIR.
bool waylandSocketPath(std::string& path, std::string& why) {
    const char* display = valueOf("WAYLAND_DISPLAY");
    std::string name = display != nullptr ? display : "wayland-0";
    if (name[0] == '/') {
        path = name;
        return true;
    }
    const char* runtimeDir = valueOf("XDG_RUNTIME_DIR");
    if (runtimeDir == nullptr) {
        why = "no compositor socket to try for " + name + " (XDG_RUNTIME_DIR is not set)";
        return false;
    }
    path = std::string(runtimeDir) + "/" + name;
    return true;
}

bool reachCompositor(std::string& why) {
    // A socket handed over by whoever started the show is taken as it is.
    if (valueOf("WAYLAND_SOCKET") != nullptr)
        return true;
    std::string path;
    if (!waylandSocketPath(path, why))
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        why = "the compositor socket's path is too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::string("no socket: ") + std::strerror(errno);
        return false;
    }
    bool reached = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!reached)
        why = "no compositor answers at " + path + " (" + std::strerror(errno) + ")";
    close(fd);
    return reached;
}

bool reachXServer(std::string& why) {
    const char* name = valueOf("DISPLAY");
    if (name == nullptr) {
        why = "no X server to try (DISPLAY is not set)";
        return false;
    }
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        why = std::string("no X server answers at DISPLAY=") + name;
        return false;
    }
    XCloseDisplay(display);
    return true;
}

// Any other driver SDL_VIDEODRIVER names is SDL's to try.
bool reach(const std::string& name, std::string& why) {
    if (name == waylandName)
        return reachCompositor(why);
    if (name == x11Name)
        return reachXServer(why);
    return true;
}

void reportCannotStart(const std::string& why) {
    const std::string& name = choice.names[choice.current];
    bool next = choice.current + 1 < choice.count;
    std::fprintf(stderr, "vantrel: the %s video driver cannot start: %s%s%s\n", name.c_str(),
                 why.c_str(), next ? "; trying " : "",
                 next ? choice.names[choice.current + 1].c_str() : "");
    std::fflush(stderr);
}

// From the current driver on, the first that can be reached.
void reachNext() {
    for (; choice.current < choice.count; ++choice.current) {
        std::string why;
        if (reach(choice.names[choice.current], why)) {
            choice.reached = true;
            return;
        }
        reportCannotStart(why);
    }
}

} // namespace

void platformUseVideoDriver(VideoDriver driver) {
    choice.forcedByOption = driver;
}

const char* videoDriverInUse() {
    orderDrivers();
    if (!choice.reached && choice.current < choice.count)
        reachNext();
    return choice.current < choice.count ? choice.names[choice.current].c_str() : nullptr;
}

const char* videoDriverFailed(const char* why) {
    if (choice.current >= choice.count)
        return nullptr;
    reportCannotStart(why);
    choice.reached = false;
    ++choice.current;
    return videoDriverInUse();
}

bool videoDriverIsWayland() {
    const char* driver = videoDriverInUse();
    return driver != nullptr && std::strcmp(driver, waylandName) == 0;
}

bool videoDriverIsX11() {
    const char* driver = videoDriverInUse();
    return driver != nullptr && std::strcmp(driver, x11Name) == 0;
}
