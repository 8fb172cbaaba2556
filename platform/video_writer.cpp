// Video files on the encoding core. The colour conversion is our own, in
// double precision, so that the stored pictures do not change with the
// version of libswscale.
#include "platform/video_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/media_writer.h"

// The writer's state. Once failed or finished is set, every add, skip and finish call returns
// false at its start without touching the file.
struct VideoWriter {
    MediaFile file;
    MediaStream video;
    // Used as the presentation timestamp, so a skip leaves a gap: after two added frames and one
    // skipped, the next frame gets pts 3.
    int64_t framesAdded; // the next frame's number, skipped ones included
    bool failed;
    bool finished;
};

// Prints the file's problem; every later call fails without a line.
static bool fail(VideoWriter* video) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, video->file.problem.c_str());
    video->failed = true;
    return false;
}

// Returns the first rule the format breaks, or null when all hold. The width must be even for
// every codec, the height only when the codec's pixel format is 4:2:0.
static const char* formatProblem(const VideoFileFormat& format) {
    if (format.width <= 0 || format.height <= 0)
        return "the frame size is empty";
    if (format.rateNumerator <= 0 || format.rateDenominator <= 0)
        return "the frame rate is not positive";
    if (format.width % 2 != 0)
        return "the frame width must be even";
    if (videoPixelFormat(format.codec) == AV_PIX_FMT_YUV420P && format.height % 2 != 0)
        return "the frame height must be even for this codec";
    if (format.keyframeInterval <= 0 || format.bFrames < 0)
        return "the keyframe interval must be above 0 and the B-frames 0 or more";
    return nullptr;
}

// Groups as asked for, on one thread: the same pictures give the same file
// on every machine.
static VideoEncoding encodingOf(const VideoFileFormat& format) {
    VideoEncoding encoding{};
    encoding.codec = format.codec;
    encoding.width = format.width;
    encoding.height = format.height;
    encoding.rateNumerator = format.rateNumerator;
    encoding.rateDenominator = format.rateDenominator;
    encoding.keyframeInterval = format.keyframeInterval;
    encoding.bFrames = format.bFrames;
    encoding.closedGroups = format.closedGroups;
    encoding.fixedGroups = true;
    encoding.threads = 1;
    return encoding;
}

static const char* containerName(VideoContainer container) {
    switch (container) {
    case VideoContainer::avi:
        return "avi";
    }
    return nullptr;
}

static bool startFile(VideoWriter* video, const VideoFileFormat& format) {
    // A bad format is handed to mediaFault as the file's problem before any stream is set up, and
    // its result becomes startFile's, so the caller's fail prints it like any other failure.
    if (const char* problem = formatProblem(format))
        return mediaFault(video->file, problem);
    // The steps run in order and stop at the first that fails: the container, then the video
    // stream, then the file itself.
    return startMediaFile(video->file, containerName(format.container), video->file.name) &&
           addVideoStream(video->file, video->video, encodingOf(format)) &&
           createMediaFile(video->file, nullptr);
}

VideoWriter* platformCreateVideoFile(const char* path, const VideoFileFormat& format) {
    // Value-initialised, so framesAdded starts at 0 and both flags are false.
    auto* video = new VideoWriter{};
    video->file.name = path;
    if (startFile(video, format))
        return video;
    // On failure the problem is printed, then closing frees the writer and removes any file
    // already created.
    fail(video);
    platformCloseVideoFile(video);
    return nullptr;
}

static uint8_t clampByte(double v) {
    // Clamps, then rounds half up: 254.6 gives 255, -3 gives 0, 127.5 gives 128.
    return static_cast<uint8_t>(std::floor(std::clamp(v, 0.0, 255.0) + 0.5));
}

static uint8_t lumaByte(double luma, bool limited) {
    // Limited range maps 0..255 onto 16..235: luma 255 gives 16 + 219 = 235, luma 0 gives 16.
    return clampByte(limited ? 16 + luma * (219.0 / 255) : luma);
}

static uint8_t chromaByte(double chroma, bool limited) {
    // Scales around 128 into 16..240: chroma 255 gives 128 + 127 × 224/255 ≈ 239.56, stored as
    // 240; chroma 0 gives about 15.56, stored as 16.
    return clampByte(limited ? 128 + (chroma - 128) * (224.0 / 255) : chroma);
}

// BT.601, in full range as JPEG has it or in the limited range the other
// codecs take. The chroma is the mean over each pair of pixels side by side
// (4:2:2) or over each square of four (4:2:0).
static void convertPicture(AVFrame* frame, const uint8_t* pixels, PixelOrder order) {
    // Every range other than JPEG's is treated as limited.
    bool limited = frame->color_range != AVCOL_RANGE_JPEG;
    // How many luma rows share one chroma row: 2 for 4:2:0, 1 for 4:2:2.
    int chromaRows = frame->format == AV_PIX_FMT_YUV420P ? 2 : 1;
    // Red is byte 0 in rgb order and byte 2 in bgr; green is byte 1 either way.
    int redAt = order == PixelOrder::rgb ? 0 : 2;
    int blueAt = 2 - redAt;
    for (int chromaY = 0; chromaY < frame->height / chromaRows; chromaY++) {
        uint8_t* cb = frame->data[1] + chromaY * frame->linesize[1];
        uint8_t* cr = frame->data[2] + chromaY * frame->linesize[2];
        for (int x = 0; x < frame->width; x += 2) {
            double sumCb = 0, sumCr = 0;
            for (int y = chromaY * chromaRows; y < (chromaY + 1) * chromaRows; y++) {
                uint8_t* luma = frame->data[0] + y * frame->linesize[0];
                // Source rows are packed at width × 3 bytes; converting y to size_t first makes
                // the whole offset product size_t rather than int.
                const uint8_t* row = pixels + static_cast<size_t>(y) * frame->width * 3;
                for (int k = 0; k < 2; k++) {
                    const uint8_t* p = row + (x + k) * 3;
                    double r = p[redAt], g = p[1], b = p[blueAt];
                    luma[x + k] = lumaByte(0.299 * r + 0.587 * g + 0.114 * b, limited);
                    sumCb += -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
                    sumCr += 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
                }
            }
            // Divides by the number of pixels summed: 4 for 4:2:0, 2 for 4:2:2.
            cb[x / 2] = chromaByte(sumCb / (2 * chromaRows), limited);
            cr[x / 2] = chromaByte(sumCr / (2 * chromaRows), limited);
        }
    }
}

bool platformAddVideoFrame(VideoWriter* video, const uint8_t* pixels, PixelOrder order) {
    if (video->failed || video->finished)
        return false;
    AVFrame* frame = video->video.frame;
    // The encoder may still share the frame's buffers; av_frame_make_writable gives the frame its
    // own before it is overwritten.
    int error = av_frame_make_writable(frame);
    if (error < 0) {
        mediaFault(video->file, "no frame buffer", error);
        return fail(video);
    }
    convertPicture(frame, pixels, order);
    // The number is taken before the increment, so the first frame is pts 0.
    frame->pts = video->framesAdded++;
    return encodeMediaFrame(video->file, video->video, frame) || fail(video);
}

bool platformSkipVideoFrame(VideoWriter* video) {
    if (video->failed || video->finished)
        return false;
    // Only the counter moves and nothing is encoded, so the next added frame's timestamp passes
    // over this one.
    video->framesAdded++;
    return true;
}

bool platformFinishVideoFile(VideoWriter* video) {
    if (video->failed || video->finished)
        return false;
    // A null frame asks the encoder for everything it still holds; only then is the container
    // completed.
    if (!encodeMediaFrame(video->file, video->video, nullptr) || !completeMediaFile(video->file))
        return fail(video);
    video->finished = true;
    return true;
}

void platformCloseVideoFile(VideoWriter* video) {
    if (video == nullptr)
        return;
    freeMediaStream(video->video);
    freeMediaFile(video->file);
    // A created file that was never finished is removed, including one left behind by a failed
    // create.
    if (video->file.created && !video->finished)
        std::remove(video->file.name.c_str());
    delete video;
}
