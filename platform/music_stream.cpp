// The music stream's calls: the output device, the playing stream and the
// spectrum.
//
// The sound output is SDL's default sound device (its own audio subsystem;
// the window owns SDL's video and SDL_Quit), opened for 16-bit stereo at
// 44.1 kHz and started at once, playing silence until a stream plays. When no
// device opens, or SDL offers only its dummy driver, one line on standard
// error says so and the stream runs on a silent real-time clock. Everything
// here runs on the main thread; the audio callback only copies (see the
// clock).
#include "platform/music_stream.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/music_stream_internal.h"

struct MusicStream {
    DecodedTrack track;
};

constexpr int32_t deviceBufferFrames = 1024; // about 23 ms

static struct {
    bool outputOpen = false;
    bool audioSubsystem = false;
    SDL_AudioDeviceID device = 0;
    const MusicStream* playing = nullptr;
    bool spectrumEnabled = false;
    float levels[spectrumLevels];
    int32_t lastSeekTarget = 0;
} sound;

// Written by the callback alone, read by whoever asks.
static struct {
    std::atomic<int64_t> calls{0};
    std::atomic<int64_t> longestNs{0};
    std::atomic<int64_t> underruns{0};
} callbackRuns;

static void SDLCALL feedDevice(void*, Uint8* bytes, int length) {
    int64_t startNs = steadyNowNs();
    int32_t frames = length / 4;
    clockFillAudio(reinterpret_cast<int16_t*>(bytes), frames, startNs);
    int64_t runNs = steadyNowNs() - startNs;
    callbackRuns.calls.fetch_add(1, std::memory_order_relaxed);
    if (runNs > callbackRuns.longestNs.load(std::memory_order_relaxed))
        callbackRuns.longestNs.store(runNs, std::memory_order_relaxed);
    if (runNs > int64_t{frames} * 1000000000 / soundRate)
        callbackRuns.underruns.fetch_add(1, std::memory_order_relaxed);
}

SoundCallbackStats platformSoundCallbackStats() {
    return {callbackRuns.calls.load(std::memory_order_relaxed),
            callbackRuns.longestNs.load(std::memory_order_relaxed),
            callbackRuns.underruns.load(std::memory_order_relaxed),
            int64_t{deviceBufferFrames} * 1000000000 / soundRate};
}

static void useSilentClock(const char* why) {
    std::fprintf(stderr, "No sound device (%s): the music plays on a silent clock.\n", why);
    clockUseDevice(false, 0);
}

// libasound reports a missing card on standard error itself, eight lines of
// it; the stream says so in one line of its own instead.
static int muteStandardError() {
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0) {
        dup2(nowhere, STDERR_FILENO);
        close(nowhere);
    }
    return saved;
}

static void restoreStandardError(int saved) {
    if (saved < 0)
        return;
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}

// The device, or 0; why not in SDL's error.
static SDL_AudioDeviceID openDefaultDevice(SDL_AudioSpec& obtained) {
    SDL_AudioSpec wanted{};
    wanted.freq = soundRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = deviceBufferFrames;
    wanted.callback = feedDevice;
    return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
}

bool platformOpenSoundOutput() {
    if (sound.outputOpen)
        return sound.device != 0;
    sound.outputOpen = true;
    prepareSpectrum();
    int savedError = muteStandardError();
    bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    const char* driver = initialised ? SDL_GetCurrentAudioDriver() : nullptr;
    bool dummy = driver != nullptr && std::strcmp(driver, "dummy") == 0;
    SDL_AudioSpec obtained{};
    if (initialised && !dummy)
        sound.device = openDefaultDevice(obtained);
    restoreStandardError(savedError);
    if (!initialised) {
        useSilentClock(SDL_GetError());
        return false;
    }
    sound.audioSubsystem = true;
    // The dummy driver plays nothing, so it counts as no device.
    if (dummy) {
        useSilentClock("only the dummy audio driver");
        return false;
    }
    if (sound.device == 0) {
        useSilentClock(SDL_GetError());
        return false;
    }
    // The buffer just filled is heard once the one before it has played.
    clockUseDevice(true, obtained.samples);
    SDL_PauseAudioDevice(sound.device, 0);
    return true;
}

void platformCloseSoundOutput() {
    if (sound.device != 0)
        SDL_CloseAudioDevice(sound.device);
    if (sound.audioSubsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sound.device = 0;
    sound.audioSubsystem = false;
    sound.outputOpen = false;
    clockUseDevice(false, 0);
}

MusicStream* platformOpenMusicStream(const unsigned char* image, size_t size) {
    if (image == nullptr || size == 0)
        return nullptr;
    MusicStream* stream = new (std::nothrow) MusicStream;
    if (stream == nullptr)
        return nullptr;
    if (!platformDecodeMpegAudio(image, size, stream->track)) {
        delete stream;
        return nullptr;
    }
    return stream;
}

void platformCloseMusicStream(MusicStream* stream) {
    if (stream == nullptr)
        return;
    if (stream == sound.playing) {
        clockStartChannel(nullptr, steadyNowNs());
        sound.playing = nullptr;
    }
    delete stream;
}

void platformPlayMusicStream(MusicStream* stream) {
    if (stream == nullptr)
        return;
    sound.playing = stream;
    clockStartChannel(&stream->track, steadyNowNs());
}

int32_t platformMusicStreamMs(const MusicStream* stream) {
    if (stream == nullptr || stream != sound.playing)
        return 0;
    return msFromFrame(clockHeardFrame(steadyNowNs()));
}

void platformSeekMusicStream(MusicStream* stream, int32_t ms) {
    sound.lastSeekTarget = ms;
    if (stream != nullptr && stream == sound.playing)
        clockSeek(frameFromMs(ms), steadyNowNs());
}

void platformPauseMusicStream(MusicStream* stream, bool paused) {
    if (stream != nullptr && stream == sound.playing)
        clockPause(paused, steadyNowNs());
}

void platformSetManualMusicTime(MusicStream* stream, int32_t ms) {
    if (stream != nullptr && stream == sound.playing)
        clockSetManual(frameFromMs(ms));
}

int64_t platformMusicFrameAtMs(int32_t ms) {
    return frameFromMs(ms);
}

void platformCopyMusicFrames(const MusicStream* stream, int64_t first, int16_t* out,
                             int32_t frames) {
    if (stream == nullptr) {
        std::memset(out, 0, static_cast<size_t>(frames) * 4);
        return;
    }
    copyTrackFrames(stream->track, first, out, frames);
}

void platformEnableMusicSpectrum() {
    prepareSpectrum();
    sound.spectrumEnabled = true;
}

const float* platformMusicSpectrum() {
    if (!sound.spectrumEnabled || sound.playing == nullptr || !clockSounding()) {
        std::memset(sound.levels, 0, sizeof sound.levels);
        return sound.levels;
    }
    platformTrackSpectrum(sound.playing->track, clockHeardFrame(steadyNowNs()), sound.levels);
    return sound.levels;
}

int32_t platformLastSeekTargetMs() {
    return sound.lastSeekTarget;
}
