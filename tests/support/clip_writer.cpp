// Test clips, frame by frame through the platform's video file writer.
#include "tests/support/clip_writer.h"

bool writeTestClip(const std::string& path, const VideoFileFormat& format, int frameCount,
                   PixelOrder order, const ClipPicture& pictureOf) {
    VideoWriter* writer = platformCreateVideoFile(path.c_str(), format);
    bool ok = writer != nullptr;
    // The loop stops at the first failed frame. An empty picture makes the writer skip that frame
    // instead of adding pixels.
    for (int n = 0; ok && n < frameCount; ++n) {
        std::vector<uint8_t> pixels = pictureOf(n);
        ok = pixels.empty() ? platformSkipVideoFrame(writer)
                            : platformAddVideoFrame(writer, pixels.data(), order);
    }
    // The file is finished only if every frame succeeded, but the writer is closed on every path.
    ok = ok && platformFinishVideoFile(writer);
    platformCloseVideoFile(writer);
    return ok;
}
