// Setting up the show's state through the show's own loaders and clock.
#include "tests/support/show_state.h"

#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "media/music.h"
#include "media/texture_set.h"

// Saves the current working directory into a 4096-byte buffer, moves into dir, runs load and moves
// back. A getcwd or chdir failure on either side throws.
void loadFrom(const std::string& dir, void (*load)()) {
    char home[4096];
    if (getcwd(home, sizeof home) == nullptr || chdir(dir.c_str()) != 0)
        throw std::runtime_error("cannot work in " + dir);
    load();
    if (chdir(home) != 0)
        throw std::runtime_error(std::string("cannot return to ") + home);
}

// create_directories makes every missing folder under dir first. For example, the path
// "data/tex/a.png" makes dir/data/tex before the bytes are written.
void placeFile(const std::string& dir, const std::string& path,
               const std::vector<unsigned char>& bytes) {
    std::filesystem::path file = std::filesystem::path(dir) / path;
    std::filesystem::create_directories(file.parent_path());
    writeFileBytes(file.string(), bytes);
}

static void startMusicHere() {
    if (!startMusic())
        throw std::runtime_error("the test track does not play");
    enableSpectrum();
}

// The track is written into a fresh directory, and the music starts with that directory as the
// working directory, so the show's own loader finds it there. The clock is then read at 0, so each
// test begins at demo time zero.
void startMusicFrom(const TestSignal& signal) {
    // Nothing is to be heard: a sound card, where there is one, stays closed.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string dir = makeTemporaryDirectory();
    placeTrack(dir, encodeMp3(signal));
    loadFrom(dir, startMusicHere);
    setShowTime(0);
}

void startSilentMusic() {
    startMusicFrom(silentSignal(0.5));
}

// The manual music time is set first, because updateDemoTime derives the demo time from the clock
// it has just been given.
void setShowTime(int32_t ms) {
    setManualMusicTime(ms);
    updateDemoTime();
}

// Same order as setShowTime: the time is fixed first, then the bands are read there.
void takeSpectrumAt(int32_t ms) {
    setManualMusicTime(ms);
    updateSpectrumBands();
}

FrameView showView() {
    return frameViewOf(musicClock(), showFrameSize);
}

// Each band is 44100 / 1024 ≈ 43.07 Hz wide, so band 10 gives about 430.66 Hz.
double bandHz(int band) {
    return band * 44100.0 / 1024;
}

// The channel count is the length of value, and value is appended once per pixel. A 2 x 2 picture
// of {1, 2, 3} therefore holds 12 bytes. A zero width or height leaves pixels empty.
TestPicture filledPicture(int width, int height, std::vector<uint8_t> value) {
    TestPicture picture{width, height, static_cast<int>(value.size()), {}};
    for (int i = 0; i < width * height; ++i)
        picture.pixels.insert(picture.pixels.end(), value.begin(), value.end());
    return picture;
}

TestPicture solidPicture(uint8_t r, uint8_t g, uint8_t b) {
    return filledPicture(1, 1, {r, g, b});
}

std::vector<unsigned char> encodePng(const TestPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    // Any channel count other than 1 or 3 is written as RGBA.
    image.format = picture.channels == 1   ? PNG_FORMAT_GRAY
                   : picture.channels == 3 ? PNG_FORMAT_RGB
                                           : PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer, libpng only reports the size it needs in size. The second call writes
    // into a buffer of that size, and resize trims it to what was actually written. A row stride
    // of 0 means the rows are packed.
    png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr);
    std::vector<unsigned char> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels.data(), 0,
                                   nullptr))
        throw std::runtime_error("libpng cannot write the picture");
    bytes.resize(size);
    return bytes;
}

void placePicture(const std::string& dir, const std::string& path, const TestPicture& picture) {
    placeFile(dir, path, encodePng(picture));
}

void placeTexture(const std::string& dir, TextureSlot slot, const TestPicture& picture) {
    // The first textureFiles entry for the slot decides the file. A slot that no entry loads
    // throws instead of silently placing nothing.
    for (const TextureFile& file : textureFiles) {
        if (file.slot == slot) {
            placePicture(dir, file.path, picture);
            return;
        }
    }
    throw std::runtime_error("no file loads into slot " + std::to_string(slot));
}

void placeFont(const std::string& dir, const TestPicture& picture) {
    placePicture(dir, fontFile, picture);
}

void loadTextureSetFrom(const std::string& dir) {
    loadFrom(dir, loadTextureSet);
}

void loadTestTextureSet(const std::vector<SlotPicture>& pictures, const TestPicture& font) {
    std::string dir = makeTemporaryDirectory();
    for (const SlotPicture& placed : pictures)
        placeTexture(dir, placed.slot, placed.picture);
    // An empty font, the default {}, writes no font file, so the texture set loads without one.
    if (!font.pixels.empty())
        placeFont(dir, font);
    loadTextureSetFrom(dir);
}
