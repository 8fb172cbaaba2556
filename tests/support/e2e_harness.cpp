/*
 * Drives the vantrel show program and desktop tools from end-to-end tests. It launches the program
 * in its own process group with output captured to files, then steers and inspects it on an X
 * display, either by running xdotool, xwininfo, xrandr and import through a shell or by talking to
 * Xlib directly. Most waits are polling loops that sleep between checks until a deadline. Progress
 * is read back from the program's standard error, where lines of the form "vantrel: frame N at M
 * ms" give the frame count that the frame-waiting and time-away helpers compare. ShowProcess holds
 * process state, and isRunning, waitForExit and killProgram update it once the child has been
 * reaped.
 */
#include "tests/support/e2e_harness.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/support/scratch_dir.h"

std::string binaryDir() {
    return VANTREL_BINARY_DIR;
}

void sleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// A path for one program's output, kept until the test program ends.
static std::string temporaryPath(const char* kind) {
    // These function-local statics give the whole test program one scratch directory and one
    // counter. Each call therefore gets a new numbered file: launchProgram's first call yields
    // 1.out and then 2.err.
    static ScratchDir outputs("e2e");
    static int counter = 0;
    return outputs.file(std::to_string(++counter) + "." + kind);
}

ShowProcess launchProgram(const XServer& server, const std::string& program,
                          const std::string& workingDirectory,
                          const std::vector<std::string>& environment,
                          const std::vector<std::string>& arguments) {
    ShowProcess process;
    process.display = server.display;
    process.stdoutPath = temporaryPath("out");
    process.stderrPath = temporaryPath("err");
    // An empty program falls back to vantrel in the build directory, and an empty working
    // directory falls back to the build directory itself.
    std::string path = program.empty() ? binaryDir() + "/vantrel" : program;
    std::string directory = workingDirectory.empty() ? binaryDir() : workingDirectory;
    pid_t pid = fork();
    if (pid == 0) {
        // The child gets its own process group, so killProgram's kill(-pid) also reaches anything
        // the program starts.
        setpgid(0, 0);
        // The crash tests leave no core files behind.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        int out = open(process.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(process.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // 126 marks a bad directory and 127 a failed exec, so the two read apart in exitStatus.
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        // No X server: no DISPLAY at all, so that nothing reaches one unnoticed.
        if (server.display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", server.display.c_str(), 1);
        // putenv keeps the pointer and makes no copy of the string; the strings stay valid here
        // because the child calls exec straight afterwards.
        for (const std::string& assignment : environment)
            putenv(const_cast<char*>(assignment.c_str()));
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    process.pid = pid;
    return process;
}

// Uses the same 128-plus-signal convention as CaptureRun. Setting exited keeps later isRunning
// calls from waiting on a pid that has already been reaped.
static void noteStatus(ShowProcess& process, int status) {
    process.exited = true;
    if (WIFEXITED(status))
        process.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        process.exitStatus = 128 + WTERMSIG(status);
}

bool isRunning(ShowProcess& process) {
    // A pid of 0 or below, meaning never launched or a failed fork, counts as not running.
    if (process.exited || process.pid <= 0)
        return false;
    int status = 0;
    if (waitpid(process.pid, &status, WNOHANG) == process.pid) {
        noteStatus(process, status);
        return false;
    }
    return true;
}

// Polls every 50 ms. On timeout the program is killed, so no stray process is left behind, and
// false tells the caller it did not end on its own.
bool waitForExit(ShowProcess& process, double timeoutSeconds) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!isRunning(process))
            return true;
        sleepSeconds(0.05);
    }
    killProgram(process);
    return false;
}

void killProgram(ShowProcess& process) {
    if (!isRunning(process))
        return;
    // The negative pid signals the whole process group. The leader is then reaped and recorded as
    // 137.
    kill(-process.pid, SIGKILL);
    int status = 0;
    waitpid(process.pid, &status, 0);
    noteStatus(process, status);
}

static std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string readStdout(const ShowProcess& process) {
    return readFile(process.stdoutPath);
}
std::string readStderr(const ShowProcess& process) {
    return readFile(process.stderrPath);
}

// Collects the command's entire standard output. A failed popen gives an empty string, the same as
// a command with no output.
std::string commandOutput(const std::string& commandLine) {
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (pipe == nullptr)
        return "";
    std::string output;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

std::string runOnDisplay(const std::string& display, const std::string& command) {
    // Error output is discarded, so only standard output comes back. The display and the command
    // are pasted into the shell line as they stand.
    return commandOutput("DISPLAY=" + display + " " + command + " 2>/dev/null");
}

std::vector<std::string> listWindows(const std::string& display, const std::string& title) {
    std::string output =
        runOnDisplay(display, "xdotool search --onlyvisible --name '^" + title + "$'");
    std::vector<std::string> ids;
    std::istringstream lines(output);
    std::string id;
    while (lines >> id)
        ids.push_back(id);
    return ids;
}

// Polls every 100 ms and returns the first id found, or an empty string on timeout.
std::string findWindow(const std::string& display, const std::string& title,
                       double timeoutSeconds) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<std::string> ids = listWindows(display, title);
        if (!ids.empty())
            return ids.front();
        sleepSeconds(0.1);
    }
    return "";
}

// Returns -1 when the label is missing. Otherwise atoi skips leading spaces and stops at the first
// non-digit, so "Width: 640\n" gives 640.
static int numberAfter(const std::string& text, const std::string& label) {
    size_t at = text.find(label);
    if (at == std::string::npos)
        return -1;
    return std::atoi(text.c_str() + at + label.size());
}

// Each label is matched at its first occurrence in xwininfo's text, and any field that is not
// found stays -1.
WindowGeometry windowGeometry(const std::string& display, const std::string& windowId) {
    std::string info = runOnDisplay(display, "xwininfo -id " + windowId);
    WindowGeometry geometry;
    geometry.x = numberAfter(info, "Absolute upper-left X:");
    geometry.y = numberAfter(info, "Absolute upper-left Y:");
    geometry.width = numberAfter(info, "Width:");
    geometry.height = numberAfter(info, "Height:");
    return geometry;
}

void focusWindow(const std::string& display, const std::string& windowId) {
    runOnDisplay(display, "xdotool windowfocus " + windowId);
}

void activateWindow(const std::string& display, const std::string& windowId) {
    // Activation is requested only when a window manager runs; otherwise just the input focus is
    // set.
    if (windowManagerRunning(display))
        runOnDisplay(display, "xdotool windowactivate " + windowId);
    else
        runOnDisplay(display, "xdotool windowfocus " + windowId);
}

OtherWindow openOtherWindow(const std::string& display) {
    OtherWindow other;
    // An xmessage window titled "Another program" gives tests a second window to switch to.
    pid_t pid = spawnOnDisplay(display, {"xmessage", "-title", "Another program", "-geometry",
                                         "+100+100", "Another program"});
    other.pid = pid;
    // The pid is kept even if the window is not found within 10 s, so closeOtherWindow can still
    // end the program.
    if (pid > 0)
        other.window = findWindow(display, "Another program", 10);
    return other;
}

void closeOtherWindow(OtherWindow& other) {
    if (other.pid > 0) {
        kill(other.pid, SIGTERM);
        waitpid(other.pid, nullptr, 0);
    }
    // Clears the pid and the window id so that stale values are not reused.
    other = OtherWindow{};
}

// Held long enough for a frame to see it: the show reads its keys once a frame.
void pressKey(const std::string& display, const std::string& key) {
    holdKey(display, key);
    sleepSeconds(0.3);
    releaseKey(display, key);
}

void holdKey(const std::string& display, const std::string& key) {
    runOnDisplay(display, "xdotool keydown " + key);
}

void releaseKey(const std::string& display, const std::string& key) {
    runOnDisplay(display, "xdotool keyup " + key);
}

// The key stays down while the program runs, up to the timeout, and is released in either case.
// The result tells whether the program has ended.
bool holdKeyUntilExit(ShowProcess& process, const std::string& key, double timeoutSeconds) {
    holdKey(process.display, key);
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (isRunning(process) && std::chrono::steady_clock::now() < deadline)
        sleepSeconds(0.05);
    releaseKey(process.display, key);
    return !isRunning(process);
}

void clickAt(const std::string& display, int x, int y) {
    // Moves the pointer to absolute screen coordinates and clicks button 1 in a single xdotool
    // call.
    runOnDisplay(display,
                 "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

bool screenshot(const std::string& display, const std::string& pngPath) {
    // ImageMagick's import grabs the root window. Success is judged only by whether the file can
    // be opened afterwards.
    runOnDisplay(display, "import -window root '" + pngPath + "'");
    std::ifstream in(pngPath);
    return in.good();
}

// Sends a 32-bit-format ClientMessage straight to the window. Its type and data carry the atoms
// named by xname::closeProtocols and xname::closeRequest.
void requestClose(const std::string& display, const std::string& windowId) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return;
    // Window ids are decimal strings, as xdotool prints them and as listStartupDialogs builds them
    // with std::to_string.
    Window window = std::strtoul(windowId.c_str(), nullptr, 10);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection, xname::closeProtocols, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(connection, xname::closeRequest, False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(connection, window, False, NoEventMask, &event);
    XFlush(connection);
    XCloseDisplay(connection);
}

void maximiseWindow(const std::string& display, const std::string& windowId) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::strtoul(windowId.c_str(), nullptr, 10);
    event.xclient.message_type = XInternAtom(connection, xname::windowState, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // add
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(connection, xname::maximisedAcross, False));
    event.xclient.data.l[2] =
        static_cast<long>(XInternAtom(connection, xname::maximisedDown, False));
    event.xclient.data.l[3] = 1; // a normal application asks
    // The request goes to the root window with the substructure masks, so it reaches whichever
    // client watches the root for these masks.
    XSendEvent(connection, DefaultRootWindow(connection), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(connection);
    XCloseDisplay(connection);
}

void minimiseWindow(const std::string& display, const std::string& windowId) {
    // Unmapping the window stands in for minimising it; restoreWindow maps it again.
    runOnDisplay(display, "xdotool windowunmap " + windowId);
}

void restoreWindow(const std::string& display, const std::string& windowId) {
    runOnDisplay(display, "xdotool windowmap " + windowId);
}

static bool hasStartupRole(Display* connection, Window window) {
    Atom role = XInternAtom(connection, xname::windowRole, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    bool found = false;
    // Reads up to 64 32-bit units of the role property. A window matches only if the property is
    // an 8-bit string exactly equal to startupDialogRole.
    if (XGetWindowProperty(connection, window, role, 0, 64, False, AnyPropertyType, &type, &format,
                           &count, &after, &value) == Success &&
        value != nullptr) {
        found =
            format == 8 && std::string(reinterpret_cast<char*>(value), count) == startupDialogRole;
        XFree(value);
    }
    return found;
}

// Walks depth-first from window. A viewable match is added before its children are visited, so ids
// come out in tree order.
static void findStartupRole(Display* connection, Window window, std::vector<std::string>& ids) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(connection, window, &attributes) &&
        attributes.map_state == IsViewable && hasStartupRole(connection, window))
        ids.push_back(std::to_string(window));
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // If a window vanishes mid-walk, XQueryTree fails and that subtree is skipped.
    if (!XQueryTree(connection, window, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i)
        findStartupRole(connection, children[i], ids);
    if (children != nullptr)
        XFree(children);
}

// Returning 0 makes Xlib carry on after errors such as a vanished window instead of taking its
// default action.
static int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

std::vector<std::string> listStartupDialogs(const std::string& display) {
    std::vector<std::string> ids;
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return ids;
    // Windows may go while the tree is walked.
    XErrorHandler before = XSetErrorHandler(ignoreXError);
    findStartupRole(connection, DefaultRootWindow(connection), ids);
    // The sync brings in any pending errors while the quiet handler is still installed, before the
    // old handler is restored.
    XSync(connection, False);
    XSetErrorHandler(before);
    XCloseDisplay(connection);
    return ids;
}

std::string findStartupDialog(const std::string& display, double timeoutSeconds) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<std::string> ids = listStartupDialogs(display);
        if (!ids.empty())
            return ids.front();
        sleepSeconds(0.1);
    }
    return "";
}

bool clickStartupButton(const std::string& display, const std::string& button) {
    // Waits up to 20 s for the dialog. An unknown button name returns false without clicking.
    std::string dialog = findStartupDialog(display, 20);
    if (dialog.empty())
        return false;
    WindowGeometry g = windowGeometry(display, dialog);
    double top = 0;
    double height = 0;
    if (button == "FullScreen") {
        top = 0;
        height = 14;
    } else if (button == "OK") {
        top = 14;
        height = 58;
    } else if (button == "Exit") {
        top = 72;
        height = 41;
    } else {
        return false;
    }
    // Positions scale with the dialog's size. On a 329x113 dialog, OK lands at g.x + 303 and g.y +
    // 43, FullScreen at y offset 7, and Exit at y offset 92.
    int x = g.x + static_cast<int>(g.width * (280 + 47 / 2.0) / 329.0);
    int y = g.y + static_cast<int>(g.height * (top + height / 2) / 113.0);
    clickAt(display, x, y);
    return true;
}

static std::string startShowWith(const XServer& server, ShowProcess& process,
                                 const std::vector<std::string>& environment, bool fullScreen) {
    // Launches the default program in the build directory. For up to 30 s, while it is still
    // running, it looks for the "Vantrel Engine" window. If a startup dialog appears first, it
    // clicks FullScreen when asked and then OK. Returns empty if the program ends or time runs
    // out.
    process = launchProgram(server, "", "", environment);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && isRunning(process)) {
        std::vector<std::string> shows = listWindows(server.display, "Vantrel Engine");
        if (!shows.empty())
            return shows.front();
        if (!listStartupDialogs(server.display).empty()) {
            if (fullScreen) {
                clickStartupButton(server.display, "FullScreen");
                // The pauses after each click give the dialog time to react, so the next pass does
                // not click it again at once.
                sleepSeconds(0.3);
            }
            clickStartupButton(server.display, "OK");
            sleepSeconds(0.5);
        }
        sleepSeconds(0.1);
    }
    return "";
}

// xdotool's search does not see every box's UTF-8 name, so the box is looked
// for in the whole window tree, where a window manager's frame may hold it.
std::string findMessageBox(const std::string& display, double timeoutSeconds) {
    // Checks every 0.2 s; timeoutSeconds 1 gives five checks.
    for (int tries = 0; tries * 0.2 < timeoutSeconds; ++tries) {
        std::istringstream tree(runOnDisplay(display, "xwininfo -root -tree"));
        std::string line;
        while (std::getline(tree, line)) {
            // In xwininfo's tree, the id is the first token on each line. Only a line whose quoted
            // name is "Error" is taken, and its hex id is turned into decimal like the other ids
            // here.
            if (line.find("\"Error\":") == std::string::npos)
                continue;
            std::string box;
            std::istringstream(line) >> box;
            return std::to_string(std::strtoul(box.c_str(), nullptr, 16));
        }
        sleepSeconds(0.2);
    }
    return "";
}

bool answerMessageBox(const std::string& display, double timeoutSeconds) {
    std::string box = findMessageBox(display, timeoutSeconds);
    if (box.empty())
        return false;
    // Focuses the box first so that Return reaches it and accepts its default button.
    focusWindow(display, box);
    pressKey(display, "Return");
    return true;
}

FrameCount framesShown(const ShowProcess& process) {
    FrameCount count;
    std::istringstream lines(readStderr(process));
    std::string line;
    // The whole standard error is scanned and the last matching line wins, so frames and lastMs
    // come from the latest report; with no match FrameCount keeps its defaults.
    while (std::getline(lines, line)) {
        int frame = 0;
        long ms = 0;
        if (std::sscanf(line.c_str(), "vantrel: frame %d at %ld ms", &frame, &ms) == 2) {
            count.frames = frame;
            count.lastMs = ms;
        }
    }
    return count;
}

bool waitForFramesAfter(const ShowProcess& process, int frames, double timeoutSeconds) {
    for (int tries = 0; tries * 0.1 < timeoutSeconds; ++tries) {
        // Needs strictly more than frames, checked every 0.1 s.
        if (framesShown(process).frames > frames)
            return true;
        sleepSeconds(0.1);
    }
    return false;
}

bool waitForNoFrames(const ShowProcess& process, double quietSeconds, double timeoutSeconds) {
    int last = framesShown(process).frames;
    double quiet = 0;
    for (int tries = 0; tries * 0.1 < timeoutSeconds; ++tries) {
        sleepSeconds(0.1);
        int now = framesShown(process).frames;
        // Quiet time grows by 0.1 for each unchanged check and resets on any new frame, so
        // quietSeconds 0.5 needs about five unchanged checks in a row.
        quiet = now == last ? quiet + 0.1 : 0;
        last = now;
        if (quiet >= quietSeconds)
            return true;
    }
    return false;
}

TimeAway leaveShow(const ShowProcess& process) {
    TimeAway away;
    away.left = framesShown(process);
    // The last reported frame and a steady-clock time are taken together, so that leastTimeBack
    // can add the wall time spent away.
    away.leftBy = std::chrono::steady_clock::now();
    return away;
}

void comeBackToShow(TimeAway& away, const ShowProcess& process) {
    away.backBy = std::chrono::steady_clock::now();
    away.framesBack = framesShown(process).frames;
}

long leastTimeBack(const TimeAway& away) {
    double awayMs = std::chrono::duration<double, std::milli>(away.backBy - away.leftBy).count();
    // Gives the last reported show time plus the time away, less 60 ms. For example, lastMs 1000
    // with 500.4 ms away gives 1000 + 500 - 60 = 1440.
    return away.left.lastMs + std::lround(awayMs) - 60;
}

std::string startWindowedShow(const XServer& server, ShowProcess& process,
                              const std::vector<std::string>& environment) {
    return startShowWith(server, process, environment, false);
}

std::string startFullScreenShow(const XServer& server, ShowProcess& process,
                                const std::vector<std::string>& environment) {
    return startShowWith(server, process, environment, true);
}

std::string screenMode(const std::string& display) {
    std::string output = runOnDisplay(display, "xrandr --current");
    size_t at = output.find("current ");
    if (at == std::string::npos)
        return "";
    int width = 0;
    int height = 0;
    // Reads the "current W x H" part of xrandr's screen line, so "current 1024 x 768" becomes
    // "1024x768"; anything else gives empty.
    if (std::sscanf(output.c_str() + at, "current %d x %d", &width, &height) != 2)
        return "";
    return std::to_string(width) + "x" + std::to_string(height);
}

bool waitForScreenMode(const std::string& display, const std::string& mode, double timeoutSeconds) {
    for (int tries = 0; tries * 0.1 < timeoutSeconds; ++tries) {
        if (screenMode(display) == mode)
            return true;
        sleepSeconds(0.1);
    }
    return false;
}

ScreenWatch watchScreen(const std::string& display) {
    ScreenWatch watch;
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return watch;
    int errorBase = 0;
    // Without RandR there is no connection, and finish then returns an empty Seen.
    if (!XRRQueryExtension(connection, &watch.randrEventBase, &errorBase)) {
        XCloseDisplay(connection);
        return watch;
    }
    Window root = DefaultRootWindow(connection);
    // Substructure events on the root window report the destruction of top-level windows, and
    // RandR reports screen changes.
    XSelectInput(connection, root, SubstructureNotifyMask);
    XRRSelectInput(connection, root, RRScreenChangeNotifyMask);
    // The sync puts the selection in place before the caller triggers the change. The connection
    // stays open until finish.
    XSync(connection, False);
    watch.connection = connection;
    return watch;
}

// Drains every queued event in arrival order, numbering them from 1. It records the first screen
// change to the given width and the destruction of the window, so the caller can compare the two
// positions to learn which came first. The connection is then closed.
ScreenWatch::Seen ScreenWatch::finish(int width, const std::string& windowId) {
    Seen seen;
    auto* display = static_cast<Display*>(connection);
    if (display == nullptr)
        return seen;
    // The sync brings everything the server has sent into the queue, so XPending counts it all.
    XSync(display, False);
    Window window = std::strtoul(windowId.c_str(), nullptr, 10);
    int order = 0;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        ++order;
        if (event.type == randrEventBase + RRScreenChangeNotify && seen.screenWidthAt == 0 &&
            reinterpret_cast<XRRScreenChangeNotifyEvent*>(&event)->width == width)
            seen.screenWidthAt = order;
        if (event.type == DestroyNotify && event.xdestroywindow.window == window)
            seen.windowGoneAt = order;
    }
    XCloseDisplay(display);
    connection = nullptr;
    return seen;
}

bool cursorHiddenAt(const std::string& display, int x, int y) {
    // The pointer is moved there and given 0.3 s, so that the cursor over that spot is the one in
    // effect.
    runOnDisplay(display, "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    sleepSeconds(0.3);
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    bool hidden = false;
    int eventBase = 0;
    int errorBase = 0;
    if (XFixesQueryExtension(connection, &eventBase, &errorBase)) {
        XFixesCursorImage* image = XFixesGetCursorImage(connection);
        if (image != nullptr) {
            // The cursor counts as hidden only if every pixel of the current cursor image has zero
            // alpha in its top byte. A failed connection or a missing XFixes extension gives
            // false.
            hidden = true;
            for (int i = 0; i < image->width * image->height; ++i)
                if ((image->pixels[i] >> 24) != 0)
                    hidden = false;
            XFree(image);
        }
    }
    XCloseDisplay(connection);
    return hidden;
}
