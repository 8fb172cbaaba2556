// Reading a video file on FFmpeg: the first video stream of a file, its
// frame size, and any frame, decoded and stretched, put into the caller's
// staging picture: bottom row first, three bytes per pixel in the order blue,
// green, red, rows packed.
//
// Frames are numbered from 0 in display order, whatever the codec: frame n
// is the n-th picture shown, and a frame the file stores as empty (a dropped
// frame) shows the picture before it, unless the clip packs B-frames (as
// Xvid and DivX did), where an empty chunk is a B-frame stored later. Asking for the next frame
// decodes forward; asking for the same frame again decodes nothing; a backward or far jump seeks to
// the keyframe before the frame and decodes forward from there; past the end of the clip its last
// frame stays. Once the frames are prepared, asking allocates nothing of its own.
#pragma once

#include <cstddef>
#include <cstdint>

struct VideoDecoder;

// Null, after a line on standard error naming the file and the problem, when
// the file cannot be opened or holds no video stream.
VideoDecoder* platformOpenVideo(const char* path);
// The same from a file already in memory; name stands for it in messages.
// Both must outlive the decoder.
VideoDecoder* platformOpenVideoImage(const uint8_t* data, size_t size, const char* name);
void platformCloseVideo(VideoDecoder* video);

int platformVideoFrameWidth(const VideoDecoder* video);
int platformVideoFrameHeight(const VideoDecoder* video);
// The number of frames the file's header gives, or 0 when it gives none.
int64_t platformVideoFrameCount(const VideoDecoder* video);

// Readies the decoder and a scaler to width x height; false, after a line on
// standard error, when the stream's codec has no decoder here.
bool platformPrepareVideoFrames(VideoDecoder* video, int width, int height);

// Writes frame `frame` (negative numbers mean frame 0; numbers past the end
// the last frame) into staging, width x height x 3 bytes as given above.
// False, with staging untouched, when the frames are not prepared or the clip
// gives no picture at all.
bool platformDecodeVideoFrame(VideoDecoder* video, int32_t frame, uint8_t* staging);

// What the decoder has done so far, for tests and benchmarks.
struct VideoDecoderCounts {
    uint64_t framesDecoded;
    uint64_t seeks;
};
VideoDecoderCounts platformVideoDecoderCounts(const VideoDecoder* video);
