#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelk {

constexpr std::size_t kBmpHeaderBytes = 54;

// RGBA texels to the blue, green, red, 255 pixels of screenshots and export frames.
std::vector<std::uint8_t> bgraFromRgba(std::span<const std::uint8_t> rgba);

// A 32-bit top-down BMP (negative height) of width x height BGRA pixels, rows from the top.
std::string encodeScreenshotBmp(int width, int height, std::span<const std::uint8_t> bgra);

}  // namespace pelk
