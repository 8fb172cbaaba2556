// Test clips written through the platform's video file writer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/video_writer.h"

// Frame n's pixels: width x height x 3 bytes, packed, top row first; none to
// leave the frame out.
using ClipPicture = std::function<std::vector<uint8_t>(int n)>;

// Writes frameCount frames from pictureOf. False when the writer fails; it
// has said why on standard error.
bool writeTestClip(const std::string& path, const VideoFileFormat& format, int frameCount,
                   PixelOrder order, const ClipPicture& pictureOf);
