// Fuzz target: the video decoder on a clip in memory: open, prepare, and a
// run of frame requests in and out of order, as the show and its seeks make.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/video_decoder.h"

constexpr int stagingSide = 64;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VideoDecoder* video = platformOpenVideoImage(data, size, "fuzz.avi");
    if (video == nullptr)
        return 0;
    if (platformPrepareVideoFrames(video, stagingSide, stagingSide)) {
        static std::vector<uint8_t> staging(static_cast<size_t>(stagingSide) * stagingSide * 3);
        for (int32_t frame : {0, 1, 2, 5, 3, 12, 11, 40, 0, -1, 1000})
            platformDecodeVideoFrame(video, frame, staging.data());
    }
    platformCloseVideo(video);
    return 0;
}
