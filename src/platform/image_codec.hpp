#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelk {

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The stored pixel size of an encoded PNG, JPEG, BMP or TIFF image, read from its header without
// decoding the pixels (EXIF orientation is not applied). Throws std::runtime_error when the
// bytes are no image the decoder knows.
ImageSize readImageSize(std::span<const std::uint8_t> encoded);

// Decodes and scales in one step to width x height: RGBA8, rows top to bottom, straight alpha,
// no colour management, EXIF orientation ignored.
std::vector<std::uint8_t> decodeImageScaled(std::span<const std::uint8_t> encoded,
                                            std::uint32_t width, std::uint32_t height);

// PNG bytes of straight-alpha RGBA8 pixels, rows top to bottom.
std::vector<std::uint8_t> encodePng(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                    std::uint32_t height);

}  // namespace pelk
