// vantrel-capture --video, run as the real program on a track the test makes,
// and its recordings decoded again with libavformat and libavcodec: every
// frame at its time, the sound the track's own sample for sample and in line
// with the pictures, the same frames on every run, a --start recording that
// begins on the frame and the sample of its time, and no file under the name
// asked for unless the recording is whole.
//
// The track has clicks at irregular times and a tone in its first two
// seconds, to line the recorded sound up with it, and at 100.5-100.8 s, in
// the scene with the spectrum bars, a tone right in the middle of one band:
// the bar of that band jumps in the frame after the first frame whose
// spectrum holds the tone, which pins the pictures to the track's time.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/music_stream.h"
#include "platform/music_track.h"
#include "platform/video_recorder.h"
#include "tests/support/capture_run.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/x_display.h"

namespace {

constexpr double trackSeconds = 101.2;
constexpr double burstFrom = 100.5, burstTo = 100.8;
constexpr int burstBand = 10; // 32 bars, 25 overlay units apart, each 20 wide from x = 2
constexpr double burstLevel = 0.5;

std::vector<unsigned char> fixtureTrack() {
    TestSignal signal = silentSignal(trackSeconds);
    for (double seconds : {0.137, 0.402, 0.733, 1.061, 1.298, 1.702, 1.951})
        addClick(signal, seconds);
    // The opening picture's brightness follows band 3 for its first 10.5 s.
    addSine(signal, 3 * 44100.0 / 1024, 0.25, 0, 2);
    addSine(signal, burstBand * 44100.0 / 1024, burstLevel, burstFrom, burstTo);
    for (double seconds : {100.13, 100.32, 100.91})
        addClick(signal, seconds);
    return encodeMp3(signal);
}

struct Recorded {
    std::string problem; // empty when the file could be read whole
    std::string videoCodec, soundCodec;
    int width = 0, height = 0;
    AVRational frameRate{0, 1};
    double duration = 0;                      // the container's
    std::vector<double> frameTimes;           // seconds after the first frame
    std::vector<std::vector<uint8_t>> frames; // RGB, top row first
    int soundRate = 0, channels = 0;
    std::vector<float> left; // by time: sample 0 plays with the first frame
};

struct SoundChunk {
    double seconds;
    std::vector<float> left;
};

// Frees what reading a recording took, however it ends.
struct Reader {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* toRgb = nullptr;
    ~Reader() {
        sws_freeContext(toRgb);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        avformat_close_input(&format);
    }
};

AVCodecContext* openDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream->codecpar);
    context->thread_count = 1;
    if (avcodec_open2(context, codec, nullptr) < 0)
        avcodec_free_context(&context);
    return context;
}

// Limited-range BT.709, as the recorder tags it, to full-range RGB.
std::vector<uint8_t> pictureOf(Reader& reader, const AVFrame* frame) {
    reader.toRgb = sws_getCachedContext(
        reader.toRgb, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        frame->width, frame->height, AV_PIX_FMT_RGB24,
        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    sws_setColorspaceDetails(reader.toRgb, sws_getCoefficients(SWS_CS_ITU709), 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    std::vector<uint8_t> rgb(static_cast<size_t>(frame->width) * frame->height * 3);
    uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
    int strides[4] = {frame->width * 3, 0, 0, 0};
    sws_scale(reader.toRgb, frame->data, frame->linesize, 0, frame->height, planes, strides);
    return rgb;
}

Recorded readRecording(const std::string& path) {
    Recorded recorded;
    Reader reader;
    if (avformat_open_input(&reader.format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(reader.format, nullptr) < 0) {
        recorded.problem = "cannot open " + path;
        return recorded;
    }
    recorded.duration = static_cast<double>(reader.format->duration) / AV_TIME_BASE;
    int videoIndex = av_find_best_stream(reader.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    int soundIndex = av_find_best_stream(reader.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoIndex < 0 || soundIndex < 0) {
        recorded.problem = "no picture or no sound stream";
        return recorded;
    }
    const AVStream* videoStream = reader.format->streams[videoIndex];
    const AVStream* soundStream = reader.format->streams[soundIndex];
    recorded.videoCodec = avcodec_get_name(videoStream->codecpar->codec_id);
    recorded.soundCodec = avcodec_get_name(soundStream->codecpar->codec_id);
    recorded.width = videoStream->codecpar->width;
    recorded.height = videoStream->codecpar->height;
    recorded.frameRate = videoStream->avg_frame_rate;
    recorded.soundRate = soundStream->codecpar->sample_rate;
    recorded.channels = soundStream->codecpar->ch_layout.nb_channels;
    reader.video = openDecoder(videoStream);
    reader.sound = openDecoder(soundStream);
    if (reader.video == nullptr || reader.sound == nullptr) {
        recorded.problem = "no decoder";
        return recorded;
    }

    std::vector<double> absoluteTimes;
    std::vector<SoundChunk> chunks;
    auto take = [&](AVCodecContext* decoder, const AVStream* stream) {
        while (avcodec_receive_frame(decoder, reader.frame) >= 0) {
            double seconds = static_cast<double>(reader.frame->best_effort_timestamp) *
                             av_q2d(stream->time_base);
            if (decoder == reader.video) {
                absoluteTimes.push_back(seconds);
                recorded.frames.push_back(pictureOf(reader, reader.frame));
            } else {
                const auto* samples = reinterpret_cast<const float*>(reader.frame->data[0]);
                chunks.push_back(
                    {seconds, std::vector<float>(samples, samples + reader.frame->nb_samples)});
            }
            av_frame_unref(reader.frame);
        }
    };
    while (av_read_frame(reader.format, reader.packet) >= 0) {
        if (reader.packet->stream_index == videoIndex) {
            avcodec_send_packet(reader.video, reader.packet);
            take(reader.video, videoStream);
        } else if (reader.packet->stream_index == soundIndex) {
            avcodec_send_packet(reader.sound, reader.packet);
            take(reader.sound, soundStream);
        }
        av_packet_unref(reader.packet);
    }
    avcodec_send_packet(reader.video, nullptr);
    take(reader.video, videoStream);
    avcodec_send_packet(reader.sound, nullptr);
    take(reader.sound, soundStream);
    if (absoluteTimes.empty() || reader.sound->sample_fmt != AV_SAMPLE_FMT_FLTP) {
        recorded.problem = "no pictures, or sound not in planar floats";
        return recorded;
    }
    for (double seconds : absoluteTimes)
        recorded.frameTimes.push_back(seconds - absoluteTimes[0]);
    // Placed by the first block's time and then one block after another, as
    // a player plays them: Matroska keeps times to the millisecond only.
    long long at = chunks.empty()
                       ? 0
                       : std::llround((chunks[0].seconds - absoluteTimes[0]) * recorded.soundRate);
    for (const SoundChunk& chunk : chunks) {
        for (float sample : chunk.left) {
            if (at >= 0)
                recorded.left.push_back(sample);
            ++at;
        }
    }
    return recorded;
}

struct Alignment {
    int lag = 0;         // recorded sample lag + k matches the track's first + k
    double residual = 1; // the error at that lag, relative to the track's energy
};

// Searched over lags within maxLag; the track's samples left channel, from
// frame first on, count of them.
Alignment alignSound(const std::vector<float>& recorded, const DecodedTrack& track, int64_t first,
                     size_t count, int maxLag) {
    std::vector<double> expected(count, 0.0);
    for (size_t k = 0; k < count; ++k) {
        int64_t frame = first + static_cast<int64_t>(k);
        if (frame < track.frames)
            expected[k] = track.samples[static_cast<size_t>(frame) * 2] / 32768.0;
    }
    auto at = [&](long long index) {
        return index >= 0 && static_cast<size_t>(index) < recorded.size()
                   ? static_cast<double>(recorded[static_cast<size_t>(index)])
                   : 0.0;
    };
    // Matched on the sample-to-sample steps, where the clicks stand out and
    // the tones, whose cycles would match at other lags too, hardly show.
    auto step = [&](long long index) { return at(index) - at(index - 1); };
    Alignment best;
    double bestScore = -1e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double score = 0;
        for (size_t k = 1; k < count; ++k)
            score += step(static_cast<long long>(k) + lag) * (expected[k] - expected[k - 1]);
        if (score > bestScore) {
            bestScore = score;
            best.lag = lag;
        }
    }
    double error = 0, energy = 0;
    for (size_t k = 0; k < count; ++k) {
        double difference = at(static_cast<long long>(k) + best.lag) - expected[k];
        error += difference * difference;
        energy += expected[k] * expected[k];
    }
    best.residual = energy > 0 ? error / energy : 1;
    return best;
}

double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

// The mean of each colour over a square of side 2 x half + 1 around x, y.
std::vector<double> colourAround(const Recorded& recorded, size_t frame, int x, int y, int half) {
    std::vector<double> mean(3, 0.0);
    int count = 0;
    for (int row = y - half; row <= y + half; ++row) {
        for (int column = x - half; column <= x + half; ++column) {
            const uint8_t* p =
                &recorded.frames[frame][(static_cast<size_t>(row) * recorded.width + column) * 3];
            for (int c = 0; c < 3; ++c)
                mean[c] += p[c];
            ++count;
        }
    }
    for (double& value : mean)
        value /= count;
    return mean;
}

uint64_t hashOf(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

class CaptureVideo : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(ensureXDisplay()); }

    // The track's bytes and its samples as the show decodes them.
    static const std::vector<unsigned char>& trackBytes() {
        static const std::vector<unsigned char> bytes = fixtureTrack();
        return bytes;
    }
    static const DecodedTrack& track() {
        static DecodedTrack decoded;
        if (decoded.frames == 0)
            platformDecodeMpegAudio(trackBytes().data(), trackBytes().size(), decoded);
        return decoded;
    }
    // A data directory with the track alone: every other file is missing
    // and loads as nothing, so the scenes draw little but the bars.
    static const std::string& bareData() {
        static const std::string dir = [] {
            std::string made = makeTemporaryDirectory();
            placeTrack(made, trackBytes());
            return made;
        }();
        return dir;
    }
    // The track with the generated data set's pictures, meshes and clip, so
    // that the frames hold real pictures.
    static const std::string& fullData() {
        static const std::string dir = [] {
            std::string made = makeTemporaryDirectory();
            placeTrack(made, trackBytes());
            for (const char* name : {"textures", "overlay", "3d", "demo1.avi"}) {
                std::string target = std::string(VANTREL_BINARY_DIR) + "/data/" + name;
                if (symlink(target.c_str(), (made + "/data/" + name).c_str()) != 0)
                    ADD_FAILURE() << "cannot link " << target;
            }
            return made;
        }();
        return dir;
    }
};

} // namespace

// Two seconds from the start at 30 frames per second, once in MP4 with two
// frames also written as PNG, once more the same, once in Matroska.
TEST_F(CaptureVideo, ATwoSecondRecordingIsWholeInLineWithTheTrackAndTheSameEveryTime) {
    std::string home = makeTemporaryDirectory();
    struct Case {
        std::string file;
        std::vector<std::string> extra;
    } cases[] = {
        {"show.mp4", {"--at", "0.5,1.5", "--png", home + "/frames"}},
        {"again.mp4", {}},
        {"show.mkv", {}},
    };
    std::vector<Recorded> recordings;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--data", fullData(), "--fps",   "30",
                                         "--end",  "2",        "--video", c.file};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        CaptureRun run = runCapture(args, home);
        ASSERT_EQ(run.exitCode, 0) << c.file << "\n" << run.err;
        EXPECT_NE(run.err.find("frame 60 of 60"), std::string::npos) << run.err;
        recordings.push_back(readRecording(home + "/" + c.file));
        const Recorded& recorded = recordings.back();
        ASSERT_EQ(recorded.problem, "") << c.file;

        EXPECT_EQ(recorded.videoCodec, "h264") << c.file;
        EXPECT_EQ(recorded.soundCodec, "aac") << c.file;
        EXPECT_EQ(recorded.width, 800) << c.file;
        EXPECT_EQ(recorded.height, 600) << c.file;
        EXPECT_EQ(recorded.frameRate.num, 30) << c.file;
        EXPECT_EQ(recorded.frameRate.den, 1) << c.file;
        ASSERT_EQ(recorded.frameTimes.size(), 60u) << c.file;
        for (size_t i = 0; i < recorded.frameTimes.size(); ++i)
            EXPECT_NEAR(recorded.frameTimes[i], i / 30.0, 0.001) << c.file << " frame " << i;
        // Matroska starts the pictures after the sound encoder's priming.
        EXPECT_NEAR(recorded.duration, 2.0, c.file == "show.mkv" ? 0.03 : 0.001) << c.file;

        EXPECT_EQ(recorded.soundRate, 44100) << c.file;
        EXPECT_EQ(recorded.channels, 2) << c.file;
        // Two seconds of sound from the first picture on, and at most the
        // rest of the encoder's last block of 1024 after them.
        EXPECT_GE(recorded.left.size(), 88200u) << c.file;
        EXPECT_LT(recorded.left.size(), 88200u + 1024u) << c.file;
        // A frame is 1470 samples; the search reaches further than that.
        Alignment alignment = alignSound(recorded.left, track(), 0, 88200, 2000);
        // Matroska keeps times to the millisecond: the pictures start 23 ms
        // after the sound's priming instead of 23.2.
        EXPECT_LE(std::abs(alignment.lag), c.file == "show.mkv" ? 22 : 0)
            << c.file << ": off by " << alignment.lag << " samples";
        EXPECT_LT(alignment.residual, 0.01) << c.file;
    }
    EXPECT_EQ(directoryNames(home),
              (std::vector<std::string>{"again.mp4", "frames", "show.mkv", "show.mp4"}))
        << "only the finished files, under their own names";

    // The frames are those the show draws, the same on every run and in both containers.
    const char* pngs[] = {"000500.png", "001500.png"};
    size_t frameOfPng[] = {15, 45};
    for (int k = 0; k < 2; ++k) {
        RgbPicture picture = readRgbPng(home + "/frames/" + pngs[k]);
        ASSERT_EQ(picture.rgb.size(), 800u * 600u * 3u) << pngs[k];
        const std::vector<std::vector<uint8_t>>& frames = recordings[0].frames;
        double difference = meanDifference(frames[frameOfPng[k]], picture.rgb);
        EXPECT_LT(difference, 4.0) << pngs[k];
        // The pictures move from frame to frame, so a frame out of place would show.
        EXPECT_GT(meanDifference(frames[frameOfPng[k] - 1], picture.rgb), 2 * difference);
        EXPECT_GT(meanDifference(frames[frameOfPng[k] + 1], picture.rgb), 2 * difference);
    }
    for (size_t i = 0; i < 60; ++i) {
        uint64_t first = hashOf(recordings[0].frames[i]);
        EXPECT_EQ(hashOf(recordings[1].frames[i]), first)
            << "frame " << i << " differs in again.mp4";
        EXPECT_EQ(hashOf(recordings[2].frames[i]), first)
            << "frame " << i << " differs in show.mkv";
    }
}

// From 100.05 s at 10 frames per second, frame i shows 100.05 + i / 10 s. The
// tone starts at 100.5 s: the spectrum of frame 4 (100.45 s, 1024 samples
// about it) does not reach it, that of frame 5 does, and the bars show the
// previous frame's spectrum, so its bar stands high in frames 6 to 8 and at
// rest in the others. The sound starts on the sample of 100.05 s. At
// 1280x720 the 800x600 picture is 960x720 between black bars 160 wide.
TEST_F(CaptureVideo, AStartedRecordingBeginsOnTheFrameAndSampleOfItsTime) {
    std::string home = makeTemporaryDirectory();
    CaptureRun run = runCapture({"--data", bareData(), "--fps", "10", "--start", "100.05", "--end",
                                 "101", "--size", "1280x720", "--video", "late.mp4"},
                                home);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Recorded recorded = readRecording(home + "/late.mp4");
    ASSERT_EQ(recorded.problem, "");
    EXPECT_EQ(recorded.width, 1280);
    EXPECT_EQ(recorded.height, 720);
    ASSERT_EQ(recorded.frameTimes.size(), 10u);
    EXPECT_NEAR(recorded.duration, 1.0, 0.001);

    int barX = 160 + static_cast<int>(std::lround(1.2 * (2 + 25 * burstBand + 10)));
    // Above the resting bar (which reaches 30 units above y = 320), below a
    // bar at half height (70 units).
    int barY = static_cast<int>(std::lround(1.2 * 270));
    for (size_t i = 0; i < recorded.frames.size(); ++i) {
        std::vector<double> colour = colourAround(recorded, i, barX, barY, 2);
        bool high = colour[0] > 80 && colour[1] < 50;
        EXPECT_EQ(high, i >= 6 && i <= 8) << "frame " << i << ": red " << colour[0];
        for (int x : {2, 80, 157, 1122, 1200, 1277}) {
            std::vector<double> bar = colourAround(recorded, i, x, 360, 2);
            EXPECT_LT(bar[0] + bar[1] + bar[2], 30) << "frame " << i << " x " << x;
        }
    }

    int64_t first = platformMusicFrameAtMs(100050);
    EXPECT_GE(recorded.left.size(), 44100u);
    EXPECT_LT(recorded.left.size(), 44100u + 1024u);
    // One frame is 4410 samples.
    Alignment alignment = alignSound(recorded.left, track(), first, 44100, 5000);
    EXPECT_EQ(alignment.lag, 0);
    EXPECT_LT(alignment.residual, 0.01);
}

// Drawn natively for a 1280x720 recording, the picture arrives at its size:
// the frame recorded is the PNG the same run writes, the show drawn at
// 960x720 between black bars, not the 800x600 frame scaled.
TEST_F(CaptureVideo, ANativeRecordingHoldsThePicturesDrawnAtItsSize) {
    std::string home = makeTemporaryDirectory();
    CaptureRun run = runCapture({"--data", fullData(), "--fps", "30", "--start", "21", "--end",
                                 "21.5", "--render", "native", "--size", "1280x720", "--at", "21.2",
                                 "--png", "frames", "--video", "native.mp4"},
                                home);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("1280x720 drawn at 960x720"), std::string::npos) << run.err;
    Recorded recorded = readRecording(home + "/native.mp4");
    ASSERT_EQ(recorded.problem, "");
    EXPECT_EQ(recorded.width, 1280);
    EXPECT_EQ(recorded.height, 720);
    ASSERT_EQ(recorded.frames.size(), 15u);
    RgbPicture picture = readRgbPng(home + "/frames/021200.png");
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);
    double difference = meanDifference(recorded.frames[6], picture.rgb);
    EXPECT_LT(difference, 4.0);
    EXPECT_GT(meanDifference(recorded.frames[5], picture.rgb), 2 * difference);
    EXPECT_GT(meanDifference(recorded.frames[7], picture.rgb), 2 * difference);
}

TEST_F(CaptureVideo, RefusesBadArgumentsAndWritesNothing) {
    std::string home = makeTemporaryDirectory();
    std::string file = home + "/show.mp4";
    std::string frames = home + "/frames";
    struct Case {
        std::vector<std::string> args;
        std::string message;
        bool usage;
    } cases[] = {
        {{"--video"}, "--video wants a value", true},
        {{"--video", ""}, "--video wants a file name", true},
        {{"--video", file, "--size", "1920"}, "--size wants WIDTHxHEIGHT", true},
        {{"--video", file, "--size", "-64x48"}, "--size wants WIDTHxHEIGHT", true},
        {{"--video", file, "--size", "1921x1080"}, "--size wants an even width and height", true},
        {{"--video", file, "--size", "8x8"}, "--size wants an even width and height", true},
        {{"--video", file, "--fps", "29.9999"},
         "--fps for a video takes at most three decimals",
         true},
        {{"--video", file, "--png", frames}, "--at is missing", true},
        {{"--video", file, "--at", "1"}, "--png is missing", true},
        {{"--end", "2", "--at", "1", "--png", frames}, "--end goes with --video", true},
        {{"--video", file, "--render", "4k"}, "--render wants 800x600 or native, not \"4k\"", true},
        {{"--video", file, "--filter", "smooth"},
         "--filter wants linear, nearest or sharp, not \"smooth\"",
         true},
        {{"--video", file, "--end", "171.5"}, "--end lies past 171 s", false},
        {{"--video", file, "--start", "5", "--end", "5"},
         "--end 5.000 does not lie after --start 5.000",
         false},
        {{"--video", file, "--start", "171"}, "--start lies past 171 s", false},
        {{"--video", home}, "--video \"" + home + "\" is a directory, not a file name", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--data", bareData()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const std::string& arg : c.args)
            shown += arg + " ";
        CaptureRun run = runCapture(args);
        EXPECT_EQ(run.exitCode, 2) << shown << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << shown << "\n" << run.err;
        EXPECT_EQ(run.err.find("usage: vantrel-capture") != std::string::npos, c.usage)
            << shown << "\n"
            << run.err;
    }
    EXPECT_EQ(directoryNames(home), std::vector<std::string>{}) << "nothing was made";
}

// A directory that does not exist, and a disk that fills up half-way (a
// limit on the file size that fails writes as a full disk does): a message
// naming the file and the problem, exit code 1, and nothing left behind; a
// file of that name from before stays as it was.
TEST_F(CaptureVideo, AFileThatCannotBeWrittenLeavesNothingBehind) {
    std::string missing = makeTemporaryDirectory() + "/missing/show.mp4";
    CaptureRun run = runCapture({"--data", bareData(), "--end", "1", "--video", missing});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write " + missing +
                           ": cannot create a file beside it: No "
                           "such file or directory"),
              std::string::npos)
        << run.err;

    std::string home = makeTemporaryDirectory();
    std::string file = home + "/show.mkv";
    writeFileText(file, "an earlier recording");
    CaptureChild child = startCapture(
        {"--data", fullData(), "--fps", "30", "--end", "2", "--video", file}, "", 16 * 1024);
    run = awaitCapture(child);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write " + file + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_EQ(readText(file), "an earlier recording");
    EXPECT_EQ(directoryNames(home), std::vector<std::string>{"show.mkv"});
}

// Stopped while it records (SIGTERM, as SIGINT from the terminal), it removes
// what it wrote; until then nothing stood under the name asked for.
TEST_F(CaptureVideo, AnInterruptedRecordingLeavesNothingBehind) {
    std::string home = makeTemporaryDirectory();
    CaptureChild child = startCapture(
        {"--data", bareData(), "--fps", "30", "--end", "100", "--video", "show.mp4"}, home);
    bool started = false;
    for (int wait = 0; wait < 3000 && !started; ++wait) {
        for (const std::string& name : directoryNames(home))
            started = started || name.find(".part") != std::string::npos;
        if (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(started) << "no temporary file beside show.mp4";
    EXPECT_FALSE(pathExists(home + "/show.mp4"));
    kill(child.pid, SIGTERM);
    CaptureRun run = awaitCapture(child);
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
    EXPECT_EQ(directoryNames(home), std::vector<std::string>{});
}

// The nice value of each of a process's threads, the main one first.
static std::vector<int> threadNiceness(pid_t pid) {
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::vector<int> niceness;
    std::vector<std::string> tids = directoryNames(tasks);
    std::sort(tids.begin(), tids.end(), [](const std::string& a, const std::string& b) {
        return std::stol(a) < std::stol(b);
    });
    for (const std::string& tid : tids) {
        std::string statPath = tasks;
        statPath += "/" + tid + "/stat";
        std::string stat = readText(statPath);
        size_t end = stat.rfind(')');
        if (end == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(end + 1));
        std::string field;
        // After the name: state is the 3rd field, the nice value the 19th.
        for (int i = 3; i <= 19 && fields >> field; ++i) {
        }
        if (fields)
            niceness.push_back(std::stoi(field));
    }
    return niceness;
}

// The encoding thread and x264's own run at a lower priority than the
// drawing, so that they fill the cores between its passes instead of
// stalling them.
TEST_F(CaptureVideo, TheEncoderYieldsToTheDrawing) {
    std::string home = makeTemporaryDirectory();
    CaptureChild child = startCapture(
        {"--data", bareData(), "--fps", "30", "--end", "100", "--video", "show.mp4"}, home);
    std::vector<int> niceness;
    int yielding = 0;
    for (int attempt = 0; attempt < 3000 && yielding < 3; ++attempt) {
        niceness = threadNiceness(child.pid);
        yielding = static_cast<int>(
            std::count(niceness.begin(), niceness.end(), recordingEncoderNiceness));
        if (yielding < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(niceness.empty());
    EXPECT_EQ(niceness.front(), 0) << "the drawing thread";
    EXPECT_GE(yielding, 3) << "the encoding thread and x264's two";
    kill(child.pid, SIGTERM);
    awaitCapture(child);
}
