// Running the capture tool in a child process, and reading its pictures.
#include "tests/support/capture_run.h"

#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/mp3_fixture.h"

std::string captureBinary() {
    return std::string(VANTREL_BINARY_DIR) + "/vantrel-capture";
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

static void execCapture(const std::vector<std::string>& args, const std::string& cwd,
                        const std::string& errPath) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
        _exit(126);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    std::string binary = captureBinary();
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
}

CaptureRun runCapture(const std::vector<std::string>& args, const std::string& cwd,
                      double timeoutSeconds) {
    std::string errPath = makeTemporaryDirectory() + "/stderr.txt";
    pid_t pid = fork();
    if (pid == 0)
        execCapture(args, cwd, errPath);
    CaptureRun run;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<int>(timeoutSeconds * 1000));
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = readText(errPath);
    return run;
}

RgbPicture readRgbPng(const std::string& path) {
    RgbPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    bool rgbFile = image.format == PNG_FORMAT_RGB;
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    picture.ok = rgbFile && png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr);
    return picture;
}
