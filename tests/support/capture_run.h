// The capture tool run as the real program in a child process, with its
// standard error kept, and the RGB pictures it writes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct CaptureRun {
    int exitCode = -1; // 128 + signal when killed
    std::string err;
};

struct CaptureChild {
    pid_t pid = -1;
    std::string errPath;
};

// Starts vantrel-capture with the arguments in directory cwd (empty: this
// one). A fileSizeLimit above 0 bytes makes writes past it fail as on a full
// disk ("File too large") instead of ending the process.
CaptureChild startCapture(const std::vector<std::string>& args, const std::string& cwd = "",
                          long long fileSizeLimit = 0);
// Waits for it to end; killed after the timeout.
CaptureRun awaitCapture(const CaptureChild& child, double timeoutSeconds = 120);
CaptureRun runCapture(const std::vector<std::string>& args, const std::string& cwd = "",
                      double timeoutSeconds = 120);

std::string readText(const std::string& path);
bool pathExists(const std::string& path);
// The names in a directory, without "." and "..".
std::vector<std::string> directoryNames(const std::string& path);

struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // top row first
    bool ok = false;          // false when the file is missing or not an RGB PNG
};

RgbPicture readRgbPng(const std::string& path);

// The picture reduced to the rounded means of its block x block squares
// (the sides whole multiples of block).
RgbPicture blockMeans(const RgbPicture& picture, int block);
