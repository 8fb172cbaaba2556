// The encoding core on libavcodec and libavformat: the video codecs' fixed
// settings, opening encoders and their frames, and the packets' way from the
// encoder into the muxer, which interleaves the streams by time.
#include "platform/media_writer.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <climits>

// Motion JPEG, MPEG-4 and Xvid code every picture at this quantiser: small
// enough that the pictures keep their fine lines, large enough to keep a
// clip of a few hundred frames small.
constexpr int fixedQuantiser = 3;
// x264's speed and quality: a constant rate factor of 18 keeps the glow's
// gradients and the thin lines of the type clean. "superfast" leaves the
// drawing more of the machine than "veryfast" and, at the same rate factor,
// comes closer to the pictures (higher PSNR and SSIM against a lossless
// encoding of the same frames) for a larger file: it drops the tree of
// macroblock references by which "veryfast" saves bits on what it judges
// little seen.
constexpr const char* h264Preset = "superfast";
constexpr const char* h264Quality = "18";
// Scene-change detection off, so that groups start only at the keyframe
// interval: FFmpeg's MPEG-4 encoder takes a threshold no picture reaches, x264
// a threshold of 0.
constexpr const char* mpeg4NoSceneChanges = "1000000000";
constexpr const char* h264NoSceneChanges = "0";
// x264's way of placing B-frames that always places as many as it may.
constexpr const char* h264EveryBFrame = "0";
// Sound frames per encoder frame when the encoder takes any number.
constexpr int anySoundFrameSize = 1024;

AVPixelFormat videoPixelFormat(VideoCodec codec) {
    return codec == VideoCodec::motionJpeg ? AV_PIX_FMT_YUVJ422P : AV_PIX_FMT_YUV420P;
}

bool mediaFault(MediaFile& file, const std::string& what, int error) {
    if (!file.problem.empty())
        return false;
    file.problem = "cannot write " + file.name + ": " + what;
    if (error < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = "";
        av_strerror(error, reason, sizeof reason);
        file.problem += std::string(": ") + reason;
    }
    return false;
}

bool startMediaFile(MediaFile& file, const char* containerName, const std::string& diskPath) {
    // Our own lines say what went wrong; FFmpeg's would only add noise.
    av_log_set_level(AV_LOG_QUIET);
    int error =
        avformat_alloc_output_context2(&file.container, nullptr, containerName, diskPath.c_str());
    if (error < 0)
        return mediaFault(file, "no writer for the container", error);
    file.container->flags |= AVFMT_FLAG_BITEXACT;
    file.packet = av_packet_alloc();
    return file.packet != nullptr || mediaFault(file, "out of memory");
}

bool addMediaStream(MediaFile& file, MediaStream& stream, const AVCodec* codec) {
    stream.stream = avformat_new_stream(file.container, nullptr);
    stream.encoder = avcodec_alloc_context3(codec);
    stream.frame = av_frame_alloc();
    if (!stream.stream || !stream.encoder || !stream.frame)
        return mediaFault(file, "out of memory");
    stream.encoder->flags |= AV_CODEC_FLAG_BITEXACT;
    if (file.container->oformat->flags & AVFMT_GLOBALHEADER)
        stream.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return true;
}

static bool allocateFrame(MediaFile& file, MediaStream& stream) {
    const AVCodecContext* encoder = stream.encoder;
    AVFrame* frame = stream.frame;
    if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        frame->format = encoder->pix_fmt;
        frame->width = encoder->width;
        frame->height = encoder->height;
        frame->color_range = encoder->color_range;
        frame->colorspace = encoder->colorspace;
        frame->color_primaries = encoder->color_primaries;
        frame->color_trc = encoder->color_trc;
    } else {
        frame->format = encoder->sample_fmt;
        frame->sample_rate = encoder->sample_rate;
        frame->nb_samples = encoder->frame_size > 0 ? encoder->frame_size : anySoundFrameSize;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
    }
    int error = av_frame_get_buffer(frame, 0);
    return error >= 0 || mediaFault(file, "no frame buffer", error);
}

bool openMediaStream(MediaFile& file, MediaStream& stream, AVDictionary** options,
                     const char* what) {
    int error = avcodec_open2(stream.encoder, stream.encoder->codec, options);
    if (error < 0)
        return mediaFault(file, std::string("cannot open the ") + what + " encoder", error);
    avcodec_parameters_from_context(stream.stream->codecpar, stream.encoder);
    stream.stream->time_base = stream.encoder->time_base;
    if (stream.encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        stream.stream->avg_frame_rate = stream.encoder->framerate;
        stream.stream->r_frame_rate = stream.encoder->framerate;
    }
    return allocateFrame(file, stream);
}

struct VideoCodecInfo {
    const char* encoder; // libavcodec's name
    const char* name;    // ours, in problems
};

static VideoCodecInfo videoCodecInfo(VideoCodec codec) {
    switch (codec) {
    case VideoCodec::motionJpeg:
        return {"mjpeg", "Motion JPEG"};
    case VideoCodec::mpeg4:
        return {"mpeg4", "MPEG-4"};
    case VideoCodec::xvid:
        return {"libxvid", "Xvid"};
    case VideoCodec::h264:
        return {"libx264", "H.264"};
    }
    return {"", ""};
}

static void setPictureFormat(AVCodecContext* encoder, const VideoEncoding& encoding) {
    AVRational rate{};
    av_reduce(&rate.num, &rate.den, encoding.rateNumerator, encoding.rateDenominator, INT_MAX);
    encoder->width = encoding.width;
    encoder->height = encoding.height;
    encoder->time_base = av_inv_q(rate);
    encoder->framerate = rate;
    encoder->thread_count = encoding.threads;
    if (encoding.taggedForPlayers) {
        encoder->sample_aspect_ratio = AVRational{1, 1};
        encoder->colorspace = AVCOL_SPC_BT709;
        encoder->color_primaries = AVCOL_PRI_BT709;
        encoder->color_trc = AVCOL_TRC_BT709;
    }
    encoder->pix_fmt = videoPixelFormat(encoding.codec);
    if (encoding.codec == VideoCodec::motionJpeg) {
        encoder->color_range = AVCOL_RANGE_JPEG;
        return;
    }
    encoder->color_range = AVCOL_RANGE_MPEG;
    encoder->gop_size = encoding.keyframeInterval;
    encoder->max_b_frames = encoding.bFrames;
    if (encoding.closedGroups)
        encoder->flags |= AV_CODEC_FLAG_CLOSED_GOP;
}

static void setQuality(AVCodecContext* encoder, const VideoEncoding& encoding,
                       AVDictionary** options) {
    switch (encoding.codec) {
    case VideoCodec::motionJpeg:
    case VideoCodec::mpeg4:
    case VideoCodec::xvid:
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        encoder->global_quality = FF_QP2LAMBDA * fixedQuantiser;
        if (encoding.fixedGroups && encoding.codec == VideoCodec::mpeg4)
            av_dict_set(options, "sc_threshold", mpeg4NoSceneChanges, 0);
        break;
    case VideoCodec::h264:
        av_dict_set(options, "preset", h264Preset, 0);
        av_dict_set(options, "crf", h264Quality, 0);
        if (encoding.fixedGroups) {
            av_dict_set(options, "sc_threshold", h264NoSceneChanges, 0);
            av_dict_set(options, "b_strategy", h264EveryBFrame, 0);
        }
        break;
    }
}

bool addVideoStream(MediaFile& file, MediaStream& stream, const VideoEncoding& encoding) {
    VideoCodecInfo info = videoCodecInfo(encoding.codec);
    const AVCodec* codec = avcodec_find_encoder_by_name(info.encoder);
    if (codec == nullptr)
        return mediaFault(file, std::string("this FFmpeg has no ") + info.encoder + " encoder");
    if (!addMediaStream(file, stream, codec))
        return false;
    setPictureFormat(stream.encoder, encoding);
    AVDictionary* options = nullptr;
    setQuality(stream.encoder, encoding, &options);
    bool opened = openMediaStream(file, stream, &options, info.name);
    av_dict_free(&options);
    return opened;
}

bool createMediaFile(MediaFile& file, AVDictionary** muxerOptions) {
    const char* diskPath = file.container->url;
    int error = avio_open(&file.container->pb, diskPath, AVIO_FLAG_WRITE);
    if (error < 0)
        return mediaFault(file, std::string("cannot create ") + diskPath, error);
    file.created = true;
    error = avformat_write_header(file.container, muxerOptions);
    return error >= 0 || mediaFault(file, "cannot write the header", error);
}

static bool encodingFault(MediaFile& file, const MediaStream& stream, int error) {
    bool video = stream.encoder->codec_type == AVMEDIA_TYPE_VIDEO;
    return mediaFault(file, video ? "encoding failed" : "encoding the sound failed", error);
}

static bool writePackets(MediaFile& file, MediaStream& stream) {
    AVPacket* packet = file.packet;
    bool video = stream.encoder->codec_type == AVMEDIA_TYPE_VIDEO;
    for (;;) {
        int error = avcodec_receive_packet(stream.encoder, packet);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return true;
        if (error < 0)
            return encodingFault(file, stream, error);
        // Every picture lasts one frame, the last one too.
        if (video && packet->duration == 0)
            packet->duration = 1;
        av_packet_rescale_ts(packet, stream.encoder->time_base, stream.stream->time_base);
        packet->stream_index = stream.stream->index;
        error = av_interleaved_write_frame(file.container, packet);
        if (error < 0)
            return mediaFault(file, "cannot write to the file", error);
    }
}

bool encodeMediaFrame(MediaFile& file, MediaStream& stream, AVFrame* frame) {
    // At a fixed quantiser the encoder takes each frame's quality from the frame.
    if (frame != nullptr && (stream.encoder->flags & AV_CODEC_FLAG_QSCALE) != 0)
        frame->quality = stream.encoder->global_quality;
    int error = avcodec_send_frame(stream.encoder, frame);
    if (error < 0)
        return encodingFault(file, stream, error);
    return writePackets(file, stream);
}

bool completeMediaFile(MediaFile& file) {
    int error = av_write_trailer(file.container);
    if (error >= 0)
        error = avio_closep(&file.container->pb);
    return error >= 0 || mediaFault(file, "cannot complete the file", error);
}

void freeMediaStream(MediaStream& stream) {
    av_frame_free(&stream.frame);
    avcodec_free_context(&stream.encoder);
    stream.stream = nullptr; // the container's
}

void freeMediaFile(MediaFile& file) {
    av_packet_free(&file.packet);
    if (file.container != nullptr)
        avio_closep(&file.container->pb);
    avformat_free_context(file.container);
    file.container = nullptr;
}
