// The music and the show's clock: the one track plays from memory; once per
// frame its stream position becomes demoTime and its spectrum spectrumBands.
// The arrow keys seek it, and with it the whole show.
#pragma once

#include <cstdint>

constexpr int spectrumBandCount = 32;

// Written here alone, read by every scene.
struct MusicClock {
    float demoTime;                         // seconds: stream milliseconds x 0.001f
    float spectrumBands[spectrumBandCount]; // the previous frame's spectrum, band 0 lowest
};

const MusicClock& musicClock();

// The show's time at a stream position: whole milliseconds times the
// single-precision 0.001, so 60 000 ms reads 60.0000038 and 171 000 ms is
// already past 171.
inline float demoTimeAt(int32_t ms) {
    return static_cast<float>(ms) * 0.001f;
}

// Starts reading and decoding the track on a thread of its own, so that it
// overlaps whatever loads before startMusic; nothing is reported until then.
void beginPreparingMusic();
// Reads the track whole (or waits for the reading begun above) and starts
// it playing. False, after "Error!" and "File Not Found" on standard output
// and a line on standard error naming the file and the problem, when there
// is no track to play.
bool startMusic();
void enableSpectrum();
void updateDemoTime();
void updateSpectrumBands();
// Moves the music to demoTime x 1000 + deltaMs, truncated toward zero.
void seekMusic(float deltaMs);
// Holds the music, and with it the show's clock, where it is; or plays on.
void pauseMusic(bool paused);
// The music from its start again, the spectrum silent, as when it started.
void restartMusic();

// Drives the clock by hand from now on: the stream time is the one given and
// the spectrum follows it; nothing is heard. The capture tool and the tests use it.
void setManualMusicTime(int32_t ms);

// The track's sound as the show plays it, for the capture tool's recordings:
// the frame heard at stream time ms, and frames frames from frame first on,
// 16-bit stereo at soundRate (platform/music_stream.h), silence past the end.
int64_t musicFrameAtMs(int32_t ms);
void copyMusicFrames(int64_t first, int16_t* out, int32_t frames);
