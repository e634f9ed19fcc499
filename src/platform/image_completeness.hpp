#pragma once
#include <cstdint>
#include <span>

#include "platform/image_codec.hpp"

namespace pelk {

// Whether an encoded image's data runs to its end: a PNG through its last chunk with at least
// the compressed data its size needs, a JPEG to its end-of-image marker, a BMP through its last
// row, a GIF to its trailer. The decoder would show a file cut short as a partial picture. TIFF
// files are checked by their decoder itself.
bool encodedImageComplete(ImageFormat format, std::span<const std::uint8_t> bytes);

}  // namespace pelk
