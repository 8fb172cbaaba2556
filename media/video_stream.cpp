// The video stream: the clip's first video stream, opened at start-up, and
// the 512 x 512 texture each requested frame is stretched into. The staging
// picture keeps the layout the texture is fed: bottom row first,
// blue-green-red bytes, handed to GL as GL_RGB, so the texture's red holds
// the picture's blue and its blue the picture's red.
//
// A clip that cannot be opened, or whose frames cannot be decoded, is
// reported once in a warning box; the show then goes on with the texture as
// it is and never asks the missing stream for anything.
#include "media/video_stream.h"

#include <cstring>

#include "media/data_files.h"
#include "platform/video_decoder.h"
#include "platform/window.h"

constexpr size_t stagingBytes = static_cast<size_t>(videoTextureSize) * videoTextureSize * 3;

// The staging picture every frame lands in; fixed for the whole run.
static uint8_t stagingPicture[stagingBytes];

static struct {
    VideoDecoder* decoder;
    bool framesReady;
    GLuint texture;
    // The clip frame the texture holds, once one was uploaded: the clip moves
    // on every 60 ms, so at 60 frames a second most frames ask for it again.
    bool holdsFrame;
    int32_t heldFrame;
} video;

GLuint videoTexture() {
    return video.texture;
}

static void closeVideoStream() {
    platformCloseVideo(video.decoder);
    video.decoder = nullptr;
    video.framesReady = false;
    video.holdsFrame = false;
}

void openVideoStream(const char* path) {
    closeVideoStream();
    std::memset(stagingPicture, 0, stagingBytes);
    video.decoder = platformOpenVideo(path);
    if (video.decoder == nullptr) {
        platformWarningBox("Failed To Open The AVI Stream");
        return;
    }
    video.framesReady =
        platformPrepareVideoFrames(video.decoder, videoTextureSize, videoTextureSize);
    if (!video.framesReady)
        platformWarningBox("Failed To Open The AVI Frame");
}

void initVideo() {
    openVideoStream(clipFile);
    glGenTextures(1, &video.texture);
    glBindTexture(GL_TEXTURE_2D, video.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, videoTextureSize, videoTextureSize, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, stagingPicture);
}

void uploadVideoFrame(int32_t frame) {
    glBindTexture(GL_TEXTURE_2D, video.texture);
    if (video.holdsFrame && frame == video.heldFrame)
        return;
    if (!video.framesReady || !platformDecodeVideoFrame(video.decoder, frame, stagingPicture))
        return;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, videoTextureSize, videoTextureSize, GL_RGB,
                    GL_UNSIGNED_BYTE, stagingPicture);
    video.holdsFrame = true;
    video.heldFrame = frame;
}
