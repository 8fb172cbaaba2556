// The music and the show's clock.
//
// The track is read whole into memory and decoded (on a thread of its own
// while the rest of the show loads, where the caller begins it early) and
// played through the music stream (platform/music_stream.h), which is called
// from here alone. Once per frame the stream position in whole milliseconds
// becomes demoTime (times the single-precision 0.001, so 60 000 ms reads
// 60.0000038) and the first 32 spectrum levels become spectrumBands. A seek
// is measured from the previous frame's demoTime, not from a fresh position.
//
// Without its track the show could only show black for ever, so a missing
// or undecodable file is a failure the program ends on.
#include "media/music.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "media/data_files.h"
#include "platform/music_stream.h"

static MusicClock current;

// A preparation still running when the program ends is waited for, not
// torn down under the thread's feet.
struct PreparingThread {
    std::thread thread;
    ~PreparingThread() {
        if (thread.joinable())
            thread.join();
    }
};

static struct {
    MusicStream* stream;
    std::vector<unsigned char> image; // the file's bytes, kept while the stream plays
    // Reads and decodes the track while the rest of the show loads.
    PreparingThread preparing;
    MusicStream* prepared;
    const char* problem; // why there is no prepared stream, or null
} player;

const MusicClock& musicClock() {
    return current;
}

static bool failMusic(const char* problem) {
    std::fputs("Error!\n", stdout);
    std::fputs("File Not Found\n", stdout);
    std::fflush(stdout);
    platformCloseSoundOutput();
    std::fprintf(stderr, "vantrel: %s: %s\n", musicFile, problem);
    return false;
}

// The file's length, or -1 when it cannot be measured or is over 2 GiB.
static long measureFile(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long length = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0 || length < 0 || length > INT32_MAX)
        return -1;
    return length;
}

// The whole file into player.image; the problem, or null.
static const char* readMusicFile() {
    static char openProblem[256];
    std::FILE* file = std::fopen(musicFile, "rb");
    if (file == nullptr) {
        std::snprintf(openProblem, sizeof openProblem, "cannot be opened: %s",
                      std::strerror(errno));
        return openProblem;
    }
    long size = measureFile(file);
    if (size <= 0) {
        std::fclose(file);
        return size == 0 ? "is empty, not MPEG audio" : "cannot be read";
    }
    player.image.resize(static_cast<size_t>(size));
    bool read = std::fread(player.image.data(), player.image.size(), 1, file) == 1;
    std::fclose(file);
    return read ? nullptr : "cannot be read";
}

// Touches nothing but the file, the image and the prepared stream, so it
// may run beside the rest of the loading.
static void prepareTrack() {
    player.prepared = nullptr;
    player.problem = readMusicFile();
    if (player.problem != nullptr)
        return;
    player.prepared = platformOpenMusicStream(player.image.data(), player.image.size());
    if (player.prepared == nullptr)
        player.problem = "is not decodable MPEG audio";
}

// A second start replaces the stream that played before it.
static void closePlayingStream() {
    platformCloseMusicStream(player.stream);
    player.stream = nullptr;
}

void beginPreparingMusic() {
    if (player.preparing.thread.joinable())
        return;
    closePlayingStream();
    try {
        player.preparing.thread = std::thread(prepareTrack);
    } catch (const std::system_error&) {
        // No thread to be had: startMusic prepares the track itself.
    }
}

bool startMusic() {
    platformOpenSoundOutput();
    if (player.preparing.thread.joinable()) {
        player.preparing.thread.join();
    } else {
        closePlayingStream();
        prepareTrack();
    }
    if (player.problem != nullptr)
        return failMusic(player.problem);
    player.stream = player.prepared;
    player.prepared = nullptr;
    platformPlayMusicStream(player.stream);
    return true;
}

void enableSpectrum() {
    platformEnableMusicSpectrum();
}

void updateDemoTime() {
    current.demoTime = demoTimeAt(platformMusicStreamMs(player.stream));
}

void updateSpectrumBands() {
    const float* levels = platformMusicSpectrum();
    for (int band = 0; band < spectrumBandCount; ++band)
        current.spectrumBands[band] = levels[band];
}

// Truncated toward zero and passed on unchanged, also below 0; only a target
// beyond what 32 bits hold is held at their limit.
void seekMusic(float deltaMs) {
    double target = static_cast<double>(current.demoTime) * 1000.0 + static_cast<double>(deltaMs);
    if (std::isnan(target))
        target = 0;
    if (target > INT32_MAX)
        target = INT32_MAX;
    if (target < INT32_MIN)
        target = INT32_MIN;
    platformSeekMusicStream(player.stream, static_cast<int32_t>(target));
}

void pauseMusic(bool paused) {
    platformPauseMusicStream(player.stream, paused);
}

void restartMusic() {
    platformSeekMusicStream(player.stream, 0);
    current = MusicClock{};
}

void setManualMusicTime(int32_t ms) {
    platformSetManualMusicTime(player.stream, ms);
}

int64_t musicFrameAtMs(int32_t ms) {
    return platformMusicFrameAtMs(ms);
}

void copyMusicFrames(int64_t first, int16_t* out, int32_t frames) {
    platformCopyMusicFrames(player.stream, first, out, frames);
}
