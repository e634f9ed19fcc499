/*
 * Turns RGBA texels read from a texture into BGRA pixels, cuts out a rectangle and packs the
 * result as a BMP held in memory. The steps run in that order, and the crop rewrites its rectangle
 * so that the encoder gets the size that was really cut.
 */
#include "render/frame_pixels.hpp"

#include <algorithm>
#include <stdexcept>

namespace pelk {

namespace {

// Low byte first, as BMP requires: 0x1234 is stored as 34 12.
void put16(std::string& out, std::uint32_t value) {
  out.push_back(char(value & 0xFF));
  out.push_back(char((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> bgraFromRgba(std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> bgra(rgba.size());
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    bgra[i] = rgba[i + 2];
    bgra[i + 1] = rgba[i + 1];
    bgra[i + 2] = rgba[i];
    // The source alpha is dropped, so the image is opaque.
    bgra[i + 3] = 255;
  }
  return bgra;
}

std::vector<std::uint8_t> cropPixels(std::span<const std::uint8_t> pixels, int width, int height,
                                     PixelRect& part) {
  const int left = std::clamp(part.x, 0, width);
  const int top = std::clamp(part.y, 0, height);
  // Clamping from left keeps the width from going negative: x = -10 and width 30 in a 100-pixel
  // image give 0 to 20.
  const int right = std::clamp(part.x + part.width, left, width);
  const int bottom = std::clamp(part.y + part.height, top, height);
  part = {left, top, right - left, bottom - top};
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t(part.width) * std::size_t(part.height) * 4);
  for (int row = top; row < bottom; ++row) {
    const auto start = pixels.begin() + (std::ptrdiff_t(row) * width + left) * 4;
    out.insert(out.end(), start, start + std::ptrdiff_t(part.width) * 4);
  }
  return out;
}

std::string encodeScreenshotBmp(int width, int height, std::span<const std::uint8_t> bgra) {
  const std::size_t pixelBytes = std::size_t(width) * std::size_t(height) * 4;
  if (width <= 0 || height <= 0 || bgra.size() != pixelBytes) {
    throw std::invalid_argument("Screenshot pixels do not match the image size.");
  }
  std::string out;
  out.reserve(kBmpHeaderBytes + pixelBytes);
  out += "BM";
  put32(out, std::uint32_t(kBmpHeaderBytes + pixelBytes));
  put32(out, 0);  // two reserved fields
  put32(out, std::uint32_t(kBmpHeaderBytes));
  // Size of the info header, which with the 14 bytes before it makes 54.
  put32(out, 40);
  put32(out, std::uint32_t(width));
  // The sign survives as two's complement: 1080 becomes 0xFFFFFBC8.
  put32(out, std::uint32_t(-height));  // rows stored from the top
  put16(out, 1);
  put16(out, 32);
  for (int i = 0; i < 6; ++i) put32(out, 0);  // compression .. important colours
  out.append(reinterpret_cast<const char*>(bgra.data()), bgra.size());
  return out;
}

}  // namespace pelk
