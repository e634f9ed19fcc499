/*
 * Prepares rendered frames for the video encoder: pixels are converted with fixed float weights,
 * sample times with integers alone. The conversion walks the image in 2 x 2 blocks and writes four
 * luma bytes and one U, V pair for each, so it relies on the even sizes checked at its start to
 * stay inside both buffers. Nothing is kept between calls.
 */
#include "export/video_frames.hpp"

#include <stdexcept>

namespace pelk {
namespace {

// BT.709 weights scaled to 219/255 (luma) and 224/255 (chroma).
constexpr float kLumaR = 0.182586f;
constexpr float kLumaG = 0.614231f;
constexpr float kLumaB = 0.062007f;
// In each chroma row the weights cancel out, 0.100644 + 0.338572 = 0.439216, so any grey lands on
// 128. A changed weight must keep that balance.
constexpr float kUr = 0.100644f;
constexpr float kUg = 0.338572f;
constexpr float kUb = 0.439216f;
constexpr float kVr = 0.439216f;
constexpr float kVg = 0.398942f;
constexpr float kVb = 0.040274f;

// Halves away from zero, then clamped to a byte. The integer part of a float below 2^23 is
// exact, and so is its difference to the value, so the comparison decides the half exactly.
std::uint8_t toByte(float v) {
  // Written as a negation so that NaN also becomes 0 and never reaches the integer cast.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  int r = int(v);
  if (v - float(r) >= 0.5f) ++r;
  return std::uint8_t(r > 255 ? 255 : r);
}

// p[0] is blue and p[2] red. White gives 16 + 0.858824 x 255, which rounds to 235.
float luma(const std::uint8_t* p) {
  return ((kLumaR * float(p[2]) + 16.0f) + kLumaG * float(p[1])) + kLumaB * float(p[0]);
}
float chromaU(const std::uint8_t* p) {
  return ((128.0f - kUr * float(p[2])) - kUg * float(p[1])) + kUb * float(p[0]);
}
float chromaV(const std::uint8_t* p) {
  return ((kVr * float(p[2]) + 128.0f) - kVg * float(p[1])) - kVb * float(p[0]);
}

}  // namespace

std::vector<std::uint8_t> convertBgraToNv12(std::span<const std::uint8_t> frame, int32_t width,
                                            int32_t height) {
  if (width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0 ||
      std::uint64_t(frame.size()) != std::uint64_t(width) * std::uint64_t(height) * 4u) {
    throw std::runtime_error("Invalid video frame.");
  }
  const std::size_t w = std::size_t(width);
  const std::size_t h = std::size_t(height);
  std::vector<std::uint8_t> nv12(w * h * 3 / 2, 0);
  std::uint8_t* chroma = nv12.data() + w * h;
  for (std::size_t y = 0; y < h; y += 2) {
    const std::uint8_t* top = frame.data() + y * w * 4;
    const std::uint8_t* bottom = top + w * 4;
    std::uint8_t* lumaTop = nv12.data() + y * w;
    std::uint8_t* lumaBottom = lumaTop + w;
    // A chroma row is as long as a luma row, w / 2 pairs of two bytes, but serves two image rows.
    std::uint8_t* pairs = chroma + (y / 2) * w;
    for (std::size_t x = 0; x < w; x += 2) {
      const std::uint8_t* block[4] = {top + x * 4, top + x * 4 + 4, bottom + x * 4,
                                      bottom + x * 4 + 4};
      lumaTop[x] = toByte(luma(block[0]));
      lumaTop[x + 1] = toByte(luma(block[1]));
      lumaBottom[x] = toByte(luma(block[2]));
      lumaBottom[x + 1] = toByte(luma(block[3]));
      float u = 0.0f;
      float v = 0.0f;
      for (const std::uint8_t* p : block) {
        u += chromaU(p);
        v += chromaV(p);
      }
      // The average is taken before rounding, so the four pixels share a single rounding.
      pairs[x] = toByte(u * 0.25f);
      pairs[x + 1] = toByte(v * 0.25f);
    }
  }
  return nv12;
}

VideoSampleTime videoSampleTime(std::int64_t index, std::int32_t framesPerSecond) {
  const std::int64_t fps = framesPerSecond;
  // Multiplied before dividing to keep the precision: at 30 fps the starts are 0, 333333, 666666
  // and 1000000, with durations 333333, 333333 and 333334.
  const std::int64_t start = index * kVideoTicksPerSecond / fps;
  const std::int64_t end = (index + 1) * kVideoTicksPerSecond / fps;
  return {start, end - start};
}

}  // namespace pelk
