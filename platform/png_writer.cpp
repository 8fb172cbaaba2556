// PNG files through libpng's row interface, with the default filters and
// compression. libpng leaves by longjmp on an error, so the frame that calls
// setjmp holds nothing that needs a destructor.
#include "platform/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct PngEncoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string problem; // libpng's message, when it met an error
    ~PngEncoder() { png_destroy_write_struct(&png, &info); }
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool reportProblem(const char* path, const std::string& problem) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", program_invocation_short_name, path,
                 problem.c_str());
    return false;
}

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    static_cast<PngEncoder*>(png_get_error_ptr(png))->problem = message;
    png_longjmp(png, 1);
}
// Warnings on writing concern chunks we never set.
void onPngWarning(png_structp, png_const_charp) {}

int colourType(int channels) {
    switch (channels) {
    case 1:
        return PNG_COLOR_TYPE_GRAY;
    case 3:
        return PNG_COLOR_TYPE_RGB;
    case 4:
        return PNG_COLOR_TYPE_RGB_ALPHA;
    default:
        return -1;
    }
}

const char* layoutProblem(const PngPicture& picture) {
    if (colourType(picture.channels) < 0)
        return "a PNG picture has 1, 3 or 4 channels";
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels == nullptr)
        return "the picture is empty";
    return nullptr;
}

bool encodeRows(PngEncoder& encoder, std::FILE* file, const PngPicture& picture) {
    png_structp png = encoder.png;
    png_infop info = encoder.info;
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, colourType(picture.channels),
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (picture.tag == PngColourTag::sRGB)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    size_t rowBytes = static_cast<size_t>(picture.width) * picture.channels;
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.pixels + rowBytes * y);
    png_write_end(png, info);
    return true;
}

// Writes the open file; false with the problem in encoder.problem.
bool encodeFile(PngEncoder& encoder, std::FILE* file, const PngPicture& picture) {
    encoder.png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoder, onPngError, onPngWarning);
    if (encoder.png != nullptr)
        encoder.info = png_create_info_struct(encoder.png);
    if (encoder.info == nullptr) {
        encoder.problem = "out of memory";
        return false;
    }
    return encodeRows(encoder, file, picture);
}

} // namespace

bool platformWritePng(const char* path, const PngPicture& picture) {
    if (const char* problem = layoutProblem(picture))
        return reportProblem(path, problem);
    File file(std::fopen(path, "wb"));
    if (file == nullptr)
        return reportProblem(path, std::strerror(errno));
    PngEncoder encoder;
    bool encoded = encodeFile(encoder, file.get(), picture);
    // A full disk may show only when the last bytes leave the buffer.
    bool closed = std::fclose(file.release()) == 0;
    if (encoded && closed)
        return true;
    std::string problem = encoded ? std::string(std::strerror(errno)) : encoder.problem;
    std::remove(path);
    return reportProblem(path, problem);
}
