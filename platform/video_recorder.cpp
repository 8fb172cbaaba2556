// Recordings on the encoding core (x264 and FFmpeg's own AAC encoder), with
// libswscale converting the pictures' colour.
//
// The caller's thread only copies pictures and sound into a queue; one
// encoding thread takes them in order, converts the pictures to BT.709
// 4:2:0, encodes and hands the packets to the muxer, which interleaves them
// by time. The queue holds a few pictures at most, so drawing and encoding
// overlap without either running far ahead. x264 runs with a fixed number of
// threads and no setting that depends on the machine, so the same pictures
// give the same stream on every run. The encoding thread opens the encoder
// and lowers its own priority first, so that x264's threads, made then, run
// below the drawing with it.
//
// The sound encoder's priming delay shows as packets before time 0; the MP4
// muxer writes it as an edit list and the Matroska muxer shifts every stream
// alike, so in both the first sound frame plays with the first picture.
#include "platform/video_recorder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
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

#include "platform/media_writer.h"

// How many pictures may wait for the encoder before the caller waits: enough
// to smooth out the scenes that encode slowly, little enough to stay in step.
constexpr int maxWaitingPictures = 4;

// Fixed rather than one per core, since x264's output depends on its
// thread count.
constexpr int videoThreads = 2;
constexpr double keyFrameSeconds = 2;
// B-frames in a row: as many as x264 takes by itself at its "superfast" preset.
constexpr int videoBFrames = 3;
// The encoder's threads yield to the drawing: a frame's passes each wait for
// all of llvmpipe's threads, so an encoder thread that takes a core in the
// middle of one stalls the whole frame, while one that waits for the gaps
// between passes fills cores that would stand idle. A nice value
// (recordingEncoderNiceness), not the idle policy, so that beside other busy
// programs it still gets a share.
constexpr int64_t soundBitRate = 192000;

namespace {

enum class JobKind { picture, sound };

struct Job {
    JobKind kind = JobKind::picture;
    std::vector<uint8_t> picture;
    std::vector<int16_t> sound;
};

} // namespace

struct Recording {
    std::string partPath; // the temporary file beside the one asked for
    RecordingFormat format{};

    // The encoding side: the encoding thread's alone while it runs. The
    // file's problem is the first thing that went wrong.
    MediaFile file;
    MediaStream video;
    MediaStream sound;
    SwsContext* converter = nullptr;
    int64_t picturesEncoded = 0;
    int64_t soundEncoded = 0; // sound frames handed to the encoder
    int soundFill = 0;        // sound frames waiting in the sound frame
    int soundCapacity = 0;    // the encoder's frame size
    bool partCreated = false;
    bool finished = false;

    // Shared between the caller and the encoding thread, under lock.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::vector<std::vector<uint8_t>> sparePictures;
    int waitingPictures = 0;
    bool closing = false;    // no more jobs come: the thread ends once the queue is empty
    bool abandoning = false; // what is still queued is dropped
    bool failed = false;
    bool opened = false; // the encoding thread has set everything up, or failed to
    std::string problem;
    std::thread worker;
};

static const char* formatProblem(const RecordingFormat& format) {
    if (format.width <= 0 || format.height <= 0 || format.width % 2 != 0 || format.height % 2 != 0)
        return "the frame's width and height must be even and above 0";
    if (format.rateNumerator <= 0 || format.rateDenominator <= 0)
        return "the frame rate is not positive";
    if (format.soundRate <= 0)
        return "the sound rate is not positive";
    return nullptr;
}

// An empty file of our own beside the one asked for, named after it and this
// process.
static bool createPartFile(Recording* recording) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = recording->file.name + "." + std::to_string(getpid());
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
            return mediaFault(recording->file, std::string("cannot create a file beside it: ") +
                                                   std::strerror(errno));
    }
    return mediaFault(recording->file, "cannot create a file beside it");
}

static bool openVideoEncoder(Recording* recording) {
    const RecordingFormat& format = recording->format;
    double rate = static_cast<double>(format.rateNumerator) / format.rateDenominator;
    int keyframeInterval = std::max(1, static_cast<int>(std::lround(rate * keyFrameSeconds)));
    VideoEncoding encoding{};
    encoding.codec = VideoCodec::h264;
    encoding.width = format.width;
    encoding.height = format.height;
    encoding.rateNumerator = format.rateNumerator;
    encoding.rateDenominator = format.rateDenominator;
    encoding.keyframeInterval = keyframeInterval;
    encoding.bFrames = videoBFrames;
    encoding.threads = videoThreads;
    encoding.taggedForPlayers = true;
    if (!addVideoStream(recording->file, recording->video, encoding))
        return false;

    recording->converter =
        sws_getContext(format.width, format.height, AV_PIX_FMT_BGRA, format.width, format.height,
                       AV_PIX_FMT_YUV420P, SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP,
                       nullptr, nullptr, nullptr);
    if (recording->converter == nullptr)
        return mediaFault(recording->file, "no colour converter for this size");
    // Full-range RGB in, limited-range BT.709 out, as the stream is tagged.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(recording->converter, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return true;
}

static bool openSoundEncoder(Recording* recording) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr)
        return mediaFault(recording->file, "this FFmpeg has no AAC encoder");
    if (!addMediaStream(recording->file, recording->sound, codec))
        return false;
    AVCodecContext* encoder = recording->sound.encoder;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = recording->format.soundRate;
    av_channel_layout_copy(&encoder->ch_layout, &stereo);
    encoder->bit_rate = soundBitRate;
    encoder->time_base = AVRational{1, recording->format.soundRate};
    if (!openMediaStream(recording->file, recording->sound, nullptr, "AAC"))
        return false;
    recording->soundCapacity = recording->sound.frame->nb_samples;
    return true;
}

static bool openFile(Recording* recording) {
    AVDictionary* options = nullptr;
    // The index goes before the media, so that a player can start before
    // the whole file has arrived.
    if (recording->format.container == RecordingContainer::mp4)
        av_dict_set(&options, "movflags", "+faststart", 0);
    bool created = createMediaFile(recording->file, &options);
    av_dict_free(&options);
    return created;
}

static bool startEncoding(Recording* recording) {
    if (const char* problem = formatProblem(recording->format))
        return mediaFault(recording->file, problem);
    if (!createPartFile(recording))
        return false;
    const char* name = recording->format.container == RecordingContainer::mp4 ? "mp4" : "matroska";
    return startMediaFile(recording->file, name, recording->partPath) &&
           openVideoEncoder(recording) && openSoundEncoder(recording) && openFile(recording);
}

// --- the encoding side ------------------------------------------------------

// The rows are read from the last up: the picture's top row is stored last.
static bool encodePicture(Recording* recording, const uint8_t* bgra) {
    AVFrame* frame = recording->video.frame;
    int error = av_frame_make_writable(frame);
    if (error < 0)
        return mediaFault(recording->file, "no frame buffer", error);
    int row = recording->format.width * 4;
    const uint8_t* top = bgra + static_cast<ptrdiff_t>(recording->format.height - 1) * row;
    const uint8_t* source[4] = {top, nullptr, nullptr, nullptr};
    int sourceStride[4] = {-row, 0, 0, 0};
    sws_scale(recording->converter, source, sourceStride, 0, recording->format.height, frame->data,
              frame->linesize);
    frame->pts = recording->picturesEncoded++;
    return encodeMediaFrame(recording->file, recording->video, frame);
}

static bool sendSoundFrame(Recording* recording) {
    AVFrame* frame = recording->sound.frame;
    frame->nb_samples = recording->soundFill;
    frame->pts = recording->soundEncoded;
    recording->soundEncoded += recording->soundFill;
    recording->soundFill = 0;
    return encodeMediaFrame(recording->file, recording->sound, frame);
}

static bool encodeSound(Recording* recording, const int16_t* samples, size_t frames) {
    AVFrame* frame = recording->sound.frame;
    while (frames > 0) {
        if (recording->soundFill == 0) {
            frame->nb_samples = recording->soundCapacity;
            int error = av_frame_make_writable(frame);
            if (error < 0)
                return mediaFault(recording->file, "no sound buffer", error);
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

// x264 makes its threads when the encoder opens, and they take the
// niceness of the thread that opens it.
static void yieldToTheDrawing() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), recordingEncoderNiceness);
}

static void runJobs(Recording* recording) {
    yieldToTheDrawing();
    bool started = startEncoding(recording);
    std::unique_lock<std::mutex> hold(recording->lock);
    recording->opened = true;
    recording->failed = !started;
    recording->changed.notify_all();
    if (!started)
        return;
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
        if (!recording->file.problem.empty() && !recording->failed) {
            recording->failed = true;
            recording->problem = recording->file.problem;
        }
        recording->changed.notify_all();
    }
}

// --- the caller's side --------------------------------------------------------

Recording* platformStartRecording(const char* path, const RecordingFormat& format) {
    auto* recording = new Recording;
    recording->file.name = path;
    recording->format = format;
    recording->worker = std::thread(runJobs, recording);
    bool started = false;
    {
        std::unique_lock<std::mutex> hold(recording->lock);
        recording->changed.wait(hold, [&] { return recording->opened; });
        started = !recording->failed;
    }
    if (!started) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name,
                     recording->file.problem.c_str());
        platformEndRecording(recording);
        return nullptr;
    }
    return recording;
}

bool platformRecordPicture(Recording* recording, const uint8_t* bgra) {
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
    job.picture.assign(bgra, bgra + static_cast<size_t>(format.width) *
                                        static_cast<size_t>(format.height) * 4);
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
    MediaFile& file = recording->file;
    if ((recording->soundFill > 0 && !sendSoundFrame(recording)) ||
        !encodeMediaFrame(file, recording->video, nullptr) ||
        !encodeMediaFrame(file, recording->sound, nullptr) || !completeMediaFile(file))
        return false;
    if (std::rename(recording->partPath.c_str(), file.name.c_str()) != 0)
        return mediaFault(recording->file, "cannot give " + recording->partPath +
                                               " its name: " + std::strerror(errno));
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
        recording->problem = recording->file.problem;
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
    sws_freeContext(recording->converter);
    freeMediaStream(recording->video);
    freeMediaStream(recording->sound);
    freeMediaFile(recording->file);
    if (recording->partCreated && !recording->finished)
        std::remove(recording->partPath.c_str());
    delete recording;
}
