// A music track decoded whole into memory, exactly as the music stream plays
// it, and its spectrum around any frame: for programs that work on the
// track's sound itself (benchmarks, recordings and their checks) rather than
// play it through platform/music_stream.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t spectrumSamples = 1024; // samples per spectrum
constexpr int32_t spectrumLevels = 512;

// A whole track as interleaved 16-bit stereo frames at 44.1 kHz; frame 0 is
// the first sample that was encoded.
struct DecodedTrack {
    std::vector<int16_t> samples;
    int64_t frames = 0;
};

// Decodes MPEG audio (gapless, any rate, mono or stereo) into track; false
// when not one frame of audio can be decoded. A track cut short keeps what
// decodes before the cut.
bool platformDecodeMpegAudio(const unsigned char* data, size_t size, DecodedTrack& track);

// The 512 levels of the 1024 mono-mixed samples centred on heardFrame, as
// platformMusicSpectrum gives them for the frame heard: entry k centred on
// k x 44100 / 1024 Hz, a full-scale sine reading 1.0 in its entry.
void platformTrackSpectrum(const DecodedTrack& track, int64_t heardFrame, float* levels);
