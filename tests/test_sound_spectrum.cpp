// The spectrum and the manual clock: a sine shows in its entry at its level,
// a click is read at its time to the millisecond (so the decoding is gapless
// and the clock and the spectrum agree), and there are zeros before playback,
// before the spectrum is enabled and past the end of the track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "platform/music_stream.h"
#include "platform/music_track.h"
#include "tests/support/mp3_fixture.h"

namespace {

constexpr double binHz = 44100.0 / 1024;

// Silence, a click at 28.000 s and sines in their own stretches.
TestSignal showSignal(int rate, int channels) {
    TestSignal signal = silentSignal(30.0, rate, channels);
    addSine(signal, 10 * binHz, 1.0, 2.0, 4.0);
    addSine(signal, 100 * binHz, 0.5, 5.0, 7.0);
    addSine(signal, 40 * binHz, 0.8, 8.0, 10.0, true);
    addSine(signal, 3 * binHz, 0.25, 11.0, 13.0);
    addClick(signal, 28.0);
    return signal;
}

struct Played {
    std::vector<unsigned char> image;
    MusicStream* stream = nullptr;
};

// Each test plays its own stream, on the manual clock.
MusicStream* playManually(Played& played, int32_t ms) {
    played.stream = platformOpenMusicStream(played.image.data(), played.image.size());
    EXPECT_NE(played.stream, nullptr);
    platformPlayMusicStream(played.stream);
    platformSetManualMusicTime(played.stream, ms);
    platformEnableMusicSpectrum();
    return played.stream;
}

std::vector<float> spectrumAt(MusicStream* stream, int32_t ms) {
    platformSetManualMusicTime(stream, ms);
    const float* levels = platformMusicSpectrum();
    return std::vector<float>(levels, levels + 512);
}

double highBandEnergy(const std::vector<float>& levels) {
    return std::accumulate(levels.begin() + 50, levels.begin() + 400, 0.0);
}

// The time in [from, to] at which the click is strongest.
int32_t loudestClickMs(MusicStream* stream, int32_t from, int32_t to) {
    int32_t best = from;
    double bestEnergy = -1;
    for (int32_t ms = from; ms <= to; ++ms) {
        double energy = highBandEnergy(spectrumAt(stream, ms));
        if (energy > bestEnergy) {
            bestEnergy = energy;
            best = ms;
        }
    }
    return best;
}

struct SineCase {
    int32_t ms;
    int bin;
    float level; // of the mono mix
};

class SpectrumSource : public ::testing::TestWithParam<std::pair<int, int>> {
  protected:
    static std::map<std::pair<int, int>, std::vector<unsigned char>>& images() {
        static std::map<std::pair<int, int>, std::vector<unsigned char>> made;
        return made;
    }
    Played played;
    void SetUp() override {
        auto key = GetParam();
        auto& image = images()[key];
        if (image.empty())
            image = encodeMp3(showSignal(key.first, key.second), key.first >= 32000 ? 192 : 96);
        played.image = image;
    }
};

} // namespace

// Full scale reads 1.0; the left channel alone reads half in the mono mix;
// the neighbours two entries away hold little of it. The encoder itself
// loses a few per cent of the level.
TEST_P(SpectrumSource, SineReadsItsLevelInItsEntry) {
    MusicStream* stream = playManually(played, 0);
    const bool stereo = GetParam().second == 2;
    const SineCase cases[] = {
        {3000, 10, 1.0f}, {6000, 100, 0.5f}, {9000, 40, stereo ? 0.4f : 0.8f}, {12000, 3, 0.25f}};
    for (const SineCase& sine : cases) {
        SCOPED_TRACE("sine at " + std::to_string(sine.ms) + " ms");
        std::vector<float> levels = spectrumAt(stream, sine.ms);
        EXPECT_NEAR(levels[sine.bin], sine.level * 0.96f, sine.level * 0.04f);
        EXPECT_LT(levels[sine.bin - 2], 0.02f);
        EXPECT_LT(levels[sine.bin + 2], 0.02f);
        int loudest =
            static_cast<int>(std::max_element(levels.begin(), levels.end()) - levels.begin());
        EXPECT_EQ(loudest, sine.bin);
    }
}

// The click was placed at 28.000 s of the source: the encoder's delay would
// put it 25 ms later, a wrong rate or a drifting clock further still.
TEST_P(SpectrumSource, ClickIsReadAtItsTimeToTheMillisecond) {
    MusicStream* stream = playManually(played, 0);
    EXPECT_NEAR(loudestClickMs(stream, 27950, 28050), 28000, 1);
    EXPECT_EQ(platformMusicStreamMs(stream), 28050);
}

TEST_P(SpectrumSource, SilenceAndThePastEndReadZero) {
    MusicStream* stream = playManually(played, 0);
    for (int32_t ms : {0, 1000, 20000, 30000, 31000, 171000}) {
        std::vector<float> levels = spectrumAt(stream, ms);
        EXPECT_LT(*std::max_element(levels.begin(), levels.end()), 0.002f) << ms << " ms";
        EXPECT_EQ(platformMusicStreamMs(stream), ms);
    }
}

INSTANTIATE_TEST_SUITE_P(Tracks, SpectrumSource,
                         ::testing::Values(std::make_pair(44100, 2), std::make_pair(48000, 2),
                                           std::make_pair(22050, 1)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "Hz_" +
                                    std::to_string(info.param.second) + "ch";
                         });

// Zeros until a stream plays and the spectrum is enabled.
TEST(Spectrum, ZerosBeforePlaybackAndBeforeItIsEnabled) {
    TestSignal signal = silentSignal(2.0);
    addSine(signal, 10 * binHz, 1.0, 0.0, 2.0);
    std::vector<unsigned char> image = encodeMp3(signal);
    auto loudest = [] {
        const float* levels = platformMusicSpectrum();
        return *std::max_element(levels, levels + spectrumLevels);
    };
    EXPECT_EQ(loudest(), 0.0f);
    MusicStream* stream = platformOpenMusicStream(image.data(), image.size());
    ASSERT_NE(stream, nullptr);
    platformSetManualMusicTime(stream, 1000);
    EXPECT_EQ(loudest(), 0.0f) << "the stream is open but does not play";
    platformPlayMusicStream(stream);
    platformSetManualMusicTime(stream, 1000);
    EXPECT_EQ(loudest(), 0.0f) << "the spectrum is not enabled";
    platformEnableMusicSpectrum();
    EXPECT_NEAR(platformMusicSpectrum()[10], 0.97f, 0.03f);
    platformCloseMusicStream(stream);
    EXPECT_EQ(loudest(), 0.0f) << "the stream is closed";
}

// The manual clock takes seeks as well: below 0 is 0, past the end goes on.
TEST(ManualClock, SeeksMoveItAndItStandsStill) {
    Played played;
    played.image = encodeMp3(silentSignal(1.0));
    MusicStream* stream = playManually(played, 500);
    EXPECT_EQ(platformMusicStreamMs(stream), 500);
    platformSeekMusicStream(stream, 750);
    EXPECT_EQ(platformMusicStreamMs(stream), 750);
    platformSeekMusicStream(stream, -4750);
    EXPECT_EQ(platformMusicStreamMs(stream), 0);
    platformSeekMusicStream(stream, 200000);
    EXPECT_EQ(platformMusicStreamMs(stream), 200000);
    platformSetManualMusicTime(stream, -1);
    EXPECT_EQ(platformMusicStreamMs(stream), 0);
    // Every whole millisecond reads back as itself.
    for (int32_t ms = 0; ms < 3000; ++ms) {
        platformSetManualMusicTime(stream, ms);
        ASSERT_EQ(platformMusicStreamMs(stream), ms);
    }
}

// On exact samples, without an encoder between: a full-scale sine centred on
// its entry reads 1.0 there for entries across the range, a constant reads
// its level in entry 0, and the window peaks on the frame heard now.
TEST(Spectrum, ScaleOnExactSamples) {
    const double pi = 3.14159265358979323846;
    DecodedTrack track;
    track.frames = 4096;
    track.samples.resize(track.frames * 2);
    float levels[512];
    for (int bin : {1, 10, 43, 200, 511}) {
        for (int64_t n = 0; n < track.frames; ++n) {
            int16_t value =
                static_cast<int16_t>(std::lround(32767 * std::sin(2 * pi * bin * n / 1024.0)));
            track.samples[n * 2] = track.samples[n * 2 + 1] = value;
        }
        platformTrackSpectrum(track, 2048, levels);
        EXPECT_NEAR(levels[bin], 1.0f, 0.001f) << "entry " << bin;
        EXPECT_LT(levels[bin > 2 ? bin - 2 : bin + 2], 0.001f) << "entry " << bin;
    }
    for (int64_t n = 0; n < track.frames; ++n)
        track.samples[n * 2] = track.samples[n * 2 + 1] = 8192;
    platformTrackSpectrum(track, 2048, levels);
    EXPECT_NEAR(levels[0], 0.25f, 0.001f);
    EXPECT_LT(levels[5], 0.001f);

    // One loud frame: strongest in the spectrum when it is the frame heard.
    std::fill(track.samples.begin(), track.samples.end(), 0);
    track.samples[3000 * 2] = track.samples[3000 * 2 + 1] = 30000;
    double strongest = 0;
    int64_t strongestAt = 0;
    for (int64_t heard = 2400; heard < 3600; ++heard) {
        platformTrackSpectrum(track, heard, levels);
        if (levels[100] > strongest) {
            strongest = levels[100];
            strongestAt = heard;
        }
    }
    EXPECT_EQ(strongestAt, 3000);
}
