// Writing video files: pictures of 8-bit colour rows, handed over one after
// another, encoded at a fixed frame rate and stored in a container file.
// Nothing depends on the clock or the machine, so the same pictures always
// give the same bytes; for Motion JPEG, whose colour conversion is our own,
// whatever the libraries' versions too.
#pragma once

#include <cstdint>

struct VideoWriter;

enum class VideoContainer { avi };

// motionJpeg: full-range 4:2:2, every frame a keyframe. mpeg4 (FFmpeg's
// MPEG-4 Part 2), xvid (the same through libxvid, which stores B-frames
// packed, as Xvid and DivX did in AVI files: a B-frame in one chunk with the
// picture after it, and an empty or placeholder chunk in its own place;
// libxvid cannot be drained, so B-frames it still holds when the file is
// finished never reach it) and h264 (x264): limited-range BT.601 4:2:0 in
// groups of pictures. All but h264 at a fixed quantiser of 3. The frame
// width must be even, and for 4:2:0 the height too.
enum class VideoCodec { motionJpeg, mpeg4, xvid, h264 };

enum class PixelOrder { rgb, bgr };

struct VideoFileFormat {
    VideoContainer container;
    VideoCodec codec;
    int width, height;
    int rateNumerator, rateDenominator; // frames per second, as a fraction
    // The groups of pictures, for all but motionJpeg: a keyframe every
    // keyframeInterval frames, bFrames B-frames in a row (Xvid chooses for
    // itself how many, up to bFrames) and, when closedGroups, no picture
    // refers to one across a keyframe.
    int keyframeInterval = 1;
    int bFrames = 0;
    bool closedGroups = false;
};

// Creates the file and writes its header. Null, after a line on standard
// error naming the file and the problem, when the format cannot be written
// here or the file cannot be created.
VideoWriter* platformCreateVideoFile(const char* path, const VideoFileFormat& format);

// Encodes the next frame from rows of width x 3 bytes in the given order,
// packed, top row first. False, after a line on standard error, when the
// encoder or the file fails; every later call then fails without a line.
bool platformAddVideoFrame(VideoWriter* video, const uint8_t* pixels, PixelOrder order);

// Leaves the next frame out, as a recorder that drops one: an AVI file stores
// an empty chunk in its place (none when no frame came before it), which a
// player shows as the frame before. False when an earlier call failed.
bool platformSkipVideoFrame(VideoWriter* video);

// Writes what the encoder still holds and the container's index. False, after
// a line on standard error, when that fails or an earlier call failed.
bool platformFinishVideoFile(VideoWriter* video);

// Frees the writer. A file that was not finished is removed, so that no cut
// file passes for a whole one.
void platformCloseVideoFile(VideoWriter* video);
