#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelk {

// The formats the program reads; content of any other format is refused, whatever its name.
enum class ImageFormat { png, jpeg, bmp, tiff, gif };

struct ImageInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ImageFormat format = ImageFormat::png;
};

// The stored pixel size and the format of an encoded image, read from its header without
// decoding the pixels (EXIF orientation is not applied). Throws std::runtime_error("The image
// format is not supported.") for anything but PNG, JPEG, BMP, TIFF and GIF.
ImageInfo readImageInfo(std::span<const std::uint8_t> encoded);

// The memory that decodeImageScaled takes for this image at width x height: the decoder reads a
// JPEG reduced by 2, 4 or 8 when the result stays at least that large, and every other format
// whole before it scales it.
std::uint64_t scaledDecodeBytes(const ImageInfo& image, std::uint32_t width, std::uint32_t height);

// Decodes with the decoder of the image's format and scales in the same step to width x height:
// RGBA8, rows top to bottom, straight alpha, no colour management, EXIF orientation ignored.
// Throws std::runtime_error("The image is incomplete or damaged.") when its data ends early.
std::vector<std::uint8_t> decodeImageScaled(std::span<const std::uint8_t> encoded,
                                            const ImageInfo& image, std::uint32_t width,
                                            std::uint32_t height);

// PNG bytes of straight-alpha RGBA8 pixels, rows top to bottom.
std::vector<std::uint8_t> encodePng(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                    std::uint32_t height);

}  // namespace pelk
