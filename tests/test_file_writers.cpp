// The platform's file writers, read back with libpng and FFmpeg: PNG pictures
// in each channel layout with and without the sRGB tag, a short video in each
// pixel order, and the refusals, each named on standard error with no file
// left behind.
#include <png.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "platform/video_writer.h"
#include "tests/support/mp3_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// PNG

struct StoredPng {
    // Channels come from the format libpng chooses for the file, so a grey file reads back as 1
    // and an RGBA file as 4.
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;
    bool tagged = false; // an sRGB chunk
};

// Reads the raw file and lists each chunk's four-letter type in file order, without checking CRCs.
std::vector<std::string> chunkTypes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> types;
    // Starts past the 8-byte PNG signature and stops once fewer than 8 bytes remain for a length
    // and a type.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        uint32_t length =
            (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
        types.emplace_back(bytes.begin() + at + 4, bytes.begin() + at + 8);
        // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC,
        // hence 12 plus the length.
        at += 12 + length;
    }
    return types;
}

::testing::AssertionResult readPng(const std::string& path, StoredPng& stored) {
    // The simplified libpng API needs a zeroed image with only the version set before begin_read.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return ::testing::AssertionFailure() << path << ": " << image.message;
    stored.width = static_cast<int>(image.width);
    stored.height = static_cast<int>(image.height);
    // The format is left as begin_read found it, so pixels come back in the file's own layout and
    // can be compared byte for byte with what was written.
    stored.channels = static_cast<int>(PNG_IMAGE_PIXEL_CHANNELS(image.format));
    stored.pixels.resize(PNG_IMAGE_SIZE(image));
    // A stride of 0 asks for tightly packed rows with the top row first, the same layout
    // countingPixels produces.
    if (!png_image_finish_read(&image, nullptr, stored.pixels.data(), 0, nullptr))
        return ::testing::AssertionFailure() << path << ": " << image.message;
    // Any sRGB chunk anywhere in the file counts as tagged.
    for (const std::string& type : chunkTypes(path))
        stored.tagged = stored.tagged || type == "sRGB";
    return ::testing::AssertionSuccess();
}

// Every byte different from its neighbours, so that a swapped row or channel shows.
std::vector<uint8_t> countingPixels(int width, int height, int channels) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    return pixels;
}

TEST(PngWriter, WritesEachLayoutAsGivenTopRowFirst) {
    struct Case {
        int channels;
        PngColourTag tag;
    };
    const Case cases[] = {{1, PngColourTag::untagged},
                          {3, PngColourTag::untagged},
                          {3, PngColourTag::sRGB},
                          {4, PngColourTag::sRGB}};
    std::string dir = makeTemporaryDirectory();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels");
        const int width = 37, height = 5;
        std::vector<uint8_t> pixels = countingPixels(width, height, c.channels);
        // Every case writes to the same path, so each write must replace the previous file whole
        // for the read-back to match.
        std::string path = dir + "/picture.png";
        ASSERT_TRUE(platformWritePng(path.c_str(),
                                     PngPicture{width, height, c.channels, pixels.data(), c.tag}));
        StoredPng stored;
        ASSERT_TRUE(readPng(path, stored));
        EXPECT_EQ(stored.width, width);
        EXPECT_EQ(stored.height, height);
        EXPECT_EQ(stored.channels, c.channels);
        EXPECT_EQ(stored.pixels, pixels);
        // Untagged writes must add no sRGB chunk, and tagged ones must add one.
        EXPECT_EQ(stored.tagged, c.tag == PngColourTag::sRGB);
    }
}

TEST(PngWriter, RefusalsNameTheFileAndLeaveNone) {
    std::string dir = makeTemporaryDirectory();
    std::vector<uint8_t> pixels = countingPixels(4, 4, 4);
    struct Case {
        std::string path;
        int channels;
    };
    // Two channels are refused as a layout, and a path under a directory that does not exist fails
    // on opening; both must print the path.
    const Case cases[] = {{dir + "/two-channels.png", 2}, {dir + "/missing/dir.png", 3}};
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        bool written = platformWritePng(
            c.path.c_str(), PngPicture{4, 4, c.channels, pixels.data(), PngColourTag::untagged});
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(written) << c.path;
        EXPECT_NE(printed.find(c.path), std::string::npos) << printed;
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
}

// ---------------------------------------------------------------------------
// Video

const int videoWidth = 64, videoHeight = 48;

struct DecodedVideo {
    std::string container, codec;
    int width = 0, height = 0, frames = 0;
    // A zero rate, kept if the stream reports none, fails the comparison with 50/3.
    AVRational rate{0, 1};
    double firstRed = 0, firstBlue = 0; // mean of the first frame, full-range BT.601
};

void addColours(const AVFrame* frame, DecodedVideo& video) {
    double red = 0, blue = 0;
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) {
            // Each chroma sample covers two neighbouring pixels on the same row, so this reading
            // holds only for 4:2:2 planes.
            int chroma = x / 2; // 4:2:2
            double luma = frame->data[0][y * frame->linesize[0] + x];
            double cb = frame->data[1][y * frame->linesize[1] + chroma] - 128.0;
            double cr = frame->data[2][y * frame->linesize[2] + chroma] - 128.0;
            // Full-range BT.601 red and blue from Y, Cb and Cr; green is not needed to tell red
            // from blue.
            red += luma + 1.402 * cr;
            blue += luma + 1.772 * cb;
        }
    // Means over all pixels, so the small errors of JPEG compression average out.
    video.firstRed = red / (frame->width * frame->height);
    video.firstBlue = blue / (frame->width * frame->height);
}

struct Demuxer {
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Runs on every return path of decodeVideo, including the early failures, and each libav free
    // call accepts a null pointer.
    ~Demuxer() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
};

::testing::AssertionResult decodeVideo(const std::string& path, DecodedVideo& video) {
    Demuxer d;
    // The short-circuit skips stream probing when opening fails, and any count other than one
    // stream is refused.
    if (avformat_open_input(&d.format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(d.format, nullptr) < 0 || d.format->nb_streams != 1)
        return ::testing::AssertionFailure() << path << " is no video file of one stream";
    const AVStream* stream = d.format->streams[0];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    d.decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(d.decoder, stream->codecpar);
    if (avcodec_open2(d.decoder, codec, nullptr) < 0)
        return ::testing::AssertionFailure() << path << ": no decoder";
    video.container = d.format->iformat->name;
    video.codec = codec->name;
    video.width = stream->codecpar->width;
    video.height = stream->codecpar->height;
    video.rate = stream->avg_frame_rate;
    // Each packet is handed to the decoder and released at once, and every frame the decoder has
    // ready is drained before the next read.
    while (av_read_frame(d.format, d.packet) >= 0) {
        avcodec_send_packet(d.decoder, d.packet);
        av_packet_unref(d.packet);
        while (avcodec_receive_frame(d.decoder, d.frame) == 0)
            if (video.frames++ == 0)
                addColours(d.frame, video);
    }
    return ::testing::AssertionSuccess();
}

// The rate 1000/60 reduces to the 50/3 that the round-trip test expects from the stream.
const VideoFileFormat smallClip{
    VideoContainer::avi, VideoCodec::motionJpeg, videoWidth, videoHeight, 1000, 60};

TEST(VideoWriter, StoresEveryFrameInThePixelOrderGiven) {
    // The bytes 230, 20, 20 are red read as RGB and blue read as BGR.
    std::vector<uint8_t> pixels(videoWidth * videoHeight * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = 230;
        pixels[i + 1] = pixels[i + 2] = 20;
    }
    const PixelOrder orders[] = {PixelOrder::rgb, PixelOrder::bgr};
    std::string dir = makeTemporaryDirectory();
    for (PixelOrder order : orders) {
        SCOPED_TRACE(order == PixelOrder::rgb ? "RGB" : "BGR");
        std::string path = dir + "/clip.avi";
        VideoWriter* writer = platformCreateVideoFile(path.c_str(), smallClip);
        ASSERT_NE(writer, nullptr);
        // Three frames, which the decoded count must match exactly.
        for (int n = 0; n < 3; ++n)
            EXPECT_TRUE(platformAddVideoFrame(writer, pixels.data(), order));
        EXPECT_TRUE(platformFinishVideoFile(writer));
        // Finishing writes the file out, and closing afterwards releases the writer; the
        // unfinished case below shows that closing alone removes the file.
        platformCloseVideoFile(writer);

        DecodedVideo video;
        ASSERT_TRUE(decodeVideo(path, video));
        EXPECT_EQ(video.container, "avi");
        EXPECT_EQ(video.codec, "mjpeg");
        EXPECT_EQ(video.width, videoWidth);
        EXPECT_EQ(video.height, videoHeight);
        // av_cmp_q compares the values as fractions, so 1000/60 and 50/3 are equal.
        EXPECT_EQ(av_cmp_q(video.rate, AVRational{50, 3}), 0);
        EXPECT_EQ(video.frames, 3);
        // For BGR the writer must read the first byte as blue, so 230 is expected in the decoded
        // blue and 20 in the red.
        double storedRed = order == PixelOrder::rgb ? video.firstRed : video.firstBlue;
        double storedBlue = order == PixelOrder::rgb ? video.firstBlue : video.firstRed;
        // Four levels of slack leave room for compression loss while 230 against 20 still tells
        // the orders apart.
        EXPECT_NEAR(storedRed, 230, 4);
        EXPECT_NEAR(storedBlue, 20, 4);
    }
}

TEST(VideoWriter, RefusalsAndUnfinishedFilesLeaveNoFile) {
    std::string dir = makeTemporaryDirectory();
    VideoFileFormat oddWidth = smallClip;
    // Motion JPEG here halves chroma across the width, as addColours reads it, so an odd width has
    // no whole chroma column.
    oddWidth.width = 63;
    VideoFileFormat oddHeight420 = smallClip; // chroma of half the height
    oddHeight420.codec = VideoCodec::mpeg4;
    // MPEG-4 halves chroma in height too, so an odd height is refused there while 47 rows would
    // not matter for the 4:2:2 clip.
    oddHeight420.height = 47;
    VideoFileFormat noRate = smallClip;
    // A zero numerator gives no frame rate at all.
    noRate.rateNumerator = 0;
    struct Case {
        std::string path;
        VideoFileFormat format;
    };
    const Case refusals[] = {{dir + "/odd.avi", oddWidth},
                             {dir + "/odd-height.avi", oddHeight420},
                             {dir + "/still.avi", noRate},
                             {dir + "/missing/clip.avi", smallClip}};
    for (const Case& c : refusals) {
        testing::internal::CaptureStderr();
        VideoWriter* writer = platformCreateVideoFile(c.path.c_str(), c.format);
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(writer, nullptr) << c.path;
        EXPECT_NE(printed.find(c.path), std::string::npos) << printed;
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }

    std::string unfinished = dir + "/unfinished.avi";
    VideoWriter* writer = platformCreateVideoFile(unfinished.c_str(), smallClip);
    ASSERT_NE(writer, nullptr);
    // The file appears as soon as the writer is created, before any frame is added.
    EXPECT_TRUE(std::filesystem::exists(unfinished));
    // Closing without platformFinishVideoFile must remove the partial file.
    platformCloseVideoFile(writer);
    EXPECT_FALSE(std::filesystem::exists(unfinished));
}

} // namespace
