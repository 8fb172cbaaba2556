// Video files through libavcodec and libavformat. The colour conversion is
// our own, in double precision, so that the stored pictures do not change
// with the version of libswscale. Packets go out as soon as the encoder
// gives them; the muxer interleaves.
#include "platform/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

// Motion JPEG's fixed quantiser: small enough that the pictures keep their
// fine lines, large enough to keep a clip of a few hundred frames small.
constexpr int motionJpegQuantiser = 3;

struct VideoWriter {
    std::string path;
    AVFormatContext* format;
    AVStream* stream;
    AVCodecContext* encoder;
    AVFrame* frame;
    AVPacket* packet;
    int64_t framesAdded;
    bool fileOpen; // created on disk: removed again unless finished
    bool failed;
    bool finished;
};

static bool reportProblem(VideoWriter* video, const char* problem, int error = 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = "";
    if (error < 0)
        av_strerror(error, text, sizeof text);
    std::fprintf(stderr, "%s: cannot write %s: %s%s%s\n", program_invocation_short_name,
                 video->path.c_str(), problem, error < 0 ? ": " : "", text);
    video->failed = true;
    return false;
}

static const char* containerName(VideoContainer container) {
    switch (container) {
    case VideoContainer::avi:
        return "avi";
    }
    return nullptr;
}

static AVCodecID codecId(VideoCodec codec) {
    switch (codec) {
    case VideoCodec::motionJpeg:
        return AV_CODEC_ID_MJPEG;
    }
    return AV_CODEC_ID_NONE;
}

static const char* formatProblem(const VideoFileFormat& format) {
    if (format.width <= 0 || format.height <= 0)
        return "the frame size is empty";
    if (format.rateNumerator <= 0 || format.rateDenominator <= 0)
        return "the frame rate is not positive";
    if (format.codec == VideoCodec::motionJpeg && format.width % 2 != 0)
        return "Motion JPEG needs an even frame width";
    return nullptr;
}

static void setCodecOptions(AVCodecContext* encoder, VideoCodec codec) {
    switch (codec) {
    case VideoCodec::motionJpeg:
        encoder->pix_fmt = AV_PIX_FMT_YUVJ422P;
        encoder->color_range = AVCOL_RANGE_JPEG;
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        encoder->global_quality = FF_QP2LAMBDA * motionJpegQuantiser;
        break;
    }
}

static bool openEncoder(VideoWriter* video, const VideoFileFormat& format) {
    const AVCodec* codec = avcodec_find_encoder(codecId(format.codec));
    if (codec == nullptr)
        return reportProblem(video, "no encoder for the codec");
    video->stream = avformat_new_stream(video->format, nullptr);
    video->encoder = avcodec_alloc_context3(codec);
    video->frame = av_frame_alloc();
    video->packet = av_packet_alloc();
    if (!video->stream || !video->encoder || !video->frame || !video->packet)
        return reportProblem(video, "out of memory");
    AVCodecContext* encoder = video->encoder;
    AVRational rate{};
    av_reduce(&rate.num, &rate.den, format.rateNumerator, format.rateDenominator, INT_MAX);
    encoder->width = format.width;
    encoder->height = format.height;
    encoder->time_base = av_inv_q(rate);
    encoder->framerate = rate;
    encoder->flags |= AV_CODEC_FLAG_BITEXACT;
    encoder->thread_count = 1;
    setCodecOptions(encoder, format.codec);
    if (video->format->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int error = avcodec_open2(encoder, codec, nullptr);
    if (error < 0)
        return reportProblem(video, "cannot open the encoder", error);
    avcodec_parameters_from_context(video->stream->codecpar, encoder);
    video->stream->time_base = encoder->time_base;
    video->stream->avg_frame_rate = rate;
    video->stream->r_frame_rate = rate;
    return true;
}

static bool allocateFrame(VideoWriter* video) {
    AVFrame* frame = video->frame;
    frame->format = video->encoder->pix_fmt;
    frame->width = video->encoder->width;
    frame->height = video->encoder->height;
    frame->color_range = video->encoder->color_range;
    int error = av_frame_get_buffer(frame, 0);
    return error >= 0 || reportProblem(video, "no frame buffer", error);
}

static bool openFile(VideoWriter* video) {
    int error = avio_open(&video->format->pb, video->path.c_str(), AVIO_FLAG_WRITE);
    if (error < 0)
        return reportProblem(video, "cannot create the file", error);
    video->fileOpen = true;
    error = avformat_write_header(video->format, nullptr);
    return error >= 0 || reportProblem(video, "cannot write the header", error);
}

static bool startFile(VideoWriter* video, const VideoFileFormat& format) {
    if (const char* problem = formatProblem(format))
        return reportProblem(video, problem);
    int error = avformat_alloc_output_context2(
        &video->format, nullptr, containerName(format.container), video->path.c_str());
    if (error < 0)
        return reportProblem(video, "no writer for the container", error);
    video->format->flags |= AVFMT_FLAG_BITEXACT;
    return openEncoder(video, format) && allocateFrame(video) && openFile(video);
}

VideoWriter* platformCreateVideoFile(const char* path, const VideoFileFormat& format) {
    auto* video = new VideoWriter{};
    video->path = path;
    if (startFile(video, format))
        return video;
    platformCloseVideoFile(video);
    return nullptr;
}

static uint8_t clampByte(double v) {
    return static_cast<uint8_t>(std::floor(std::clamp(v, 0.0, 255.0) + 0.5));
}

// Full-range BT.601, as JPEG has it; the chroma of 4:2:2 is the mean over
// each pair of pixels.
static void convertToYuv422(AVFrame* frame, const uint8_t* pixels, PixelOrder order) {
    int redAt = order == PixelOrder::rgb ? 0 : 2;
    int blueAt = 2 - redAt;
    for (int y = 0; y < frame->height; y++) {
        uint8_t* luma = frame->data[0] + y * frame->linesize[0];
        uint8_t* cb = frame->data[1] + y * frame->linesize[1];
        uint8_t* cr = frame->data[2] + y * frame->linesize[2];
        const uint8_t* row = pixels + static_cast<size_t>(y) * frame->width * 3;
        for (int x = 0; x < frame->width; x += 2) {
            double sumCb = 0, sumCr = 0;
            for (int k = 0; k < 2; k++) {
                const uint8_t* p = row + (x + k) * 3;
                double r = p[redAt], g = p[1], b = p[blueAt];
                luma[x + k] = clampByte(0.299 * r + 0.587 * g + 0.114 * b);
                sumCb += -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
                sumCr += 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
            }
            cb[x / 2] = clampByte(sumCb / 2);
            cr[x / 2] = clampByte(sumCr / 2);
        }
    }
}

static bool writePackets(VideoWriter* video) {
    for (;;) {
        int error = avcodec_receive_packet(video->encoder, video->packet);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return true;
        if (error < 0)
            return reportProblem(video, "encoding failed", error);
        av_packet_rescale_ts(video->packet, video->encoder->time_base, video->stream->time_base);
        video->packet->stream_index = video->stream->index;
        error = av_interleaved_write_frame(video->format, video->packet);
        if (error < 0)
            return reportProblem(video, "cannot write a frame", error);
    }
}

bool platformAddVideoFrame(VideoWriter* video, const uint8_t* pixels, PixelOrder order) {
    if (video->failed || video->finished)
        return false;
    int error = av_frame_make_writable(video->frame);
    if (error < 0)
        return reportProblem(video, "no frame buffer", error);
    convertToYuv422(video->frame, pixels, order);
    video->frame->pts = video->framesAdded++;
    video->frame->quality = video->encoder->global_quality;
    error = avcodec_send_frame(video->encoder, video->frame);
    if (error < 0)
        return reportProblem(video, "encoding failed", error);
    return writePackets(video);
}

bool platformFinishVideoFile(VideoWriter* video) {
    if (video->failed || video->finished)
        return false;
    int error = avcodec_send_frame(video->encoder, nullptr);
    if (error < 0)
        return reportProblem(video, "encoding failed", error);
    if (!writePackets(video))
        return false;
    error = av_write_trailer(video->format);
    if (error < 0)
        return reportProblem(video, "cannot finish the file", error);
    error = avio_closep(&video->format->pb);
    if (error < 0)
        return reportProblem(video, "cannot finish the file", error);
    video->finished = true;
    return true;
}

void platformCloseVideoFile(VideoWriter* video) {
    if (video == nullptr)
        return;
    av_packet_free(&video->packet);
    av_frame_free(&video->frame);
    avcodec_free_context(&video->encoder);
    if (video->format != nullptr)
        avio_closep(&video->format->pb);
    avformat_free_context(video->format);
    if (video->fileOpen && !video->finished)
        std::remove(video->path.c_str());
    delete video;
}
