#pragma once
// Pictures as PNG files: the screenshot key's and the replay tool's. The
// picture comes as RGB or RGBA bytes; ShownRgb makes them of a game frame.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace spaceduel {

enum class PngPixels { Rgb, Rgba };  // 3 or 4 bytes a pixel, rows top to bottom, no padding

// Writes the width x height picture in `pixels` (8 bits a channel) as the
// PNG file `path`, whole or not at all (see ReplaceFile): a failure leaves
// whatever was at `path` before. Empty on success, else one reason naming
// the path. A picture whose size does not match its bytes is refused.
std::string WritePng(const std::string& path, int width, int height, PngPixels format, std::span<const uint8_t> pixels);

// The same picture into a file already open, at its position, for a caller
// that makes its files whole itself. Empty on success, else why not; for a
// failed write, errno holds the system's reason.
std::string EncodePng(std::FILE* file, int width, int height, PngPixels format, std::span<const uint8_t> pixels);

}  // namespace spaceduel
