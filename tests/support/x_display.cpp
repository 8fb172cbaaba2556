/*
 * Starts X servers and window managers as child processes for the tests, and stops them. Each
 * server gets "-displayfd" and the write end of a pipe, so it writes its display number once it
 * accepts connections; runXServer reads that number and returns the pid with ":N", or pid -1 and
 * an empty display. A window manager is spawned with DISPLAY set and polled through its check
 * property until it manages the screen. ensureXDisplay keeps one Xvfb in a file-static for the
 * whole process and stops it at exit.
 */
#include "tests/support/x_display.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

// In a forked child: becomes the program words[0] (found on PATH) with the
// words as its arguments, or ends with 127.
[[noreturn]] static void execWords(std::vector<std::string>& words) {
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // _exit, not exit, so a failed child neither runs the parent's atexit handlers (stopOwnServer
    // would kill the parent's server) nor flushes stdio buffers copied from the parent.
    _exit(127);
}

// Runs an X server whose arguments follow "-displayfd N" and reads back the
// display number it writes once it accepts connections.
static XServer runXServer(const std::vector<std::string>& arguments) {
    XServer server;
    int fds[2];
    if (pipe(fds) != 0)
        return server;
    // The display flag goes right after the program name: {"Xvfb", "-screen", ...} becomes
    // {"Xvfb", "-displayfd", "5", "-screen", ...} when the write end is fd 5.
    std::vector<std::string> words = {arguments[0], "-displayfd", std::to_string(fds[1])};
    words.insert(words.end(), arguments.begin() + 1, arguments.end());
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execWords(words);
    }
    // The parent closes its write end so a server that dies without writing gives end of file at
    // once, rather than blocking until the poll times out.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return server;
    }
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    // Each byte is given up to 20 s. Reading stops at newline, end of file, error or timeout, so
    // "1\n" yields ":1".
    while (poll(&pfd, 1, 20000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    // No number means the server never became ready, so it is terminated and reaped before the
    // empty result is returned.
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return server;
    }
    server.pid = pid;
    server.display = ":" + number;
    return server;
}

XServer startXServer(int width, int height, const std::vector<std::string>& extraArguments) {
    // For example, 1024 and 768 give "1024x768x24".
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> arguments = {"Xvfb",      "-screen", "0",       screen,
                                          "-nolisten", "tcp",     "-noreset"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return runXServer(arguments);
}

static std::string modeSwitchingXServerLog() {
    // The log path is fixed for the process, so modeSwitchingXServerErrors reads the log of the
    // last mode-switching server started.
    static ScratchDir logs("xorg");
    return logs.file("Xorg.log");
}

XServer startModeSwitchingXServer() {
    std::string config = std::string(VANTREL_SOURCE_DIR) + "/tests/support/xorg_dummy.conf";
    return runXServer({"Xorg", "-config", config, "-logfile", modeSwitchingXServerLog(),
                       "-nolisten", "tcp", "-noreset", "-novtswitch", "-sharevts"});
}

std::string modeSwitchingXServerErrors() {
    std::ifstream log(modeSwitchingXServerLog());
    std::string errors;
    for (std::string line; std::getline(log, line);)
        if (line.find("(EE)") != std::string::npos)
            errors += line + "\n";
    // An unreadable or missing log also lands here.
    return errors.empty() ? "no errors logged (is Xorg installed?)\n" : errors;
}

bool skipsAreFailures() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

void stopXServer(XServer& server) {
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        waitpid(server.pid, nullptr, 0);
    }
    // Resetting the fields makes a second stop do nothing.
    server.pid = -1;
    server.display.clear();
}

static int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

// A window manager announces itself with its check property on the root,
// a window of its own, which outlives no window manager (the property may).
bool windowManagerRunning(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    // With only-if-exists set, the atom is None when no client ever interned the name, so no
    // window manager has announced itself.
    Atom check = XInternAtom(connection, xname::managerCheck, True);
    bool running = false;
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(connection, DefaultRootWindow(connection), check, 0, 1, False,
                               AnyPropertyType, &type, &format, &count, &after,
                               &value) == Success &&
            value != nullptr) {
            Window check = *reinterpret_cast<Window*>(value);
            XFree(value);
            // A stale property can name a destroyed window. Xlib's default handler exits on that
            // BadWindow. XSync makes any such error arrive before the old handler is restored.
            XErrorHandler before = XSetErrorHandler(ignoreXError);
            XWindowAttributes attributes;
            running = count == 1 && XGetWindowAttributes(connection, check, &attributes) != 0;
            XSync(connection, False);
            XSetErrorHandler(before);
        }
    }
    XCloseDisplay(connection);
    return running;
}

pid_t spawnOnDisplay(const std::string& display, const std::vector<std::string>& command) {
    pid_t pid = fork();
    if (pid == 0) {
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        setenv("DISPLAY", display.c_str(), 1);
        // A mutable copy is needed because execWords hands out pointers from data().
        std::vector<std::string> copies = command;
        execWords(copies);
    }
    return pid;
}

pid_t startWindowManager(const std::string& display) {
    pid_t pid = spawnOnDisplay(display, {"openbox"});
    if (pid < 0)
        return -1;
    // Polls for at most 200 × 50 ms = 10 s, and gives up early if openbox has already exited.
    for (int i = 0; i < 200; ++i) {
        if (windowManagerRunning(display))
            return pid;
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return -1;
        usleep(50000);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
}

void stopWindowManager(pid_t& pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

static XServer ownServer;

static void stopOwnServer() {
    stopXServer(ownServer);
}

bool ensureXDisplay() {
    const char* display = std::getenv("DISPLAY");
    // A non-empty DISPLAY is used as it stands, and no server is started.
    if (display != nullptr && display[0] != '\0')
        return true;
    ownServer = startXServer(1024, 768);
    if (ownServer.display.empty())
        return false;
    setenv("DISPLAY", ownServer.display.c_str(), 1);
    std::atexit(stopOwnServer);
    return true;
}
