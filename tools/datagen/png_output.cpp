// PNG output through the platform's PNG writer. The pictures are painted in
// sRGB and their files say so.
#include "png_output.h"

#include "platform/png_writer.h"

bool writePng(const std::string& path, const Raster& raster, int channels) {
    std::vector<uint8_t> bytes = rasterBytes(raster, channels);
    PngPicture picture{raster.width, raster.height, channels, bytes.data(), PngColourTag::sRGB};
    return platformWritePng(path.c_str(), picture);
}
