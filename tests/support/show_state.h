// The show's own state put in place the way the show puts it there: the music
// clock from a track the test makes, the texture set, the meshes and the clip
// from files the test writes into a data directory of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/frame_view.h"
#include "media/data_files.h"
#include "tests/support/mp3_fixture.h"

// Runs load (loadTextureSet, loadMeshSet, initVideo, ...) with dir as the
// working directory, so that it reads dir/data.
void loadFrom(const std::string& dir, void (*load)());
// Writes bytes as dir/path, making the folders.
void placeFile(const std::string& dir, const std::string& path,
               const std::vector<unsigned char>& bytes);

// Starts the music from signal, encoded as the data set's track in a fresh
// directory, with the spectrum on, as the show starts it; nothing is heard.
void startMusicFrom(const TestSignal& signal);
// A short silent track: every time can be set and every band reads 0.
void startSilentMusic();
// The clock as a frame at ms reads it: demoTime becomes ms x 0.001f.
void setShowTime(int32_t ms);
// The spectrum a frame at ms leaves for the next: the bands of the track there.
void takeSpectrumAt(int32_t ms);
// What the director hands the effects now: the clock's time and bands, an
// 800 x 600 frame glowed whole.
FrameView showView();
// The centre frequency of a spectrum band.
double bandHz(int band);

struct TestPicture {
    int width, height, channels; // 1 grey, 3 RGB, 4 RGBA
    std::vector<uint8_t> pixels; // top row first
};

// width x height of one colour (channels values).
TestPicture filledPicture(int width, int height, std::vector<uint8_t> value);
// One opaque texel.
TestPicture solidPicture(uint8_t r, uint8_t g, uint8_t b);
std::vector<unsigned char> encodePng(const TestPicture& picture);
void placePicture(const std::string& dir, const std::string& path, const TestPicture& picture);
// Puts picture where the texture set loads slot from.
void placeTexture(const std::string& dir, TextureSlot slot, const TestPicture& picture);
void placeFont(const std::string& dir, const TestPicture& picture);
// The texture set as the show loads it, from the pictures placed in dir;
// every slot without a picture there holds 0.
void loadTextureSetFrom(const std::string& dir);

struct SlotPicture {
    TextureSlot slot;
    TestPicture picture;
};
// The texture set loaded from a fresh data directory that holds these
// pictures alone, and the font when it has pixels.
void loadTestTextureSet(const std::vector<SlotPicture>& pictures, const TestPicture& font = {});
