#include "platform/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstring>

#include "core/printable_text.h"
#include "platform/replace_file.h"

namespace spaceduel {

namespace {

// libpng reports its errors by longjmp; the message is kept here for the
// caller instead of going to standard error.
void KeepPngError(png_structp png, png_const_charp message) {
    auto* kept = static_cast<std::string*>(png_get_error_ptr(png));
    *kept = message;
    png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

// No C++ object with a destructor may live between the setjmp and a
// longjmp, so the libpng calls are kept in a function of their own.
bool Encode(std::FILE* file, int width, int height, int colourType, size_t rowBytes, const uint8_t* pixels,
            std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, KeepPngError, IgnorePngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, pixels + static_cast<size_t>(y) * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

namespace {

// Empty when the bytes make a width x height picture, else why not.
std::string SizeFault(int width, int height, PngPixels format, std::span<const uint8_t> pixels) {
    const size_t channels = format == PngPixels::Rgba ? 4 : 3;
    if (width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * channels)
        return "";
    return "a " + std::to_string(width) + " x " + std::to_string(height) + " picture cannot be made of " +
           std::to_string(pixels.size()) + " bytes";
}

}  // namespace

std::string EncodePng(std::FILE* file, int width, int height, PngPixels format, std::span<const uint8_t> pixels) {
    if (std::string fault = SizeFault(width, height, format, pixels); !fault.empty()) return fault;
    const bool alpha = format == PngPixels::Rgba;
    std::string error;
    errno = 0;
    if (Encode(file, width, height, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               static_cast<size_t>(width) * (alpha ? 4 : 3), pixels.data(), error))
        return "";
    // The system's reason says more than libpng's "Write Error".
    if (std::ferror(file) && errno != 0) return std::strerror(errno);
    return error.empty() ? "the PNG encoder could not start" : error;
}

std::string WritePng(const std::string& path, int width, int height, PngPixels format,
                     std::span<const uint8_t> pixels) {
    if (std::string fault = SizeFault(width, height, format, pixels); !fault.empty())
        return "cannot write '" + PrintableText(path) + "': " + fault;
    return ReplaceFile(path, [&](std::FILE* file) { return EncodePng(file, width, height, format, pixels); });
}

}  // namespace spaceduel
