// Test clips written through FFmpeg's libraries: one frame (or the flush, for
// nullptr) through the encoder into the file.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// False when the encoder refuses the frame; every packet it gives is written.
bool encodeClipFrame(AVFormatContext* format, AVCodecContext* codec, AVStream* stream,
                     const AVFrame* frame);
