// Recordings through libavformat, libavcodec (libx264 and FFmpeg's own AAC
// encoder) and libswscale.
//
// The caller's thread only copies pictures and sound into a queue; one
// encoding thread takes them in order, converts the pictures to BT.709
// 4:2:0, encodes and hands the packets to the muxer, which interleaves them
// by time. The queue holds a few pictures at most, so drawing and encoding
// overlap without either running far ahead. x264 runs with a fixed number of
// threads and no setting that depends on the machine, so the same pictures
// give the same stream on every run.
//
// The sound encoder's priming delay shows as packets before time 0; the MP4
// muxer writes it as an edit list and the Matroska muxer shifts every stream
// alike, so in both the first sound frame plays with the first picture.
#include "platform/video_recorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How many pictures may wait for the encoder before the caller waits: enough
// to smooth out the scenes that encode slowly, little enough to stay in step.
constexpr int maxWaitingPictures = 4;

// x264's speed and quality: "veryfast" leaves the drawing most of the machine;
// a constant rate factor of 18 keeps the glow's gradients and the thin lines
// of the type clean.
constexpr const char* videoPreset = "veryfast";
constexpr const char* videoQuality = "18";
// Fixed rather than one per core, since x264's output depends on its
// thread count.
constexpr int videoThreads = 2;
constexpr double keyFrameSeconds = 2;
constexpr int64_t soundBitRate = 192000;

// Limited-range black, for the bars beside a picture that does not fill the frame.
constexpr uint8_t blackLuma = 16;
constexpr uint8_t neutralChroma = 128;

namespace {

enum class JobKind { picture, sound };

struct Job {
    JobKind kind = JobKind::picture;
    std::vector<uint8_t> picture;
    std::vector<int16_t> sound;
};

} // namespace

struct Recording {
    std::string path;
    std::string partPath; // the temporary file beside path
    RecordingFormat format{};

    // The encoding side: the encoding thread's alone while it runs.
    AVFormatContext* container = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    AVCodecContext* videoEncoder = nullptr;
    AVCodecContext* soundEncoder = nullptr;
    AVFrame* videoFrame = nullptr;
    AVFrame* soundFrame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int fitX = 0, fitY = 0, fitWidth = 0, fitHeight = 0; // the picture's place in the frame
    int64_t picturesEncoded = 0;
    int64_t soundEncoded = 0; // sound frames handed to the encoder
    int soundFill = 0;        // sound frames waiting in soundFrame
    int soundCapacity = 0;    // the encoder's frame size
    bool partCreated = false;
    bool finished = false;
    std::string encodingProblem;

    // Shared between the caller and the encoding thread, under lock.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::vector<std::vector<uint8_t>> sparePictures;
    int waitingPictures = 0;
    bool closing = false;    // no more jobs come: the thread ends once the queue is empty
    bool abandoning = false; // what is still queued is dropped
    bool failed = false;
    std::string problem;
    std::thread worker;
};

static bool fault(Recording* recording, const std::string& what, int error = 0) {
    std::string text = "cannot write " + recording->path + ": " + what;
    if (error < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = "";
        av_strerror(error, reason, sizeof reason);
        text += std::string(": ") + reason;
    }
    if (recording->encodingProblem.empty())
        recording->encodingProblem = text;
    return false;
}

static const char* formatProblem(const RecordingFormat& format) {
    if (format.pictureWidth <= 0 || format.pictureHeight <= 0)
        return "the picture size is empty";
    if (format.width <= 0 || format.height <= 0 || format.width % 2 != 0 || format.height % 2 != 0)
        return "the frame's width and height must be even and above 0";
    if (format.rateNumerator <= 0 || format.rateDenominator <= 0)
        return "the frame rate is not positive";
    if (format.soundRate <= 0)
        return "the sound rate is not positive";
    return nullptr;
}

// The largest picture of the same shape that fits the frame, in even pixels
// for the chroma, centred.
static void fitPicture(Recording* recording) {
    const RecordingFormat& format = recording->format;
    double scale = std::min(static_cast<double>(format.width) / format.pictureWidth,
                            static_cast<double>(format.height) / format.pictureHeight);
    auto even = [](double size, int limit) {
        return std::clamp(static_cast<int>(std::lround(size / 2)) * 2, 2, limit);
    };
    recording->fitWidth = even(format.pictureWidth * scale, format.width);
    recording->fitHeight = even(format.pictureHeight * scale, format.height);
    recording->fitX = (format.width - recording->fitWidth) / 4 * 2;
    recording->fitY = (format.height - recording->fitHeight) / 4 * 2;
}

// An empty file of our own beside path, named after it and this process.
static bool createPartFile(Recording* recording) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = recording->path + "." + std::to_string(getpid());
        if (attempt > 0)
            name += "-" + std::to_string(attempt);
        name += ".part";
        int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file >= 0) {
            close(file);
            recording->partPath = name;
            recording->partCreated = true;
            return true;
        }
        if (errno != EEXIST)
            return fault(recording,
                         std::string("cannot create a file beside it: ") + std::strerror(errno));
    }
    return fault(recording, "cannot create a file beside it");
}

static bool openVideoEncoder(Recording* recording) {
    const RecordingFormat& format = recording->format;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr)
        return fault(recording, "this FFmpeg has no libx264 encoder");
    recording->videoStream = avformat_new_stream(recording->container, nullptr);
    recording->videoEncoder = avcodec_alloc_context3(codec);
    recording->videoFrame = av_frame_alloc();
    if (!recording->videoStream || !recording->videoEncoder || !recording->videoFrame)
        return fault(recording, "out of memory");
    AVCodecContext* encoder = recording->videoEncoder;
    AVRational rate{};
    av_reduce(&rate.num, &rate.den, format.rateNumerator, format.rateDenominator, INT_MAX);
    encoder->width = format.width;
    encoder->height = format.height;
    encoder->sample_aspect_ratio = AVRational{1, 1};
    encoder->time_base = av_inv_q(rate);
    encoder->framerate = rate;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->color_range = AVCOL_RANGE_MPEG;
    encoder->colorspace = AVCOL_SPC_BT709;
    encoder->color_primaries = AVCOL_PRI_BT709;
    encoder->color_trc = AVCOL_TRC_BT709;
    encoder->gop_size = std::max(1, static_cast<int>(std::lround(av_q2d(rate) * keyFrameSeconds)));
    encoder->thread_count = videoThreads;
    encoder->flags |= AV_CODEC_FLAG_BITEXACT;
    if (recording->container->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", videoPreset, 0);
    av_dict_set(&options, "crf", videoQuality, 0);
    int error = avcodec_open2(encoder, codec, &options);
    av_dict_free(&options);
    if (error < 0)
        return fault(recording, "cannot open the H.264 encoder", error);
    avcodec_parameters_from_context(recording->videoStream->codecpar, encoder);
    recording->videoStream->time_base = encoder->time_base;
    recording->videoStream->avg_frame_rate = rate;
    recording->videoStream->r_frame_rate = rate;

    AVFrame* frame = recording->videoFrame;
    frame->format = encoder->pix_fmt;
    frame->width = encoder->width;
    frame->height = encoder->height;
    frame->color_range = encoder->color_range;
    frame->colorspace = encoder->colorspace;
    frame->color_primaries = encoder->color_primaries;
    frame->color_trc = encoder->color_trc;
    error = av_frame_get_buffer(frame, 0);
    if (error < 0)
        return fault(recording, "no frame buffer", error);

    fitPicture(recording);
    recording->scaler = sws_getContext(
        format.pictureWidth, format.pictureHeight, AV_PIX_FMT_RGB24, recording->fitWidth,
        recording->fitHeight, AV_PIX_FMT_YUV420P,
        SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    if (recording->scaler == nullptr)
        return fault(recording, "no picture scaler for these sizes");
    // Full-range RGB in, limited-range BT.709 out, as tagged above.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(recording->scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return true;
}

static bool openSoundEncoder(Recording* recording) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr)
        return fault(recording, "this FFmpeg has no AAC encoder");
    recording->soundStream = avformat_new_stream(recording->container, nullptr);
    recording->soundEncoder = avcodec_alloc_context3(codec);
    recording->soundFrame = av_frame_alloc();
    if (!recording->soundStream || !recording->soundEncoder || !recording->soundFrame)
        return fault(recording, "out of memory");
    AVCodecContext* encoder = recording->soundEncoder;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = recording->format.soundRate;
    av_channel_layout_copy(&encoder->ch_layout, &stereo);
    encoder->bit_rate = soundBitRate;
    encoder->time_base = AVRational{1, recording->format.soundRate};
    encoder->flags |= AV_CODEC_FLAG_BITEXACT;
    if (recording->container->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int error = avcodec_open2(encoder, codec, nullptr);
    if (error < 0)
        return fault(recording, "cannot open the AAC encoder", error);
    avcodec_parameters_from_context(recording->soundStream->codecpar, encoder);
    recording->soundStream->time_base = encoder->time_base;

    recording->soundCapacity = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    AVFrame* frame = recording->soundFrame;
    frame->format = encoder->sample_fmt;
    frame->sample_rate = encoder->sample_rate;
    frame->nb_samples = recording->soundCapacity;
    av_channel_layout_copy(&frame->ch_layout, &stereo);
    error = av_frame_get_buffer(frame, 0);
    return error >= 0 || fault(recording, "no sound buffer", error);
}

static bool openFile(Recording* recording) {
    int error = avio_open(&recording->container->pb, recording->partPath.c_str(), AVIO_FLAG_WRITE);
    if (error < 0)
        return fault(recording, "cannot open " + recording->partPath, error);
    AVDictionary* options = nullptr;
    // The index goes before the media, so that a player can start before
    // the whole file has arrived.
    if (recording->format.container == RecordingContainer::mp4)
        av_dict_set(&options, "movflags", "+faststart", 0);
    error = avformat_write_header(recording->container, &options);
    av_dict_free(&options);
    return error >= 0 || fault(recording, "cannot write the header", error);
}

static bool startEncoding(Recording* recording) {
    if (const char* problem = formatProblem(recording->format))
        return fault(recording, problem);
    if (!createPartFile(recording))
        return false;
    const char* name = recording->format.container == RecordingContainer::mp4 ? "mp4" : "matroska";
    int error = avformat_alloc_output_context2(&recording->container, nullptr, name,
                                               recording->partPath.c_str());
    if (error < 0)
        return fault(recording, "no writer for the container", error);
    recording->container->flags |= AVFMT_FLAG_BITEXACT;
    recording->packet = av_packet_alloc();
    if (recording->packet == nullptr)
        return fault(recording, "out of memory");
    return openVideoEncoder(recording) && openSoundEncoder(recording) && openFile(recording);
}

// --- the encoding side ------------------------------------------------------

static bool writePackets(Recording* recording, AVCodecContext* encoder, AVStream* stream) {
    AVPacket* packet = recording->packet;
    for (;;) {
        int error = avcodec_receive_packet(encoder, packet);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return true;
        if (error < 0)
            return fault(recording, "encoding failed", error);
        // Every picture lasts one frame, the last one too.
        if (encoder == recording->videoEncoder && packet->duration == 0)
            packet->duration = 1;
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        error = av_interleaved_write_frame(recording->container, packet);
        if (error < 0)
            return fault(recording, "cannot write to the file", error);
    }
}

static void paintBars(AVFrame* frame) {
    for (int plane = 0; plane < 3; ++plane) {
        int rows = plane == 0 ? frame->height : frame->height / 2;
        int width = plane == 0 ? frame->width : frame->width / 2;
        uint8_t value = plane == 0 ? blackLuma : neutralChroma;
        for (int y = 0; y < rows; ++y)
            std::memset(frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane],
                        value, static_cast<size_t>(width));
    }
}

static bool encodePicture(Recording* recording, const uint8_t* rgb) {
    AVFrame* frame = recording->videoFrame;
    int error = av_frame_make_writable(frame);
    if (error < 0)
        return fault(recording, "no frame buffer", error);
    if (recording->fitWidth != frame->width || recording->fitHeight != frame->height)
        paintBars(frame);
    int x = recording->fitX, y = recording->fitY;
    uint8_t* planes[4] = {
        frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0] + x,
        frame->data[1] + static_cast<ptrdiff_t>(y / 2) * frame->linesize[1] + x / 2,
        frame->data[2] + static_cast<ptrdiff_t>(y / 2) * frame->linesize[2] + x / 2, nullptr};
    const uint8_t* source[4] = {rgb, nullptr, nullptr, nullptr};
    int sourceStride[4] = {recording->format.pictureWidth * 3, 0, 0, 0};
    sws_scale(recording->scaler, source, sourceStride, 0, recording->format.pictureHeight, planes,
              frame->linesize);
    frame->pts = recording->picturesEncoded++;
    error = avcodec_send_frame(recording->videoEncoder, frame);
    if (error < 0)
        return fault(recording, "encoding failed", error);
    return writePackets(recording, recording->videoEncoder, recording->videoStream);
}

static bool sendSoundFrame(Recording* recording) {
    AVFrame* frame = recording->soundFrame;
    frame->nb_samples = recording->soundFill;
    frame->pts = recording->soundEncoded;
    recording->soundEncoded += recording->soundFill;
    recording->soundFill = 0;
    int error = avcodec_send_frame(recording->soundEncoder, frame);
    if (error < 0)
        return fault(recording, "encoding the sound failed", error);
    return writePackets(recording, recording->soundEncoder, recording->soundStream);
}

static bool encodeSound(Recording* recording, const int16_t* samples, size_t frames) {
    AVFrame* frame = recording->soundFrame;
    while (frames > 0) {
        if (recording->soundFill == 0) {
            frame->nb_samples = recording->soundCapacity;
            int error = av_frame_make_writable(frame);
            if (error < 0)
                return fault(recording, "no sound buffer", error);
        }
        size_t room = static_cast<size_t>(recording->soundCapacity - recording->soundFill);
        size_t count = std::min(room, frames);
        float* left = reinterpret_cast<float*>(frame->data[0]) + recording->soundFill;
        float* right = reinterpret_cast<float*>(frame->data[1]) + recording->soundFill;
        for (size_t k = 0; k < count; ++k) {
            left[k] = static_cast<float>(samples[2 * k]) / 32768.0f;
            right[k] = static_cast<float>(samples[2 * k + 1]) / 32768.0f;
        }
        recording->soundFill += static_cast<int>(count);
        samples += 2 * count;
        frames -= count;
        if (recording->soundFill == recording->soundCapacity && !sendSoundFrame(recording))
            return false;
    }
    return true;
}

static void runJobs(Recording* recording) {
    std::unique_lock<std::mutex> hold(recording->lock);
    for (;;) {
        recording->changed.wait(hold,
                                [&] { return !recording->jobs.empty() || recording->closing; });
        if (recording->jobs.empty())
            return;
        Job job = std::move(recording->jobs.front());
        recording->jobs.pop_front();
        bool skip = recording->failed || recording->abandoning;
        hold.unlock();
        if (!skip && job.kind == JobKind::picture)
            encodePicture(recording, job.picture.data());
        else if (!skip)
            encodeSound(recording, job.sound.data(), job.sound.size() / 2);
        hold.lock();
        if (job.kind == JobKind::picture) {
            recording->waitingPictures--;
            recording->sparePictures.push_back(std::move(job.picture));
        }
        if (!recording->encodingProblem.empty() && !recording->failed) {
            recording->failed = true;
            recording->problem = recording->encodingProblem;
        }
        recording->changed.notify_all();
    }
}

// --- the caller's side --------------------------------------------------------

Recording* platformStartRecording(const char* path, const RecordingFormat& format) {
    av_log_set_level(AV_LOG_QUIET);
    auto* recording = new Recording;
    recording->path = path;
    recording->format = format;
    if (!startEncoding(recording)) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name,
                     recording->encodingProblem.c_str());
        platformEndRecording(recording);
        return nullptr;
    }
    recording->worker = std::thread(runJobs, recording);
    return recording;
}

bool platformRecordPicture(Recording* recording, const uint8_t* rgb) {
    std::unique_lock<std::mutex> hold(recording->lock);
    recording->changed.wait(
        hold, [&] { return recording->failed || recording->waitingPictures < maxWaitingPictures; });
    if (recording->failed || recording->closing)
        return false;
    Job job;
    if (!recording->sparePictures.empty()) {
        job.picture = std::move(recording->sparePictures.back());
        recording->sparePictures.pop_back();
    }
    recording->waitingPictures++;
    hold.unlock();
    const RecordingFormat& format = recording->format;
    job.picture.assign(rgb, rgb + static_cast<size_t>(format.pictureWidth) *
                                      static_cast<size_t>(format.pictureHeight) * 3);
    hold.lock();
    recording->jobs.push_back(std::move(job));
    recording->changed.notify_all();
    return true;
}

bool platformRecordSound(Recording* recording, const int16_t* samples, int32_t frames) {
    if (frames <= 0)
        return true;
    Job job;
    job.kind = JobKind::sound;
    job.sound.assign(samples, samples + static_cast<size_t>(frames) * 2);
    std::lock_guard<std::mutex> hold(recording->lock);
    if (recording->failed || recording->closing)
        return false;
    recording->jobs.push_back(std::move(job));
    recording->changed.notify_all();
    return true;
}

// Lets the encoding thread finish the queue (or drop it when abandoning) and end.
static void stopEncoding(Recording* recording, bool abandon) {
    if (!recording->worker.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(recording->lock);
        recording->closing = true;
        recording->abandoning = abandon;
    }
    recording->changed.notify_all();
    recording->worker.join();
}

static bool completeFile(Recording* recording) {
    if (recording->soundFill > 0 && !sendSoundFrame(recording))
        return false;
    int error = avcodec_send_frame(recording->videoEncoder, nullptr);
    if (error < 0)
        return fault(recording, "encoding failed", error);
    if (!writePackets(recording, recording->videoEncoder, recording->videoStream))
        return false;
    error = avcodec_send_frame(recording->soundEncoder, nullptr);
    if (error < 0)
        return fault(recording, "encoding the sound failed", error);
    if (!writePackets(recording, recording->soundEncoder, recording->soundStream))
        return false;
    error = av_write_trailer(recording->container);
    if (error < 0)
        return fault(recording, "cannot complete the file", error);
    error = avio_closep(&recording->container->pb);
    if (error < 0)
        return fault(recording, "cannot complete the file", error);
    if (std::rename(recording->partPath.c_str(), recording->path.c_str()) != 0)
        return fault(recording,
                     "cannot give " + recording->partPath + " its name: " + std::strerror(errno));
    recording->finished = true;
    return true;
}

bool platformFinishRecording(Recording* recording) {
    stopEncoding(recording, false);
    std::lock_guard<std::mutex> hold(recording->lock);
    if (recording->failed || recording->finished)
        return recording->finished;
    if (!completeFile(recording)) {
        recording->failed = true;
        recording->problem = recording->encodingProblem;
        return false;
    }
    return true;
}

const char* platformRecordingProblem(const Recording* recording) {
    return recording->problem.c_str();
}

void platformEndRecording(Recording* recording) {
    if (recording == nullptr)
        return;
    stopEncoding(recording, true);
    sws_freeContext(recording->scaler);
    av_packet_free(&recording->packet);
    av_frame_free(&recording->videoFrame);
    av_frame_free(&recording->soundFrame);
    avcodec_free_context(&recording->videoEncoder);
    avcodec_free_context(&recording->soundEncoder);
    if (recording->container != nullptr)
        avio_closep(&recording->container->pb);
    avformat_free_context(recording->container);
    if (recording->partCreated && !recording->finished)
        std::remove(recording->partPath.c_str());
    delete recording;
}
