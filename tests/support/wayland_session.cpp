// sway as the tests' compositor, run as an unprivileged user, and the tools
// that act on it as a person would.
#include "tests/support/wayland_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// sway will not run as root; as root the session runs it as this user.
constexpr const char* compositorUser = "vantrel-compositor";

struct Account {
    uid_t uid;
    gid_t gid;
};

// The condition is checked before the deadline, so it runs at least once even with a zero timeout.
// After that it is polled every 50 ms, and false comes back only after a failed check at or past
// the deadline.
bool waitUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        sleepSeconds(0.05);
    }
}

// Ourselves when not root; as root, the compositor's own user, made when missing.
bool compositorAccount(Account& account, std::string& problem) {
    // Not root: sway runs as the current effective user and group, and nothing is created.
    if (geteuid() != 0) {
        account = {geteuid(), getegid()};
        return true;
    }
    if (getpwnam(compositorUser) == nullptr) {
        std::string command = std::string("useradd --system --no-create-home --shell "
                                          "/usr/sbin/nologin ") +
                              compositorUser + " >/dev/null 2>&1";
        // A useradd failure is accepted when the user exists afterwards anyway. Its output is
        // discarded either way.
        if (std::system(command.c_str()) != 0 && getpwnam(compositorUser) == nullptr) {
            problem = std::string("cannot make the user ") + compositorUser + " to run sway";
            return false;
        }
    }
    const passwd* user = getpwnam(compositorUser);
    if (user == nullptr) {
        problem = std::string("no user ") + compositorUser;
        return false;
    }
    account = {user->pw_uid, user->pw_gid};
    return true;
}

// Borders and gaps off, so that a window's rectangle is its drawing area;
// no X server at all.
bool writeConfig(const std::string& path, int width, int height) {
    // The output line gives the single output the test's size. The config is made readable by
    // everyone because the compositor's user, not this process, opens it.
    std::ofstream config(path);
    config << "output * resolution " << width << "x" << height << "\n"
           << "default_border none\n"
           << "default_floating_border none\n"
           << "xwayland disable\n"
           << "focus_on_window_activation focus\n";
    config.close();
    return config.good() && chmod(path.c_str(), 0644) == 0;
}

// In the forked child: sway as the account, its output in the log.
[[noreturn]] void runCompositor(const Account& account, const std::string& runtimeDir,
                                const std::string& config, const std::string& log) {
    // The new session and log come first. clearenv then keeps the test's whole environment away
    // from sway before the headless backend, pixman renderer and no-input-device settings are set.
    setsid();
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    clearenv();
    setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);
    setenv("HOME", runtimeDir.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    setenv("WLR_BACKENDS", "headless", 1);
    setenv("WLR_RENDERER", "pixman", 1);
    setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
    // The groups are dropped, then the gid, then the uid: once setuid has run, the process can no
    // longer change its groups. Exit code 126 marks a failed privilege drop, and 127 a failed
    // exec.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0))
        _exit(126);
    execlp("sway", "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// The Wayland socket and the IPC socket sway made in its runtime directory.
void findSockets(WaylandSession& session) {
    // An unreadable directory leaves both sockets as they were. When several names match, the last
    // one read wins. The wayland-N.lock files are skipped so that only the socket itself is kept.
    DIR* dir = opendir(session.runtimeDir.c_str());
    if (dir == nullptr)
        return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        bool lock = name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0;
        if (name.rfind("wayland-", 0) == 0 && !lock)
            session.socket = session.runtimeDir + "/" + name;
        if (name.rfind("sway-ipc.", 0) == 0)
            session.ipcSocket = session.runtimeDir + "/" + name;
    }
    closedir(dir);
}

std::string shellWord(const std::string& word) {
    return "'" + word + "'";
}

// What a shell command line printed on standard output, its errors dropped.
std::string output(const std::string& command) {
    return commandOutput(command + " 2>/dev/null");
}

std::string swaymsg(const WaylandSession& session, const std::string& arguments) {
    // -r makes swaymsg print sway's raw JSON reply.
    return output("swaymsg -s " + shellWord(session.ipcSocket) + " -r " + arguments);
}

json swayQuery(const WaylandSession& session, const char* type) {
    // Parsing without exceptions yields a discarded value on bad or empty output. That value
    // becomes null here, so callers' is_array and is_object checks simply fail.
    json answer = json::parse(swaymsg(session, std::string("-t ") + type), nullptr, false);
    return answer.is_discarded() ? json() : answer;
}

std::string onSession(const WaylandSession& session, const std::string& command) {
    return "WAYLAND_DISPLAY=" + shellWord(session.socket) +
           " XDG_RUNTIME_DIR=" + shellWord(session.runtimeDir) + " " + command;
}

// A client of the session in the background: its pid.
pid_t spawnOnSession(const WaylandSession& session, const std::string& command) {
    // The child's standard streams go to /dev/null. Because of "exec", the shell is replaced by
    // the command itself, so the returned pid is the command's own and stopProcess's SIGTERM
    // reaches it.
    pid_t pid = fork();
    if (pid == 0) {
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execl("/bin/sh", "sh", "-c", onSession(session, "exec " + command).c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The signal is followed by waitpid, which reaps the child. The pid is then set to -1, so a second
// call does nothing.
void stopProcess(pid_t& pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// A failed query counts as zero keyboards.
int keyboardsOnSeat(const WaylandSession& session) {
    json inputs = swayQuery(session, "get_inputs");
    int keyboards = 0;
    if (inputs.is_array())
        for (const json& input : inputs)
            keyboards += input.value("type", "") == "keyboard" ? 1 : 0;
    return keyboards;
}

// Types through a new virtual keyboard that then stays on the seat, in place
// of the one kept so far. A keyboard that goes leaves the seat with none in
// use: a client that starts then gets no keymap, and one that SDL 2.26 runs
// dies of the modifiers that follow. The keyboard that typed last is the one
// in use, so it stays. settleSeconds covers its keys.
bool typeThroughNewKeyboard(WaylandSession& session, const std::string& keys,
                            double settleSeconds) {
    int before = keyboardsOnSeat(session);
    // The long sleeps after the keys keep this wtype, and so its virtual keyboard, alive on the
    // seat until stopProcess ends it.
    pid_t next = spawnOnSession(session, "wtype " + keys + " -s 2000000 -s 2000000 -s 2000000");
    // The old keyboard is stopped only after the new one has joined the seat, or after 20 s.
    // Either way the new pid is kept as the session's keyboard.
    bool came = waitUntil([&] { return keyboardsOnSeat(session) > before; }, 20);
    if (came)
        sleepSeconds(settleSeconds);
    stopProcess(session.keyboard);
    session.keyboard = next;
    return came;
}

// Gives "" when the key is missing or its value is not a string.
std::string text(const json& node, const char* key) {
    auto at = node.find(key);
    return at != node.end() && at->is_string() ? at->get<std::string>() : "";
}

// at throws when the node has no "rect". Missing members inside it read as 0.
WaylandRect rectOf(const json& node) {
    const json& r = node.at("rect");
    return {r.value("x", 0), r.value("y", 0), r.value("width", 0), r.value("height", 0)};
}

void collectWindows(const json& node, std::vector<WaylandWindow>& windows) {
    // Any node with a positive pid counts as a window. The recursion walks both tiled "nodes" and
    // "floating_nodes", so floating windows are found too.
    if (node.contains("pid") && node.value("pid", 0) > 0) {
        WaylandWindow window;
        window.id = node.value("id", 0L);
        window.pid = node.value("pid", -1);
        window.title = text(node, "name");
        window.appId = text(node, "app_id");
        window.shell = text(node, "shell");
        window.rect = rectOf(node);
        window.visible = node.value("visible", false);
        // Any nonzero fullscreen_mode counts as full screen.
        window.fullScreen = node.value("fullscreen_mode", 0) != 0;
        window.focused = node.value("focused", false);
        windows.push_back(window);
    }
    for (const char* children : {"nodes", "floating_nodes"})
        if (node.contains(children))
            for (const json& child : node.at(children))
                collectWindows(child, windows);
}

json firstOutput(const WaylandSession& session) {
    json outputs = swayQuery(session, "get_outputs");
    // When there are no outputs or the query fails, this gives an empty object, so contains and
    // value calls still work.
    return outputs.is_array() && !outputs.empty() ? outputs.front() : json::object();
}

} // namespace

void startWaylandSession(WaylandSession& session, int width, int height) {
    Account account{};
    // Each early return leaves the reason in session.problem and the compositor at -1, so
    // running() is false.
    if (!compositorAccount(account, session.problem))
        return;
    session.home = std::make_unique<ScratchDir>("wayland");
    std::string home = session.home->str();
    session.runtimeDir = session.home->file("run");
    std::string config = session.home->file("sway.config");
    // The compositor's user reaches its runtime directory and config through ours.
    if (chmod(home.c_str(), 0711) != 0 || mkdir(session.runtimeDir.c_str(), 0700) != 0 ||
        chown(session.runtimeDir.c_str(), account.uid, account.gid) != 0 ||
        !writeConfig(config, width, height)) {
        session.problem = "cannot prepare the compositor's directory " + home;
        return;
    }
    std::string log = session.home->file("sway.log");
    // The child never returns: runCompositor ends in exec or _exit.
    session.compositor = fork();
    if (session.compositor == 0)
        runCompositor(account, session.runtimeDir, config, log);
    // sway counts as ready once both sockets exist and its first output reports a current mode,
    // checked for up to 30 s. On failure, sway's own log becomes the problem text.
    bool answering = waitUntil(
        [&] {
            findSockets(session);
            return !session.socket.empty() && !session.ipcSocket.empty() &&
                   firstOutput(session).contains("current_mode");
        },
        30);
    if (!answering) {
        session.problem = "sway did not start:\n" + output("cat " + shellWord(log));
        stopWaylandSession(session);
        return;
    }
    // A keyboard must already be in use on the seat before any client starts, or the client gets
    // no keymap.
    if (!renewWaylandKeyboard(session)) {
        session.problem = "no virtual keyboard on sway's seat (is wtype installed?)";
        stopWaylandSession(session);
    }
}

bool renewWaylandKeyboard(WaylandSession& session) {
    // F24: a key no program here answers, typed to put the keyboard in use.
    return typeThroughNewKeyboard(session, "-k F24", 0.2);
}

void stopWaylandSession(WaylandSession& session) {
    // The keyboard client goes before its compositor. Resetting home removes the directory, but
    // only in the process that made it.
    stopProcess(session.keyboard);
    stopProcess(session.compositor);
    session.socket.clear();
    session.ipcSocket.clear();
    session.home.reset();
}

std::vector<std::string> waylandEnvironment(const WaylandSession& session) {
    return {"WAYLAND_DISPLAY=" + session.socket, "XDG_RUNTIME_DIR=" + session.runtimeDir};
}

// Removing DISPLAY keeps children from falling back to an X server.
void useWaylandSessionHere(const WaylandSession& session) {
    setenv("WAYLAND_DISPLAY", session.socket.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", session.runtimeDir.c_str(), 1);
    unsetenv("DISPLAY");
}

bool swayCommand(const WaylandSession& session, const std::string& command) {
    // sway answers a command with an array of results; only a first result with "success" true
    // counts.
    json answer = json::parse(swaymsg(session, shellWord(command)), nullptr, false);
    return answer.is_array() && !answer.empty() && answer.front().value("success", false);
}

std::vector<WaylandWindow> listWaylandWindows(const WaylandSession& session) {
    std::vector<WaylandWindow> windows;
    json tree = swayQuery(session, "get_tree");
    if (tree.is_object())
        collectWindows(tree, windows);
    return windows;
}

FoundWindow waitForWaylandWindow(const WaylandSession& session, pid_t pid, const std::string& title,
                                 double timeoutSeconds) {
    FoundWindow found;
    waitUntil(
        [&] {
            for (const WaylandWindow& window : listWaylandWindows(session)) {
                // A match needs the same pid, the exact title and a visible window. On timeout,
                // found stays default with found false.
                if (window.pid == pid && window.title == title && window.visible) {
                    found = {window, true};
                    return true;
                }
            }
            return false;
        },
        timeoutSeconds);
    return found;
}

bool waitForNoWaylandWindow(const WaylandSession& session, pid_t pid, double timeoutSeconds) {
    return waitUntil(
        [&] {
            // A failed tree query lists no windows, and so also reads as "none left".
            for (const WaylandWindow& window : listWaylandWindows(session))
                if (window.pid == pid)
                    return false;
            return true;
        },
        timeoutSeconds);
}

std::string waylandOutputMode(const WaylandSession& session) {
    // For example "800x600@60000". With no output or mode, it reads "0x0@0".
    json mode = firstOutput(session).value("current_mode", json::object());
    return std::to_string(mode.value("width", 0)) + "x" + std::to_string(mode.value("height", 0)) +
           "@" + std::to_string(mode.value("refresh", 0));
}

WaylandRect waylandOutputRect(const WaylandSession& session) {
    json output = firstOutput(session);
    return output.contains("rect") ? rectOf(output) : WaylandRect{};
}

void pressWaylandKey(WaylandSession& session, const std::string& key, const std::string& modifier) {
    // For key "Tab" with modifier "alt", this builds -M 'alt' -P 'Tab' -s 300 -p 'Tab' -m 'alt'.
    std::string keys = "-P " + shellWord(key) + " -s 300 -p " + shellWord(key);
    if (!modifier.empty())
        keys = "-M " + shellWord(modifier) + " " + keys + " -m " + shellWord(modifier);
    typeThroughNewKeyboard(session, keys, 0.5);
}

void tapWaylandKey(WaylandSession& session, const std::string& key) {
    typeThroughNewKeyboard(session, "-k " + shellWord(key), 0.2);
}

bool holdWaylandKeyUntilExit(WaylandSession& session, ShowProcess& process, const std::string& key,
                             double timeoutSeconds) {
    // The holder is a separate keyboard, not the one kept on the seat.
    pid_t holder =
        spawnOnSession(session, "wtype -P " + shellWord(key) + " -s 600000 -p " + shellWord(key));
    bool ended = waitUntil([&] { return !isRunning(process); }, timeoutSeconds);
    // A fresh keyboard is put in use before the holder, whose key is still down, is stopped. This
    // way the seat is never left without a keyboard in use.
    renewWaylandKeyboard(session);
    stopProcess(holder);
    return ended;
}

bool waylandScreenshot(const WaylandSession& session, const std::string& pngPath) {
    // grim's output is ignored; success is judged only by the file being readable afterwards.
    output(onSession(session, "grim " + shellWord(pngPath)));
    return std::ifstream(pngPath).good();
}

bool waylandScreenshot(const WaylandSession& session, const std::string& pngPath,
                       WaylandRect rect) {
    // grim's region form is "x,y WIDTHxHEIGHT", for example "0,0 800x600".
    std::string region = std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                         std::to_string(rect.width) + "x" + std::to_string(rect.height);
    output(onSession(session, "grim -g " + shellWord(region) + " " + shellWord(pngPath)));
    return std::ifstream(pngPath).good();
}
