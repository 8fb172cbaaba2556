// Running the capture tool as the real program in a child process, and
// reading the RGB pictures it writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CaptureRun {
    int exitCode = -1; // 128 + signal when killed
    std::string err;
};

std::string captureBinary();

// Runs vantrel-capture with the arguments in directory cwd (the working
// directory when empty), with standard output thrown away; killed after the
// timeout, which is only a guard against a hang.
CaptureRun runCapture(const std::vector<std::string>& args, const std::string& cwd = "",
                      double timeoutSeconds = 120);

struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // top row first
    bool ok = false;          // false when the file is missing or not an RGB PNG
};

RgbPicture readRgbPng(const std::string& path);

std::string readText(const std::string& path);
