// Benchmark of the music start-up and its per-frame cost: reading the track,
// decoding it whole into memory (the stream open), the memory the decoded
// track holds, and one frame's position query and spectrum.
//
//   vantrel-bench-music [track.mp3]     (default: the data set's track)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/data_files.h"
#include "platform/music_stream.h"
#include "platform/music_track.h"
#include "tools/kit/tool_options.h"

// Times the music path from file to per-frame use: the whole track is read into memory, opened
// once as a stream (timed and with its resident memory measured), decoded five more times alone
// for a median, then queried and sought repeatedly on a dummy audio driver. The one stream opened
// at the start serves the playback, spectrum and seek loops, so it must be opened before the sound
// output plays it. Results go to standard output as one report.
static const char usageText[] =
    "usage: vantrel-bench-music [track.mp3]\n"
    "  track.mp3  the track to measure, default the data set's own, read from the\n"
    "             working directory\n";

static double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A line of /proc/self/status in kB, e.g. "VmRSS" or "VmHWM".
static long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line[length] == ':')
            return std::atol(line.c_str() + length + 1);
    return -1;
}

// Takes a copy, so the caller's order is kept; for an even count it returns the upper of the two
// middle values, and with the five runs here the third fastest.
static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int main(int argc, char** argv) {
    setupTool({"vantrel-bench-music", usageText});
    std::vector<std::string> given = readOperands(argc, argv, 1);
    std::string track = given.empty() ? musicFile : given[0];
    const char* path = track.c_str();
    auto readStart = std::chrono::steady_clock::now();
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> image((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    double readSeconds = secondsSince(readStart);
    if (image.empty())
        fail(track + ": cannot be read or is empty");

    // The stream open once, for its memory; the decoder alone for its time.
    long rssBefore = statusKb("VmRSS");
    auto openStart = std::chrono::steady_clock::now();
    MusicStream* stream = platformOpenMusicStream(image.data(), image.size());
    double firstOpenSeconds = secondsSince(openStart);
    long rssAfter = statusKb("VmRSS");
    // VmHWM is the process's peak resident memory so far, so it includes the read image as well as
    // the open.
    long peak = statusKb("VmHWM");
    if (stream == nullptr)
        fail(track + ": not decodable MPEG audio");
    std::vector<double> decodeSeconds;
    int64_t frames = 0;
    for (int run = 0; run < 5; ++run) {
        DecodedTrack track;
        auto start = std::chrono::steady_clock::now();
        platformDecodeMpegAudio(image.data(), image.size(), track);
        decodeSeconds.push_back(secondsSince(start));
        // Each run decodes the same bytes, so the count kept from the last run stands for all
        // five.
        frames = track.frames;
    }

    // Per frame, on the silent clock: the position and the spectrum.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platformOpenSoundOutput();
    platformPlayMusicStream(stream);
    platformEnableMusicSpectrum();
    const int calls = 20000;
    float sink = 0;
    auto frameStart = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
        // Adding every result into sink, and making the exit code depend on it, keeps the queries
        // from being dropped as unused work.
        sink += static_cast<float>(platformMusicStreamMs(stream));
        sink += platformMusicSpectrum()[i % 32];
    }
    double frameMicros = secondsSince(frameStart) * 1e6 / calls;
    auto seekStart = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        platformSeekMusicStream(stream, (i * 7919) % 171000);
    double seekMicros = secondsSince(seekStart) * 1e6 / calls;

    double duration = static_cast<double>(frames) / soundRate;
    std::printf("track            %s\n", path);
    std::printf("file             %.2f MB, read in %.1f ms\n", image.size() / 1e6,
                readSeconds * 1e3);
    std::printf("decoded          %lld frames = %.3f s at 44.1 kHz stereo\n",
                static_cast<long long>(frames), duration);
    std::printf("stream open      %.1f ms first, decode median %.1f ms of 5 (%.0fx real time)\n",
                firstOpenSeconds * 1e3, median(decodeSeconds) * 1e3,
                duration / median(decodeSeconds));
    std::printf(
        "memory held      %.1f MB of PCM (%.1f MB per minute); RSS +%.1f MB, peak %.1f MB\n",
        frames * 4 / 1e6, 44100.0 * 60 * 4 / 1e6, (rssAfter - rssBefore) / 1e3, peak / 1e3);
    std::printf("per frame        %.2f us for the position and the spectrum\n", frameMicros);
    std::printf("seek             %.3f us\n", seekMicros);
    return sink == 12345.678f ? 2 : 0;
}
