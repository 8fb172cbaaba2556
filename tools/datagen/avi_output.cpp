// Writes the clip: Motion JPEG in an AVI file, clipWidth x clipHeight at one
// frame per clipFrameMs, through the platform's video file writer.
// The show hands the decoded bytes to OpenGL in blue-green-red order, which
// swaps red and blue on the screen. The painted RGB rows are handed to the
// writer as if blue came first, so the file holds red and blue exchanged and
// the screen shows the colours they were painted in.
#include <memory>
#include <vector>

#include "media/data_files.h"
#include "platform/video_writer.h"
#include "show_timing.h"
#include "video.h"
#include "video_frames.h"

namespace {

struct VideoFileCloser {
    void operator()(VideoWriter* video) const { platformCloseVideoFile(video); }
};
using VideoFile = std::unique_ptr<VideoWriter, VideoFileCloser>;

struct ClipPainterCloser {
    void operator()(ClipPainter* painter) const { closeClipPainter(painter); }
};
using Painter = std::unique_ptr<ClipPainter, ClipPainterCloser>;

const VideoFileFormat clipFormat{
    VideoContainer::avi, VideoCodec::motionJpeg, clipWidth, clipHeight, 1000, clipFrameMs};

} // namespace

bool writeDemoClip(const std::string& path) {
    VideoFile clip(platformCreateVideoFile(path.c_str(), clipFormat));
    if (clip == nullptr)
        return false;
    Painter painter(openClipPainter());
    std::vector<uint8_t> rgb;
    for (int n = 0; n < clipFrameCount; n++) {
        paintClipFrame(painter.get(), n, rgb);
        if (!platformAddVideoFrame(clip.get(), rgb.data(), PixelOrder::bgr))
            return false;
    }
    return platformFinishVideoFile(clip.get());
}
