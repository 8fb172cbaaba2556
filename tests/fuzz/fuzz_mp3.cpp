// Fuzz target: the music stream opened from a memory image, which decodes the
// whole track at once.
#include <cstddef>
#include <cstdint>

#include "platform/music_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platformCloseMusicStream(platformOpenMusicStream(data, size));
    return 0;
}
