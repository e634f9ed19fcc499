#pragma once
#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelk::testing {

struct Rgb {
  float r, g, b;
};

inline Rgb unpack(std::uint32_t c) {
  return {float(c & 0xFF), float(c >> 8 & 0xFF), float(c >> 16 & 0xFF)};
}

inline Rgb mix(Rgb a, Rgb b, float f) {
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

inline float distance(Rgb a, Rgb b) { return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b); }

// A frame's RGBA pixels (top row first), read at screen points.
struct Frame {
  std::vector<std::uint8_t> rgba;
  int width;
  Rgb at(glm::vec2 screen) const {
    const std::size_t i = (std::size_t(screen.y) * std::size_t(width) + std::size_t(screen.x)) * 4;
    return {float(rgba[i]), float(rgba[i + 1]), float(rgba[i + 2])};
  }
  // The pixel nearest to the colour within `radius` px: thin lines cover a pixel only partly.
  float nearest(glm::vec2 screen, Rgb colour, int radius = 2) const {
    float best = 1e9f;
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx)
        best = std::min(best, distance(at(screen + glm::vec2(dx, dy)), colour));
    return best;
  }
};

constexpr Rgb kCanvasRgb{19, 25, 34};
constexpr Rgb kWallRgb{218, 227, 237};
constexpr Rgb kWindowRgb{107, 206, 245};
constexpr Rgb kDoorRgb{215, 170, 111};
constexpr Rgb kFurnitureRgb{68, 80, 96};

}  // namespace pelk::testing
