// Encoders writing into one container file through libavcodec and
// libavformat: the core under the video file writer and the recordings.
// Everything is bit-exact, so the same frames give the same bytes.
//
// A file is started with its container, given its streams, created on disk
// with its header, fed frames, and completed with its index. Each step gives
// false once something failed; the first failure is kept as the file's
// problem, "cannot write NAME: WHAT[: REASON]", for the caller to print.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>

#include "platform/video_writer.h"

struct MediaFile {
    std::string name; // the file named in problems: the one asked for
    AVFormatContext* container = nullptr;
    AVPacket* packet = nullptr;
    std::string problem;
    bool created = false; // opened on disk
};

// One encoder and the stream it feeds.
struct MediaStream {
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr; // to be filled: the encoder's format and size
};

// How a video stream is encoded. Motion JPEG is full-range 4:2:2 with every
// frame a keyframe; the others are limited-range 4:2:0.
struct VideoEncoding {
    VideoCodec codec;
    int width, height;
    int rateNumerator, rateDenominator; // frames per second, as a fraction
    int keyframeInterval;               // frames; not used by Motion JPEG
    int bFrames;
    bool closedGroups;
    // Keyframes only at the interval and always bFrames B-frames in a row,
    // rather than where the encoder finds them worth it (Xvid decides for
    // itself all the same).
    bool fixedGroups;
    int threads;           // the encoder's output depends on it, so it is fixed
    bool taggedForPlayers; // BT.709 colour and square pixels stated in the stream
};

// How a codec's pictures are stored: 4:2:2 for Motion JPEG, else 4:2:0.
AVPixelFormat videoPixelFormat(VideoCodec codec);

// Keeps the first problem and gives false; error, when below 0, is
// libav's reason.
bool mediaFault(MediaFile& file, const std::string& what, int error = 0);

// The file will be at diskPath (which the muxer may open again to finish
// it); containerName is libavformat's short name ("avi", "mp4", "matroska").
bool startMediaFile(MediaFile& file, const char* containerName, const std::string& diskPath);

// A stream encoded by codec, whose encoder the caller then sets up.
bool addMediaStream(MediaFile& file, MediaStream& stream, const AVCodec* codec);
// Opens the encoder (options may be null) and gives the stream its
// parameters and the frame its buffers; what names the encoder in problems.
bool openMediaStream(MediaFile& file, MediaStream& stream, AVDictionary** options,
                     const char* what);
// addMediaStream and openMediaStream for a video stream.
bool addVideoStream(MediaFile& file, MediaStream& stream, const VideoEncoding& encoding);

// Creates the file and writes its header (muxerOptions may be null).
bool createMediaFile(MediaFile& file, AVDictionary** muxerOptions);

// Encodes frame (its pts set by the caller), or, for null, what the encoder
// still holds, and writes every packet the encoder gives.
bool encodeMediaFrame(MediaFile& file, MediaStream& stream, AVFrame* frame);

// Writes the index and closes the file.
bool completeMediaFile(MediaFile& file);

void freeMediaStream(MediaStream& stream);
void freeMediaFile(MediaFile& file);
