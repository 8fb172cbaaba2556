// The music stream: one MP3 track, decoded whole from a memory image, plays
// through the system's sound device; its play position is the show's clock
// and its spectrum feeds the effects.
//
// Without a sound device the stream plays on a silent real-time clock. A
// manual clock lets a caller set the stream time itself; the spectrum then
// follows that time and nothing is heard.
#pragma once

#include <cstddef>
#include <cstdint>

struct MusicStream; // a decoded track

// Every track plays at this rate, in stereo, 16 bits a sample.
constexpr int32_t soundRate = 44100;

// Opens the sound device, or without one (SDL's dummy driver counts as none)
// the silent clock, after one line on standard error. True when a device plays.
bool platformOpenSoundOutput();
void platformCloseSoundOutput();

// Decodes the whole MPEG audio image of size bytes; null when it holds none.
MusicStream* platformOpenMusicStream(const unsigned char* image, size_t size);
void platformCloseMusicStream(MusicStream* stream);

// Puts the stream on the output and plays it from position 0. One stream
// plays at a time; the others stand at 0.
void platformPlayMusicStream(MusicStream* stream);

// The position heard now, in whole milliseconds. Past the end of the track it
// goes on in silence.
int32_t platformMusicStreamMs(const MusicStream* stream);
// Moves the stream to ms at once; a time below 0 plays from 0.
void platformSeekMusicStream(MusicStream* stream, int32_t ms);
// Holds the stream where it is heard now, in silence, or plays it on from
// there; a seek while it holds moves where it will play on from.
void platformPauseMusicStream(MusicStream* stream, bool paused);
// The ms of the last seek as it was given, below 0 included: what the show
// asked for, which the stream's time no longer tells once it plays from 0.
int32_t platformLastSeekTargetMs();
// From now on the stream time is the one last given here (below 0: 0), seeks
// included; nothing more is heard.
void platformSetManualMusicTime(MusicStream* stream, int32_t ms);

// The track's own sound, for a recording of the show: the frame heard at
// stream time ms, and frames frames from frame first (0 or later) on into out,
// left and right interleaved, exactly as the sound device is given them:
// silence past the end of the track.
int64_t platformMusicFrameAtMs(int32_t ms);
void platformCopyMusicFrames(const MusicStream* stream, int64_t first, int16_t* out,
                             int32_t frames);

// The spectrum is computed only once it is asked for here.
void platformEnableMusicSpectrum();
// 512 levels of the 1024 samples around the one heard now, entry k centred on
// k x 44100 / 1024 Hz; a full-scale sine reads 1.0 in its entry. Zeros until a
// stream plays and the spectrum is enabled. The table stays valid and is
// refreshed by each call.
const float* platformMusicSpectrum();

// How the audio callback has kept up since the program started: its calls,
// its longest run, and the calls that ran longer than their buffer takes to
// play, after which the device would have had nothing to play.
struct SoundCallbackStats {
    int64_t calls;
    int64_t longestNs;
    int64_t underruns;
    int64_t bufferNs; // the play time of one buffer
};
SoundCallbackStats platformSoundCallbackStats();
