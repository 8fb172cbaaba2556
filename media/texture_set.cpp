// The texture set: every picture the effects draw with, loaded once at
// start-up through pngBind into its slot, the font last. A picture that
// cannot be loaded leaves 0 in its slot, silently, and the loads after it go
// on; whatever draws with it then draws untextured.
#include "media/texture_set.h"

#include "media/data_files.h"
#include "platform/png_bind.h"

static TextureSet loaded;

const TextureSet& textureSet() {
    return loaded;
}

GLuint loadTexture(const char* path) {
    PngInfo info;
    return pngBind(path, PNG_NOMIPMAPS, PNG_ALPHA, &info, GL_REPEAT, GL_NEAREST, GL_NEAREST);
}

void loadTextureSet() {
    for (const TextureFile& file : textureFiles)
        loaded.slots[file.slot] = loadTexture(file.path);
    loaded.font = loadTexture(fontFile);
}
