// The video clip as a 512 x 512 texture: any frame decoded, stretched and
// uploaded on request (bottom row first, blue-green-red bytes sent as GL_RGB).
#pragma once

#include <GL/gl.h>

#include <cstdint>

constexpr int videoTextureSize = 512;

// The texture every frame goes into; 0 before initVideo.
GLuint videoTexture();

// Opens the clip and makes its texture from the (black) staging picture.
void initVideo();
void openVideoStream(const char* path);
// Puts frame `frame` of the clip into the texture and leaves it bound; with
// no frame to give, the texture stays as it was.
void uploadVideoFrame(int32_t frame);
