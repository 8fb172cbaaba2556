// The PNG pictures the effects draw with, loaded once into OpenGL textures and
// addressed by slot (media/data_files.h names them); texture name 0 means no
// picture.
#pragma once

#include <GL/gl.h>

constexpr int textureSlotCount = 32;

// Written here alone, at start-up.
struct TextureSet {
    GLuint slots[textureSlotCount];
    GLuint font;
};

const TextureSet& textureSet();

void loadTextureSet();
GLuint loadTexture(const char* path);
