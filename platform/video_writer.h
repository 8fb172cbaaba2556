// Writing video files: pictures of 8-bit colour rows, handed over one after
// another, encoded at a fixed frame rate and stored in a container file.
// Nothing depends on the clock or the libraries' versions, so the same
// pictures always give the same bytes.
#pragma once

#include <cstdint>

struct VideoWriter;

enum class VideoContainer { avi };

// motionJpeg: full-range 4:2:2 at a fixed quantiser of 3, every frame a key
// frame; the frame width must be even.
enum class VideoCodec { motionJpeg };

enum class PixelOrder { rgb, bgr };

struct VideoFileFormat {
    VideoContainer container;
    VideoCodec codec;
    int width, height;
    int rateNumerator, rateDenominator; // frames per second, as a fraction
};

// Creates the file and writes its header. Null, after a line on standard
// error naming the file and the problem, when the format cannot be written
// here or the file cannot be created.
VideoWriter* platformCreateVideoFile(const char* path, const VideoFileFormat& format);

// Encodes the next frame from rows of width x 3 bytes in the given order,
// packed, top row first. False, after a line on standard error, when the
// encoder or the file fails; every later call then fails without a line.
bool platformAddVideoFrame(VideoWriter* video, const uint8_t* pixels, PixelOrder order);

// Writes what the encoder still holds and the container's index. False, after
// a line on standard error, when that fails or an earlier call failed.
bool platformFinishVideoFile(VideoWriter* video);

// Frees the writer. A file that was not finished is removed, so that no cut
// file passes for a whole one.
void platformCloseVideoFile(VideoWriter* video);
