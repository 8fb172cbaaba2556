// One frame of a test clip through the encoder into the file.
#include "tests/support/clip_packets.h"

bool encodeClipFrame(AVFormatContext* format, AVCodecContext* codec, AVStream* stream,
                     const AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    while (avcodec_receive_packet(codec, packet) == 0) {
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        av_interleaved_write_frame(format, packet);
    }
    av_packet_free(&packet);
    return true;
}
