// The music stream's inner parts, shared by its files and by the platform
// layer's own tests (tests/platform), and by nothing else: the stream clock
// that the audio callback and the main thread share, and the frames of a
// track. Times are passed in as steady clock nanoseconds so that the tests can
// drive the clock in simulated time. What other programs may use of a decoded
// track is in platform/music_track.h.
#pragma once

#include <cstdint>

#include "platform/music_stream.h"
#include "platform/music_track.h"

// Stream milliseconds and frames: a time in whole milliseconds maps to the
// first frame at or after it, so that a frame read back gives the same time.
int64_t frameFromMs(int64_t ms);
int32_t msFromFrame(int64_t frame);
int64_t steadyNowNs();

// Frames frames of track from frame first (0 or later) on into out, silence
// past its end: what the device plays and what a recording keeps.
void copyTrackFrames(const DecodedTrack& track, int64_t first, int16_t* out, int32_t frames);

// The clock. Main thread: everything but clockFillAudio, which is the audio
// callback's and neither waits nor allocates.
void clockUseDevice(bool device, int64_t latencyFrames);
// Plays track from frame 0; null stops playing.
void clockStartChannel(const DecodedTrack* track, int64_t nowNs);
void clockSeek(int64_t frame, int64_t nowNs);
void clockSetManual(int64_t frame);
void clockPause(bool paused, int64_t nowNs);
int64_t clockHeardFrame(int64_t nowNs); // never falls, but for a seek
bool clockSounding();                   // a track plays
void clockFillAudio(int16_t* out, int32_t frames, int64_t nowNs);

// Makes what the spectrum needs, once; platformTrackSpectrum does it too.
void prepareSpectrum();
