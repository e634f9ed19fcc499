#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelk {

constexpr std::size_t kBmpHeaderBytes = 54;

// RGBA texels to the blue, green, red, 255 pixels of screenshots and export frames.
std::vector<std::uint8_t> bgraFromRgba(std::span<const std::uint8_t> rgba);

// A rectangle of pixels, in pixels from the top left.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The part of a width x height image of 4-byte pixels inside `part`, and the rectangle it
// covers (empty when they do not overlap).
std::vector<std::uint8_t> cropPixels(std::span<const std::uint8_t> pixels, int width, int height,
                                     PixelRect& part);

// A 32-bit top-down BMP (negative height) of width x height BGRA pixels, rows from the top.
std::string encodeScreenshotBmp(int width, int height, std::span<const std::uint8_t> bgra);

}  // namespace pelk
