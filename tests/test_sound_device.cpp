// The music stream on SDL's real audio paths. With only the dummy driver there is
// no device: one line on standard error, no waiting, and a silent clock that
// runs in real time. On the disk driver, which plays in real time into a
// file, the callback path runs for real: the clock advances without falling,
// a seek lands at once, and the file holds the track, the click before the
// seek target played again, at the exact spacing from the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/music_stream.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double msSince(std::chrono::steady_clock::time_point start) {
    return secondsSince(start) * 1000;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

MusicStream* openImage(const std::vector<unsigned char>& image) {
    return platformOpenMusicStream(image.data(), image.size());
}

// Reads the clock every millisecond or so for a while, or until it reaches
// untilMs; false if it ever fell.
bool clockNeverFalls(MusicStream* stream, double seconds, int32_t& last,
                     int32_t untilMs = INT32_MAX) {
    auto start = std::chrono::steady_clock::now();
    last = platformMusicStreamMs(stream);
    while (secondsSince(start) < seconds && last < untilMs) {
        int32_t now = platformMusicStreamMs(stream);
        if (now < last)
            return false;
        last = now;
        sleepMs(1);
    }
    return true;
}

// A seek lands at once: read right after it, the clock stands at the target
// (landing, for a target below 0), moved on by no more than the time since
// the seek was asked.
void expectSeekLands(MusicStream* stream, int32_t target, int32_t landing) {
    auto asked = std::chrono::steady_clock::now();
    platformSeekMusicStream(stream, target);
    int32_t heard = platformMusicStreamMs(stream);
    EXPECT_GE(heard, landing) << "seek to " << target;
    EXPECT_LE(heard, landing + msSince(asked)) << "seek to " << target;
}

// Frames of 16-bit stereo where a click stands out, each click counted once.
std::vector<long> clickFrames(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    const int16_t* samples = reinterpret_cast<const int16_t*>(bytes.data());
    long frames = static_cast<long>(bytes.size() / 4);
    std::vector<long> clicks;
    for (long frame = 0; frame < frames; ++frame) {
        if (std::abs(samples[frame * 2]) < 16000)
            continue;
        long best = frame;
        for (long near = frame; near < frame + 64 && near < frames; ++near)
            if (std::abs(samples[near * 2]) > std::abs(samples[best * 2]))
                best = near;
        clicks.push_back(best);
        frame = best + 2000;
    }
    return clicks;
}

} // namespace

// Without a device nothing is waited for; the guard only catches a hang.
TEST(NoDevice, OneLineThenASilentRealTimeClock) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platformOpenSoundOutput());
    EXPECT_LT(secondsSince(start), 10.0);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("No sound device"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    MusicStream* stream = openImage(encodeMp3(silentSignal(0.2)));
    ASSERT_NE(stream, nullptr);
    sleepMs(100);
    EXPECT_EQ(platformMusicStreamMs(stream), 0) << "open but not playing";
    auto playAsked = std::chrono::steady_clock::now();
    platformPlayMusicStream(stream);
    auto played = std::chrono::steady_clock::now();
    int32_t last = 0;
    // The track is 0.2 s long; the clock runs on past it.
    EXPECT_TRUE(clockNeverFalls(stream, 0.5, last));
    // The clock started inside the play call, so a reading lies between the
    // time from the call's end to the read's start (less its steps: a frame,
    // then whole milliseconds) and the time from the call's start to the
    // read's end: bounds that hold however busy the machine is.
    auto readAsked = std::chrono::steady_clock::now();
    int32_t heard = platformMusicStreamMs(stream);
    EXPECT_GE(heard, last);
    EXPECT_GE(heard, std::chrono::duration<double>(readAsked - played).count() * 1000 - 2);
    EXPECT_LE(heard, msSince(playAsked));
    expectSeekLands(stream, 5000, 5000);
    expectSeekLands(stream, -300, 0);
    platformCloseSoundOutput();
    unsetenv("SDL_AUDIODRIVER");
}

TEST(DiskDevice, PlaysTheTrackFromItsFirstSampleAndSeeksExactly) {
    ScratchDir dir("disk-audio");
    std::string recording = dir.file("played.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    testing::internal::CaptureStderr();
    bool opened = platformOpenSoundOutput();
    std::string said = testing::internal::GetCapturedStderr();
    if (!opened) {
        platformCloseSoundOutput();
        GTEST_SKIP() << "SDL has no disk audio driver here: " << said;
    }
    EXPECT_EQ(said.find("No sound device"), std::string::npos) << said;

    TestSignal signal = silentSignal(3.0);
    addClick(signal, 0.5);
    addClick(signal, 1.25);
    MusicStream* stream = openImage(encodeMp3(signal));
    ASSERT_NE(stream, nullptr);
    auto playAsked = std::chrono::steady_clock::now();
    platformPlayMusicStream(stream);
    int32_t last = 0;
    // Real time at most; a loaded machine may feed the file more slowly, so
    // the time taken is only guarded against a hang.
    EXPECT_TRUE(clockNeverFalls(stream, 30.0, last, 700));
    EXPECT_GE(last, 700);
    EXPECT_LE(last, msSince(playAsked) + 5);

    // Back before the first click: it is played again, then the second one.
    expectSeekLands(stream, 400, 400);
    EXPECT_TRUE(clockNeverFalls(stream, 30.0, last, 1400));
    EXPECT_GE(last, 1400);
    platformCloseSoundOutput();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    std::vector<long> clicks = clickFrames(recording);
    ASSERT_EQ(clicks.size(), 3u);
    // Fed sample-exactly from the seek on: the clicks keep their spacing.
    EXPECT_NEAR(static_cast<double>(clicks[2] - clicks[1]), 0.75 * 44100, 2);
    // At least the 0.1 s from the target to the click lie between its two plays.
    EXPECT_GT(clicks[1] - clicks[0], 0.1 * 44100);
}
