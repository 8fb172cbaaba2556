// The video file reader on FFmpeg: libavformat finds the first video stream,
// libavcodec decodes it, libswscale stretches each picture to the staging
// size, bottom row first, as 24-bit blue-green-red. The stretch picks the
// nearest source pixel: the cheapest, and the clip's pixels stay crisp.
//
// A file is mapped into memory and read through the same memory reader that
// serves a clip handed over as bytes, so one path parses every clip.
//
// Frame numbers are display positions. An AVI stores one chunk per frame in
// decoding order and stamps only that order, so a clip with B-frames gives
// its pictures back later than their chunks: numbering them by their stamps
// shows frame n-1 or n-2 where frame n is asked for. Instead each chunk the
// decoder is handed gives a display slot (its position in the file, so an
// empty chunk leaves a gap), the decoder gives pictures back in display
// order, and the k-th picture back takes the k-th slot handed over. A slot
// no picture takes (a gap) shows the picture before it.
//
// Xvid and DivX stored B-frames packed in AVI files: a B-frame rides in one
// chunk with the picture after it, and its own place holds an empty chunk or
// a placeholder of a few bytes. FFmpeg's mpeg4_unpack_bframes filter gives
// each chunk one picture again, a packed B-frame in the place of the
// placeholder after it. An empty chunk there is the encoder's delay, not a
// dropped frame, so slots count the chunks that are not empty. The last
// chunk's B-frame, which no placeholder follows, goes to the decoder at the
// end.
//
// After a seek the decoder starts at a keyframe; pictures stored after it but
// shown before it (an open group of pictures) cannot be decoded there, so
// the pictures it gives back before the keyframe's own are passed over, and
// the slots of those it dropped are counted from what it still holds.
//
// The decoder keeps the last picture it gave and remembers its frame number,
// so the show's usual requests (the same frame again, or the next one) cost
// nothing or one decode. One frame, packet and scaler serve every request.
#include "platform/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// Without a seek index, jumps forward up to this far are decoded through.
constexpr int64_t farJumpFrames = 32;
// The reader's buffer; FFmpeg's own file reader uses the same.
constexpr int readerBufferBytes = 32768;
// Slots handed to the decoder whose pictures have not come back: its reorder
// depth, with room for pictures it drops.
constexpr int pendingCapacity = 64;
// After a seek, how many chunks may pass before the keyframe's own picture
// comes back; past that the decoder has lost it and numbering goes on.
constexpr int keyframeWaitChunks = 32;
// The largest picture decoded, 8K by 8K: a header may claim any size, and a
// few pictures of that size are already hundreds of megabytes.
constexpr int64_t maxPicturePixels = 8192 * 8192;
// Seeks for one request: a keyframe shown after the frame wanted (it has
// leading pictures) sends the next seek to the keyframe before it.
constexpr int seeksPerRequest = 4;

struct VideoDecoder {
    const char* path;
    const uint8_t* data; // the whole file
    size_t size;
    size_t position;
    void* mapping; // the file's mapping, when the decoder made it
    AVIOContext* reader;

    AVFormatContext* format;
    AVStream* stream;
    AVRational frameDuration; // seconds per frame
    int64_t startTime;        // stream time of slot 0

    AVCodecContext* codec;
    // MPEG-4 Part 2 only: splits chunks that hold two pictures.
    AVBSFContext* unpacker;
    bool packed;       // the clip packs B-frames: slots count the chunks that are not empty
    AVPacket* held;    // the last chunk's first picture, when the chunk held two
    int heldChunkSize; // the whole chunk's size: its second picture follows the first
    AVFrame* received;
    AVFrame* picture;     // the last picture decoded
    int64_t pictureFrame; // its frame number, -1 before the first
    int64_t lastFrame;    // the clip's last frame once its end has been met, else -1
    bool sentEnd;         // the decoder has been told the packets are over
    bool decodedSinceSeek;
    AVPacket* packet;

    // The slots handed over whose pictures are still to come, oldest first.
    int64_t pending[pendingCapacity];
    int pendingFirst, pendingCount;
    int64_t lastSlot;        // the slot last handed over, -1 at the start
    bool seeking;            // a seek was made and its keyframe is not yet read
    bool awaitingKeyframe;   // the keyframe is handed over, its picture not yet back
    int64_t keyframeSlot;    // the keyframe the last seek landed on
    int chunksSinceKeyframe; // handed over since then

    SwsContext* scaler;
    int scalerWidth, scalerHeight, scalerFormat; // the source the scaler is made for
    int width, height;                           // the staging image

    VideoDecoderCounts counts;
};

static void reportProblem(const char* path, const char* problem) {
    std::fprintf(stderr, "vantrel: %s: %s\n", path, problem);
}

static void reportError(const char* path, int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = "";
    av_strerror(error, text, sizeof text);
    reportProblem(path, text);
}

static AVStream* firstVideoStream(AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
            return stream;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Reading the file's bytes

static int readImage(void* opaque, uint8_t* buffer, int bytes) {
    auto* video = static_cast<VideoDecoder*>(opaque);
    size_t left = video->size - video->position;
    size_t count = static_cast<size_t>(bytes) < left ? static_cast<size_t>(bytes) : left;
    if (count == 0)
        return AVERROR_EOF;
    std::memcpy(buffer, video->data + video->position, count);
    video->position += count;
    return static_cast<int>(count);
}

static int64_t seekImage(void* opaque, int64_t offset, int whence) {
    auto* video = static_cast<VideoDecoder*>(opaque);
    auto size = static_cast<int64_t>(video->size);
    if ((whence & AVSEEK_SIZE) != 0)
        return size;
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = static_cast<int64_t>(video->position);
        break;
    case SEEK_END:
        base = size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset > size || offset < -size || base + offset < 0 || base + offset > size)
        return AVERROR(EINVAL);
    video->position = static_cast<size_t>(base + offset);
    return base + offset;
}

static void freeDecoder(VideoDecoder* video) {
    sws_freeContext(video->scaler);
    av_packet_free(&video->held);
    av_bsf_free(&video->unpacker);
    av_packet_free(&video->packet);
    av_frame_free(&video->picture);
    av_frame_free(&video->received);
    avcodec_free_context(&video->codec);
    avformat_close_input(&video->format);
    if (video->reader != nullptr) {
        av_freep(&video->reader->buffer);
        avio_context_free(&video->reader);
    }
    if (video->mapping != nullptr)
        munmap(video->mapping, video->size);
    delete video;
}

// Opens the container over the bytes the decoder holds; frees it and gives
// null, after a line, when it holds no video stream.
static VideoDecoder* openContainer(VideoDecoder* video) {
    // Our own lines say what went wrong; FFmpeg's would flood the show's output.
    av_log_set_level(AV_LOG_QUIET);
    auto* buffer = static_cast<uint8_t*>(av_malloc(readerBufferBytes));
    if (buffer != nullptr)
        video->reader =
            avio_alloc_context(buffer, readerBufferBytes, 0, video, readImage, nullptr, seekImage);
    if (video->reader == nullptr)
        av_free(buffer);
    video->format = avformat_alloc_context();
    if (video->reader == nullptr || video->format == nullptr) {
        reportProblem(video->path, "out of memory");
        freeDecoder(video);
        return nullptr;
    }
    video->format->pb = video->reader;
    video->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    int error = avformat_open_input(&video->format, video->path, nullptr, nullptr);
    if (error < 0) { // the format context is gone already
        reportError(video->path, error);
        freeDecoder(video);
        return nullptr;
    }
    avformat_find_stream_info(video->format, nullptr);
    video->stream = firstVideoStream(video->format);
    if (video->stream == nullptr) {
        reportProblem(video->path, "no video stream");
        freeDecoder(video);
        return nullptr;
    }
    AVStream* stream = video->stream;
    AVRational rate = av_guess_frame_rate(video->format, stream, nullptr);
    if (rate.num <= 0 || rate.den <= 0)
        rate = av_inv_q(stream->time_base);
    video->frameDuration = av_inv_q(rate);
    // Slots count from the first chunk, which a container may stamp before 0
    // when its pictures are stamped from 0.
    const AVIndexEntry* first = avformat_index_get_entry(stream, 0);
    video->startTime = first != nullptr                       ? first->timestamp
                       : stream->start_time != AV_NOPTS_VALUE ? stream->start_time
                                                              : 0;
    video->pictureFrame = -1;
    video->lastFrame = -1;
    video->lastSlot = -1;
    return video;
}

VideoDecoder* platformOpenVideoImage(const uint8_t* data, size_t size, const char* name) {
    auto* video = new VideoDecoder{};
    video->path = name;
    video->data = data;
    video->size = size;
    return openContainer(video);
}

VideoDecoder* platformOpenVideo(const char* path) {
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        reportProblem(path, std::strerror(errno));
        return nullptr;
    }
    struct stat status {};
    const char* problem = nullptr;
    if (fstat(file, &status) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(status.st_mode))
        problem = "not a regular file";
    else if (status.st_size == 0)
        problem = "the file is empty";
    void* mapping = MAP_FAILED;
    if (problem == nullptr) {
        mapping =
            mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, file, 0);
        if (mapping == MAP_FAILED)
            problem = std::strerror(errno);
    }
    close(file);
    if (problem != nullptr) {
        reportProblem(path, problem);
        return nullptr;
    }
    auto* video = new VideoDecoder{};
    video->path = path;
    video->data = static_cast<const uint8_t*>(mapping);
    video->size = static_cast<size_t>(status.st_size);
    video->mapping = mapping;
    return openContainer(video);
}

void platformCloseVideo(VideoDecoder* video) {
    if (video != nullptr)
        freeDecoder(video);
}

int platformVideoFrameWidth(const VideoDecoder* video) {
    return video->stream->codecpar->width;
}
int platformVideoFrameHeight(const VideoDecoder* video) {
    return video->stream->codecpar->height;
}

int64_t platformVideoFrameCount(const VideoDecoder* video) {
    return video->stream->nb_frames > 0 ? video->stream->nb_frames : 0;
}

VideoDecoderCounts platformVideoDecoderCounts(const VideoDecoder* video) {
    return video->counts;
}

// ---------------------------------------------------------------------------
// Frames

static int64_t frameOfTime(const VideoDecoder* video, int64_t time) {
    return av_rescale_q_rnd(time - video->startTime, video->stream->time_base, video->frameDuration,
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

static int64_t timeOfFrame(const VideoDecoder* video, int64_t frame) {
    return video->startTime + av_rescale_q(frame, video->frameDuration, video->stream->time_base);
}

// The chunk a slot stands for, and back: its place among the clip's chunks,
// or, when the clip packs B-frames, among those that are not empty.
static int64_t slotOfTime(const VideoDecoder* video, int64_t time) {
    if (!video->packed)
        return frameOfTime(video, time);
    int entry =
        av_index_search_timestamp(video->stream, time, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD);
    return std::max(entry, 0);
}

static int64_t timeOfSlot(const VideoDecoder* video, int64_t slot) {
    if (!video->packed)
        return timeOfFrame(video, slot);
    int64_t last = avformat_index_get_entries_count(video->stream) - 1;
    return avformat_index_get_entry(video->stream, static_cast<int>(std::min(slot, last)))
        ->timestamp;
}

// Reads the stream's next chunk that is not empty into packet; false at
// the end of the file.
static bool readChunk(VideoDecoder* video) {
    for (;;) {
        if (av_read_frame(video->format, video->packet) < 0)
            return false;
        // An empty chunk is a dropped frame or a packed B-frame's place,
        // never the end of the stream.
        if (video->packet->stream_index == video->stream->index && video->packet->size > 0)
            return true;
        av_packet_unref(video->packet);
    }
}

// MPEG-4 Part 2 goes through FFmpeg's filter for packed B-frames. Without
// it (it is missing, or fails) the decoder takes the chunks as they are.
static void openUnpacker(VideoDecoder* video) {
    const AVBitStreamFilter* filter = av_bsf_get_by_name("mpeg4_unpack_bframes");
    if (video->stream->codecpar->codec_id != AV_CODEC_ID_MPEG4 || filter == nullptr)
        return;
    video->held = av_packet_alloc();
    if (video->held == nullptr || av_bsf_alloc(filter, &video->unpacker) < 0)
        return;
    AVBSFContext* unpacker = video->unpacker;
    unpacker->time_base_in = video->stream->time_base;
    if (avcodec_parameters_copy(unpacker->par_in, video->stream->codecpar) < 0 ||
        av_bsf_init(unpacker) < 0)
        av_bsf_free(&video->unpacker);
}

// A clip packs B-frames when the unpacker splits its first chunk after an
// empty one: that empty chunk stands for the B-frame the encoder held back.
// (A clip without empty chunks gives the same slots either way.) The file
// is read from the start again afterwards.
static bool isPacked(VideoDecoder* video) {
    if (video->unpacker == nullptr)
        return false;
    AVStream* stream = video->stream;
    int entries = avformat_index_get_entries_count(stream);
    int afterGap = 0;
    while (afterGap < entries &&
           frameOfTime(video, avformat_index_get_entry(stream, afterGap)->timestamp) == afterGap)
        ++afterGap;
    if (afterGap == entries)
        return false;
    bool packed = false;
    int64_t time = avformat_index_get_entry(stream, afterGap)->timestamp;
    if (av_seek_frame(video->format, stream->index, time, AVSEEK_FLAG_ANY) >= 0 &&
        readChunk(video)) {
        int size = video->packet->size;
        packed = av_bsf_send_packet(video->unpacker, video->packet) == 0 &&
                 av_bsf_receive_packet(video->unpacker, video->packet) == 0 &&
                 video->packet->size < size;
    }
    av_packet_unref(video->packet);
    av_bsf_flush(video->unpacker);
    av_seek_frame(video->format, stream->index, video->startTime, AVSEEK_FLAG_BACKWARD);
    return packed;
}

bool platformPrepareVideoFrames(VideoDecoder* video, int width, int height) {
    const AVCodecParameters* parameters = video->stream->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (decoder == nullptr) {
        char problem[96];
        char tag[AV_FOURCC_MAX_STRING_SIZE] = "";
        av_fourcc_make_string(tag, parameters->codec_tag);
        std::snprintf(problem, sizeof problem, "no decoder for its video codec (%s)", tag);
        reportProblem(video->path, problem);
        return false;
    }
    if (static_cast<int64_t>(parameters->width) * parameters->height > maxPicturePixels) {
        char problem[96];
        std::snprintf(problem, sizeof problem, "its frames (%d x %d) are larger than 8192 x 8192",
                      parameters->width, parameters->height);
        reportProblem(video->path, problem);
        return false;
    }
    video->codec = avcodec_alloc_context3(decoder);
    video->packet = av_packet_alloc();
    if (video->codec == nullptr || video->packet == nullptr)
        return false;
    openUnpacker(video);
    avcodec_parameters_to_context(
        video->codec, video->unpacker != nullptr ? video->unpacker->par_out : parameters);
    video->codec->thread_count = 1;
    video->codec->max_pixels = maxPicturePixels; // pictures that change size mid-stream too
    int error = avcodec_open2(video->codec, decoder, nullptr);
    if (error < 0) {
        reportError(video->path, error);
        avcodec_free_context(&video->codec);
        return false;
    }
    video->received = av_frame_alloc();
    video->picture = av_frame_alloc();
    video->width = width;
    video->height = height;
    video->scalerFormat = AV_PIX_FMT_NONE;
    video->packed = isPacked(video);
    return video->received != nullptr && video->picture != nullptr;
}

// A jump is far when a keyframe lies between the next frame the decoder
// would give and the wanted one: decoding from there skips the frames between.
static bool isFarJump(VideoDecoder* video, int64_t wanted) {
    int64_t next = video->pictureFrame + 1;
    int entry =
        av_index_search_timestamp(video->stream, timeOfSlot(video, wanted), AVSEEK_FLAG_BACKWARD);
    if (entry < 0)
        return wanted - next > farJumpFrames;
    const AVIndexEntry* keyframe = avformat_index_get_entry(video->stream, entry);
    return keyframe != nullptr && slotOfTime(video, keyframe->timestamp) > next;
}

static bool needsSeek(VideoDecoder* video, int64_t wanted) {
    if (wanted <= video->pictureFrame || video->sentEnd)
        return true;
    return isFarJump(video, wanted);
}

static void clearPending(VideoDecoder* video) {
    video->pendingFirst = 0;
    video->pendingCount = 0;
}

static void pushPending(VideoDecoder* video, int64_t slot) {
    if (video->pendingCount == pendingCapacity) { // the oldest was dropped long ago
        video->pendingFirst = (video->pendingFirst + 1) % pendingCapacity;
        --video->pendingCount;
    }
    video->pending[(video->pendingFirst + video->pendingCount) % pendingCapacity] = slot;
    ++video->pendingCount;
}

static int64_t popPending(VideoDecoder* video) {
    int64_t slot = video->pending[video->pendingFirst];
    video->pendingFirst = (video->pendingFirst + 1) % pendingCapacity;
    --video->pendingCount;
    return slot;
}

// False when the container cannot seek there; decoding then goes on from
// where it is.
static bool seekBefore(VideoDecoder* video, int64_t wanted) {
    if (av_seek_frame(video->format, video->stream->index, timeOfSlot(video, wanted),
                      AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(video->codec);
    if (video->unpacker != nullptr) {
        av_bsf_flush(video->unpacker);
        av_packet_unref(video->held);
    }
    clearPending(video);
    video->sentEnd = false;
    video->decodedSinceSeek = false;
    video->seeking = true;
    video->awaitingKeyframe = false;
    video->keyframeSlot = -1;
    ++video->counts.seeks;
    return true;
}

// The display slot of the chunk in packet, from its decoding stamp; a chunk
// without one follows the one before.
static int64_t slotOfPacket(VideoDecoder* video, const AVPacket* packet) {
    int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    int64_t slot = stamp != AV_NOPTS_VALUE ? slotOfTime(video, stamp) : video->lastSlot + 1;
    if (!video->seeking && slot <= video->lastSlot)
        slot = video->lastSlot + 1;
    return slot;
}

// Hands the decoder one picture's chunk. It carries its slot as its stamp,
// so that its picture can be known.
static void sendPicture(VideoDecoder* video, AVPacket* packet) {
    int64_t slot = slotOfPacket(video, packet);
    if (video->seeking) {
        video->seeking = false;
        video->awaitingKeyframe = true;
        video->keyframeSlot = slot;
        video->chunksSinceKeyframe = 0;
    } else {
        ++video->chunksSinceKeyframe;
    }
    packet->pts = slot;
    packet->dts = AV_NOPTS_VALUE;
    if (avcodec_send_packet(video->codec, packet) == 0) { // a broken chunk is dropped
        pushPending(video, slot);
        video->lastSlot = slot;
    }
}

// Through the unpacker: a chunk holding two pictures gives its first now
// (the chunk cut short), and the unpacker gives the second in place of the
// placeholder chunk after it. The first is kept, for the second is still in
// its buffer.
static void sendUnpacked(VideoDecoder* video) {
    AVPacket* packet = video->packet;
    const uint8_t* chunk = packet->data;
    int chunkSize = packet->size;
    av_packet_unref(video->held);
    if (av_bsf_send_packet(video->unpacker, packet) < 0)
        return;
    while (av_bsf_receive_packet(video->unpacker, packet) == 0) {
        sendPicture(video, packet);
        if (packet->data == chunk && packet->size < chunkSize) {
            av_packet_move_ref(video->held, packet);
            video->heldChunkSize = chunkSize;
        }
        av_packet_unref(packet);
    }
}

// When the clip's last chunk held two pictures, no placeholder follows to
// take the second, and the unpacker keeps it: it goes from the chunk itself.
static bool sendHeldPicture(VideoDecoder* video) {
    AVPacket* held = video->held;
    if (held == nullptr || held->data == nullptr)
        return false;
    held->data += held->size;
    held->size = video->heldChunkSize - held->size;
    held->pts = AV_NOPTS_VALUE;
    held->dts = AV_NOPTS_VALUE;
    held->flags = 0;
    sendPicture(video, held);
    av_packet_unref(held);
    return true;
}

// Hands the decoder the stream's next chunk, or the end of the chunks.
static void sendNextPacket(VideoDecoder* video) {
    if (!readChunk(video)) {
        if (sendHeldPicture(video))
            return;
        avcodec_send_packet(video->codec, nullptr);
        video->sentEnd = true;
        return;
    }
    if (video->unpacker != nullptr)
        sendUnpacked(video);
    else
        sendPicture(video, video->packet);
    av_packet_unref(video->packet);
}

// After a seek: false for a picture shown before the keyframe's own. When
// the keyframe's picture comes, the slots handed over beyond what the
// decoder still holds belonged to pictures shown before it.
static bool keyframeReached(VideoDecoder* video) {
    if (!video->awaitingKeyframe)
        return true;
    int64_t source = video->received->pts; // none when the decoder drops stamps
    if (source != AV_NOPTS_VALUE && source != video->keyframeSlot &&
        video->chunksSinceKeyframe <= keyframeWaitChunks)
        return false;
    video->awaitingKeyframe = false;
    // Once told the chunks are over, the decoder gives its keyframe without
    // waiting for a later picture.
    int held = video->sentEnd ? 0 : video->codec->has_b_frames;
    int leading = video->pendingCount - 1 - held;
    for (int i = 0; i < leading; ++i)
        popPending(video);
    return true;
}

static void takeReceivedPicture(VideoDecoder* video) {
    ++video->counts.framesDecoded;
    if (!keyframeReached(video)) {
        av_frame_unref(video->received);
        return;
    }
    int64_t frame = video->pendingCount > 0 ? popPending(video) : video->pictureFrame + 1;
    av_frame_unref(video->picture);
    av_frame_move_ref(video->picture, video->received);
    video->pictureFrame = frame;
    video->decodedSinceSeek = true;
}

static void noteEndOfClip(VideoDecoder* video) {
    if (video->decodedSinceSeek)
        video->lastFrame = video->pictureFrame;
}

// True when the picture held shows the wanted frame: it is that frame, or
// the next picture's slot lies beyond it.
static bool pictureShows(const VideoDecoder* video, int64_t wanted) {
    if (!video->decodedSinceSeek || video->pictureFrame > wanted)
        return false;
    if (video->pictureFrame == wanted)
        return true;
    return video->pendingCount > 0 && video->pending[video->pendingFirst] > wanted;
}

// Decodes forward until the picture shows the wanted frame (or a later one),
// or the clip ends with its last frame as the picture.
static void decodeUpTo(VideoDecoder* video, int64_t wanted) {
    while (!pictureShows(video, wanted) &&
           !(video->decodedSinceSeek && video->pictureFrame > wanted)) {
        int result = avcodec_receive_frame(video->codec, video->received);
        if (result == 0) {
            takeReceivedPicture(video);
            continue;
        }
        if (result == AVERROR_EOF || video->sentEnd) {
            noteEndOfClip(video);
            return;
        }
        sendNextPacket(video);
    }
}

// Seeks to the keyframe before the wanted frame and decodes up to it; when
// that keyframe turns out to be shown after the frame, the one before it.
static void seekAndDecode(VideoDecoder* video, int64_t wanted) {
    int64_t target = wanted;
    for (int seek = 0; seek < seeksPerRequest; ++seek) {
        if (!seekBefore(video, target))
            break;
        decodeUpTo(video, wanted);
        if (!video->decodedSinceSeek || video->pictureFrame <= wanted || video->keyframeSlot <= 0 ||
            video->keyframeSlot > target)
            return;
        target = video->keyframeSlot - 1;
    }
}

// Remakes the scaler when the pictures change size or format, which in
// practice is once, for the first picture.
static bool prepareScaler(VideoDecoder* video) {
    const AVFrame* picture = video->picture;
    if (video->scaler != nullptr && picture->width == video->scalerWidth &&
        picture->height == video->scalerHeight && picture->format == video->scalerFormat)
        return true;
    sws_freeContext(video->scaler);
    video->scaler = sws_getContext(
        picture->width, picture->height, static_cast<AVPixelFormat>(picture->format), video->width,
        video->height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    if (video->scaler == nullptr)
        return false;
    video->scalerWidth = picture->width;
    video->scalerHeight = picture->height;
    video->scalerFormat = picture->format;
    if (picture->color_range == AVCOL_RANGE_JPEG || picture->colorspace == AVCOL_SPC_BT709) {
        int* inverseTable;
        int* table;
        int sourceRange, destinationRange, brightness, contrast, saturation;
        sws_getColorspaceDetails(video->scaler, &inverseTable, &sourceRange, &table,
                                 &destinationRange, &brightness, &contrast, &saturation);
        const int* coefficients = sws_getCoefficients(
            picture->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
        sws_setColorspaceDetails(video->scaler, coefficients,
                                 sourceRange || picture->color_range == AVCOL_RANGE_JPEG, table,
                                 destinationRange, brightness, contrast, saturation);
    }
    return true;
}

static bool scalePicture(VideoDecoder* video, uint8_t* staging) {
    if (!prepareScaler(video))
        return false;
    int rowBytes = video->width * 3;
    uint8_t* rows[4] = {staging + static_cast<size_t>(video->height - 1) * rowBytes, nullptr,
                        nullptr, nullptr};
    int strides[4] = {-rowBytes, 0, 0, 0}; // the bottom row goes first in memory
    sws_scale(video->scaler, video->picture->data, video->picture->linesize, 0,
              video->picture->height, rows, strides);
    return true;
}

bool platformDecodeVideoFrame(VideoDecoder* video, int32_t frame, uint8_t* staging) {
    if (video == nullptr || video->codec == nullptr)
        return false;
    int64_t wanted = frame < 0 ? 0 : frame;
    if (video->lastFrame >= 0 && wanted > video->lastFrame)
        wanted = video->lastFrame;
    if (!pictureShows(video, wanted)) {
        if (needsSeek(video, wanted))
            seekAndDecode(video, wanted);
        else
            decodeUpTo(video, wanted);
    }
    if (video->pictureFrame < 0)
        return false;
    return scalePicture(video, staging);
}
