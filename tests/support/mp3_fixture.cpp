// Test tracks encoded with LAME from signals built sample by sample.
#include "tests/support/mp3_fixture.h"

#include <lame/lame.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <stdexcept>

#include "tests/support/scratch_dir.h"

TestSignal silentSignal(double seconds, int rate, int channels) {
    TestSignal signal;
    signal.rate = rate;
    signal.channels = channels;
    // The length is rounded to whole frames: 1.5 s at 44100 Hz gives 66150. A mono signal keeps
    // right empty.
    size_t frames = static_cast<size_t>(std::lround(seconds * rate));
    signal.left.assign(frames, 0.0f);
    if (channels == 2)
        signal.right.assign(frames, 0.0f);
    return signal;
}

void addClick(TestSignal& signal, double seconds, float level) {
    size_t frame = static_cast<size_t>(std::lround(seconds * signal.rate));
    // A click past the signal's end is dropped without notice.
    if (frame >= signal.left.size())
        return;
    signal.left[frame] = level;
    if (signal.channels == 2)
        signal.right[frame] = level;
}

void addSine(TestSignal& signal, double frequency, double level, double from, double to,
             bool leftOnly) {
    const double pi = 3.14159265358979323846;
    size_t first = static_cast<size_t>(std::lround(from * signal.rate));
    size_t end = static_cast<size_t>(std::lround(to * signal.rate));
    // The loop stops at the signal's end, so to may lie past it.
    for (size_t n = first; n < end && n < signal.left.size(); ++n) {
        // The phase counts from the signal's first sample, not from from, so sines over adjoining
        // spans join without a jump; += mixes with what is already there.
        float value = static_cast<float>(level * std::sin(2 * pi * frequency * n / signal.rate));
        signal.left[n] += value;
        if (signal.channels == 2 && !leftOnly)
            signal.right[n] += value;
    }
}

std::vector<unsigned char> encodeMp3(const TestSignal& signal, int kbps) {
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, signal.rate);
    lame_set_out_samplerate(lame, signal.rate);
    lame_set_num_channels(lame, signal.channels);
    lame_set_mode(lame, signal.channels == 2 ? JOINT_STEREO : MONO);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, 5);
    // Even at a constant bit rate LAME then leaves its first frame free for the tag written below.
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error("LAME refused the parameters");
    }
    const int frames = static_cast<int>(signal.left.size());
    // Room for the encoded frames with a margin, plus space for what the flush writes after them.
    std::vector<unsigned char> mp3(static_cast<size_t>(frames * 1.25 + 7200 + 16384));
    // For mono the left samples are passed as the right channel too.
    const float* right = signal.channels == 2 ? signal.right.data() : signal.left.data();
    int size = lame_encode_buffer_ieee_float(lame, signal.left.data(), right, frames, mp3.data(),
                                             static_cast<int>(mp3.size()));
    if (size < 0) {
        lame_close(lame);
        throw std::runtime_error("LAME failed to encode");
    }
    // The flush emits the last partial frame and gets only the room left after size.
    size += lame_encode_flush(lame, mp3.data() + size, static_cast<int>(mp3.size()) - size);
    mp3.resize(static_cast<size_t>(size));
    // The first frame LAME wrote is the place for the tag with the delay and padding.
    unsigned char tag[2880];
    size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
    // The tag is copied only when it fits both the local buffer and the stream, overwriting the
    // placeholder frame at the start.
    if (tagSize > 0 && tagSize <= sizeof tag && tagSize <= mp3.size())
        std::copy(tag, tag + tagSize, mp3.begin());
    lame_close(lame);
    return mp3;
}

std::string makeTemporaryDirectory() {
    static std::deque<ScratchDir> kept; // a deque never moves what it holds
    // The directory object lives in the static deque until the program's statics are destroyed at
    // exit.
    return kept.emplace_back("test").str();
}

void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Mode "wb" truncates a file that already exists.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path);
    if (!bytes.empty()) // an empty vector's data() may be null, which fwrite must not get
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void writeFileText(const std::string& path, const std::string& text) {
    writeFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

void placeTrack(const std::string& dir, const std::vector<unsigned char>& bytes) {
    // mkdir's results are ignored, so folders that already exist are fine and a second call just
    // replaces the track.
    mkdir((dir + "/data").c_str(), 0755);
    mkdir((dir + "/data/music").c_str(), 0755);
    writeFileBytes(dir + "/data/music/track.mp3", bytes);
}
