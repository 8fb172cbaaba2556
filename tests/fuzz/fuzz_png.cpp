// Fuzz target: the PNG decoding behind pngBind, on any bytes, without GL.
#include <cstddef>
#include <cstdint>

#include "platform/png_bind.h"

// GL_MAX_TEXTURE_SIZE on Mesa's llvmpipe.
constexpr uint32_t maxSide = 16384;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PngPixels picture{};
    if (pngDecode(data, size, maxSide, &picture)) {
        // Every byte of the rows must have been written: reading them all lets
        // the sanitizers see the whole buffer.
        size_t bytes =
            static_cast<size_t>(picture.width) * picture.height * (picture.alpha ? 4 : 3);
        unsigned sum = 0;
        for (size_t i = 0; i < bytes; ++i)
            sum += picture.pixels[i];
        if (picture.width == 0 || picture.height == 0 || picture.width > maxSide ||
            picture.height > maxSide)
            __builtin_trap();
        (void)sum;
        pngFreePixels(&picture);
    }
    return 0;
}
