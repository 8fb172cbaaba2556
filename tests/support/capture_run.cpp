// Running the capture tool in a child process.
#include "tests/support/capture_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/mp3_fixture.h"

// The path is built from the compile-time VANTREL_BINARY_DIR, so the tests run the tool built
// alongside them.
static std::string captureBinary() {
    return std::string(VANTREL_BINARY_DIR) + "/vantrel-capture";
}

// A missing or unreadable file gives an empty string, because the stream then yields no
// characters.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Any entry stat can reach counts, directories included; a stat that fails for any reason reads as
// absent.
bool pathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// An unopenable directory gives an empty list; the names are sorted so callers can compare
// listings whatever order readdir returns them in.
std::vector<std::string> directoryNames(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

CaptureChild startCapture(const std::vector<std::string>& args, const std::string& cwd,
                          long long fileSizeLimit) {
    CaptureChild child;
    // The path is fixed before fork so that the child writes the same file that awaitCapture later
    // reads back.
    child.errPath = makeTemporaryDirectory() + "/stderr.txt";
    child.pid = fork();
    // Only the child enters here; the parent returns straight away with the pid, or with -1 if
    // fork failed.
    if (child.pid == 0) {
        // Exit code 126 marks a bad working directory and 127 a failed exec, so awaitCapture's
        // exitCode tells the two apart.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        int err = open(child.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int devNull = open("/dev/null", O_WRONLY);
        // Standard output is thrown away; only standard error is kept for the test.
        dup2(devNull, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (fileSizeLimit > 0) {
            // Ignored, the signal leaves the write to fail with EFBIG.
            signal(SIGXFSZ, SIG_IGN);
            // The soft and hard limits are both set to the same value, so the tool cannot raise
            // its own limit again.
            rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        std::string binary = captureBinary();
        argv.push_back(binary.data());
        // The copies give execv writable character buffers, and they stay alive until execv
        // replaces the process.
        std::vector<std::string> copies = args;
        for (std::string& arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

// Polls every 20 ms instead of blocking, so the deadline can be checked. For example,
// timeoutSeconds 0.5 gives a 500 ms deadline, after which the child is sent SIGKILL and then
// reaped.
CaptureRun awaitCapture(const CaptureChild& child, double timeoutSeconds) {
    CaptureRun run;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<int>(timeoutSeconds * 1000));
    int status = 0;
    while (waitpid(child.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child killed by a signal reports 128 plus the signal number, so a timeout reads as 137,
    // since SIGKILL is 9.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = readText(child.errPath);
    return run;
}

CaptureRun runCapture(const std::vector<std::string>& args, const std::string& cwd,
                      double timeoutSeconds) {
    // No file size limit is passed, so startCapture's default of none applies.
    return awaitCapture(startCapture(args, cwd), timeoutSeconds);
}

RgbPicture readRgbPng(const std::string& path) {
    RgbPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    // The file's own format is recorded before it is overwritten. The overwrite makes
    // PNG_IMAGE_SIZE and the decode both use three bytes per pixel, so the buffer holds width x
    // height x 3 bytes.
    bool rgbFile = image.format == PNG_FORMAT_RGB;
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    // ok needs both an RGB file and a successful decode. A row stride of 0 lets libpng use the
    // packed stride.
    picture.ok = rgbFile && png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr);
    return picture;
}

// The integer divisions drop any rows and columns past the last whole block, so a 10x7 picture
// with block 4 gives 2x1. block must be above 0.
RgbPicture blockMeans(const RgbPicture& picture, int block) {
    RgbPicture reduced;
    reduced.width = picture.width / block;
    reduced.height = picture.height / block;
    reduced.rgb.resize(static_cast<size_t>(reduced.width) * reduced.height * 3);
    reduced.ok = picture.ok;
    int area = block * block;
    for (int by = 0; by < reduced.height; ++by) {
        for (int bx = 0; bx < reduced.width; ++bx) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int y = by * block; y < (by + 1) * block; ++y) {
                    for (int x = bx * block; x < (bx + 1) * block; ++x)
                        sum += picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3 + c];
                }
                reduced.rgb[(static_cast<size_t>(by) * reduced.width + bx) * 3 + c] =
                    static_cast<uint8_t>((sum + area / 2) / area);
            }
        }
    }
    return reduced;
}
