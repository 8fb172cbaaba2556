// Writing pictures as PNG files: 8 bits a channel, gray, RGB or RGBA, rows
// top first. Nothing depends on the clock or the library's version, so the
// same picture always gives the same bytes.
#pragma once

#include <cstdint>

// Whether the file says its colours are sRGB. Readers take untagged colours
// as sRGB all the same; the tag only adds the chunk that says so.
enum class PngColourTag { untagged, sRGB };

struct PngPicture {
    int width, height;
    int channels;          // 1 gray, 3 RGB, 4 RGBA
    const uint8_t* pixels; // width x channels bytes a row, rows packed, top row first
    PngColourTag tag;
};

// False, after a line on standard error naming the file and the problem, when
// the picture has no such layout or the file cannot be written; no partly
// written file is left behind.
bool platformWritePng(const char* path, const PngPicture& picture);
