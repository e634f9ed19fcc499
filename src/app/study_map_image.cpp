/*
 * Turns a study's square grid of values and flags into packed pixels, and works out the size to
 * draw them at. studyMapPixels decides cell by cell whether the value can be used, then takes its
 * colour from cellColour, or from unavailable when it cannot.
 */
#include "app/study_map_image.hpp"

#include <algorithm>
#include <cmath>

#include "interface/skin.hpp"

namespace pelk {
namespace {

constexpr float kLevelLowDbm = -95.0f;
constexpr float kLevelHighDbm = -30.0f;
constexpr float kFullDifferenceDb = 15.0f;
constexpr float kFullSpreadDb = 20.0f;
constexpr float kMinImageSidePx = 80.0f;

struct Colour {
  float r, g, b;
};
constexpr Colour kDarkBase{0.12f, 0.16f, 0.22f};
constexpr Colour kGain{0.25f, 0.90f, 0.72f};
constexpr Colour kLoss{0.95f, 0.35f, 0.35f};
constexpr Colour kSpread{0.95f, 0.65f, 0.20f};

std::uint32_t packed(int r, int g, int b) {
  // Red 24, green 34 and blue 45 give 0xFF2D2218. The arguments must lie in 0 to 255, or their
  // bits spill into the next channel.
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | 0xFF000000u;
}

// The same float-to-byte rule as the coverage ramp.
int channel(float fraction) { return int(std::trunc(std::clamp(fraction, 0.0f, 1.0f) * 255.0f)); }

std::uint32_t fromDarkBase(Colour base, float v) {
  return packed(channel(kDarkBase.r + v * (base.r - kDarkBase.r)),
                channel(kDarkBase.g + v * (base.g - kDarkBase.g)),
                channel(kDarkBase.b + v * (base.b - kDarkBase.b)));
}

std::uint32_t unavailable(int32_t mode, int32_t column, int32_t row) {
  if (mode == StudyMapMode::fraction) return packed(24, 34, 45);
  // Cells with equal column plus row share a shade, so the hatch runs diagonally, two bright cells
  // in eight.
  return (column + row) % 8 < 2 ? packed(220, 160, 70) : packed(65, 48, 34);
}

std::uint32_t cellColour(int32_t mode, float t) {
  switch (mode) {
    case StudyMapMode::difference:
      // The sign picks the hue and the size its strength: -7.5 dB lies halfway from the dark base
      // to kLoss.
      return fromDarkBase(t >= 0.0f ? kGain : kLoss,
                          std::clamp(std::fabs(t) / kFullDifferenceDb, 0.0f, 1.0f));
    case StudyMapMode::spread:
      return fromDarkBase(kSpread, std::clamp(t / kFullSpreadDb, 0.0f, 1.0f));
    case StudyMapMode::fraction: {
      const float u = std::clamp(t, 0.0f, 1.0f);
      return packed(channel(0.90f - 0.65f * u), channel(0.30f + 0.50f * u),
                    channel(0.30f + 0.25f * u));
    }
    default:
      return colorRamp(t, 255, kLevelLowDbm, kLevelHighDbm);
  }
}

}  // namespace

std::vector<std::uint32_t> studyMapPixels(const std::vector<float>& values,
                                          const std::vector<std::uint8_t>& flags, int32_t side,
                                          int32_t mode) {
  const int32_t n = std::max(side, 0);
  std::vector<std::uint32_t> pixels(std::size_t(n) * std::size_t(n));
  for (int32_t row = 0; row < n; ++row) {
    for (int32_t column = 0; column < n; ++column) {
      const std::size_t i = std::size_t(row) * std::size_t(n) + std::size_t(column);
      // The size tests come before the indexing, so arrays shorter than the grid give marked cells
      // instead of reads past their end.
      const bool usable = i < values.size() && i < flags.size() && flags[i] &&
                          std::isfinite(values[i]);
      pixels[i] = usable ? cellColour(mode, values[i]) : unavailable(mode, column, row);
    }
  }
  return pixels;
}

glm::vec2 studyMapImageSize(glm::vec2 requested, PlanPoint low, PlanPoint high) {
  const float aspect = (high.x - low.x) / (high.y - low.y);
  const float width = std::max(requested.x, kMinImageSidePx);
  // A request of 400 by 150 for a 2 to 1 rectangle keeps the height 150, as 200 would not fit, and
  // the width then shrinks to 300.
  const float height = std::max(std::min(requested.y, width / aspect), kMinImageSidePx);
  return {std::min(width, aspect * height), height};
}

}  // namespace pelk
