// Draws the application's window icons and writes them as icons/application-large.png (64 x 64)
// and icons/application-small.png (16 x 16): a router on a floor plan sending out its waves, in
// the colours of the interface's default skin. The small one leaves the walls out and thickens
// the strokes so that it still reads at 16 pixels. Usage: pelk_make_icons <icons folder>.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string_view>
#include <vector>

#include "platform/image_codec.hpp"
#include "platform/safe_file.hpp"

namespace fs = std::filesystem;

namespace pelk {
namespace {

struct Colour {
  float r, g, b, a;
};

// The default skin's window background, frame border, muted text and the first two accents.
constexpr Colour kBackground{0.075f, 0.09f, 0.115f, 1.0f};
constexpr Colour kBackgroundLight{0.14f, 0.17f, 0.21f, 1.0f};
constexpr Colour kBorder{0.34f, 0.40f, 0.47f, 1.0f};
constexpr Colour kWall{0.66f, 0.71f, 0.77f, 1.0f};
constexpr Colour kWave{0.39f, 0.67f, 0.98f, 1.0f};
constexpr Colour kRouter{0.91f, 0.69f, 0.39f, 1.0f};

struct Point {
  float x, y;
};

// Every shape in unit coordinates, y down.
struct Design {
  bool walls;
  float stroke;       // of walls and waves
  float routerRadius;
  std::vector<float> waveRadii;
};

constexpr Point kRouterAt{0.33f, 0.67f};
constexpr float kInset = 0.03f;
constexpr float kCorner = 0.2f;
constexpr float kBorderWidth = 0.035f;

float segmentDistance(Point p, Point a, Point b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f,
                             1.0f);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Signed distance to the rounded square of the background (negative inside).
float backgroundDistance(Point p) {
  const float half = 0.5f - kInset - kCorner;
  const float qx = std::max(std::fabs(p.x - 0.5f) - half, 0.0f);
  const float qy = std::max(std::fabs(p.y - 0.5f) - half, 0.0f);
  return std::hypot(qx, qy) - kCorner;
}

// A wave: the part of a ring about the router that opens toward the upper right.
bool onWave(Point p, float radius, float stroke) {
  const float dx = p.x - kRouterAt.x, dy = kRouterAt.y - p.y;
  const float angle = std::atan2(dy, dx);
  constexpr float kHalfOpening = 0.95f;  // rad about 45 degrees up
  if (std::fabs(angle - std::numbers::pi_v<float> / 4.0f) > kHalfOpening) return false;
  return std::fabs(std::hypot(dx, dy) - radius) <= stroke / 2.0f;
}

bool onWall(Point p, float stroke) {
  // Three walls of the room, the right one ending at a door gap.
  const Point segments[][2] = {{{0.14f, 0.86f}, {0.14f, 0.14f}},
                               {{0.14f, 0.14f}, {0.86f, 0.14f}},
                               {{0.86f, 0.14f}, {0.86f, 0.42f}}};
  for (const auto& s : segments)
    if (segmentDistance(p, s[0], s[1]) <= stroke / 2.0f) return true;
  return false;
}

Colour over(Colour top, Colour under) {
  const float a = top.a + under.a * (1.0f - top.a);
  if (a <= 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
  const auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1.0f - top.a)) / a; };
  return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

Colour withAlpha(Colour c, float a) { return {c.r, c.g, c.b, a}; }

Colour sample(const Design& d, Point p) {
  const float edge = backgroundDistance(p);
  if (edge > 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
  // Lighter at the top, like the interface's panels over the window.
  const float t = std::clamp(p.y, 0.0f, 1.0f);
  Colour c{kBackgroundLight.r + (kBackground.r - kBackgroundLight.r) * t,
           kBackgroundLight.g + (kBackground.g - kBackgroundLight.g) * t,
           kBackgroundLight.b + (kBackground.b - kBackgroundLight.b) * t, 1.0f};
  if (edge > -kBorderWidth) c = over(kBorder, c);
  if (d.walls && onWall(p, d.stroke * 0.8f)) c = over(kWall, c);
  for (std::size_t i = 0; i < d.waveRadii.size(); ++i)
    if (onWave(p, d.waveRadii[i], d.stroke))
      c = over(withAlpha(kWave, 1.0f - 0.25f * float(i)), c);
  if (std::hypot(p.x - kRouterAt.x, p.y - kRouterAt.y) <= d.routerRadius) c = over(kRouter, c);
  return c;
}

// Straight-alpha RGBA8, each pixel the average of 8 x 8 samples.
std::vector<std::uint8_t> draw(const Design& d, int size) {
  constexpr int kSamples = 8;
  std::vector<std::uint8_t> rgba(std::size_t(size) * std::size_t(size) * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const Colour c = sample(d, {(float(x) + (float(sx) + 0.5f) / kSamples) / float(size),
                                      (float(y) + (float(sy) + 0.5f) / kSamples) / float(size)});
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      std::uint8_t* out = &rgba[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
      const auto byte = [](float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
      out[0] = a > 0.0f ? byte(r / a) : 0;
      out[1] = a > 0.0f ? byte(g / a) : 0;
      out[2] = a > 0.0f ? byte(b / a) : 0;
      out[3] = byte(a / float(kSamples * kSamples));
    }
  return rgba;
}

void writeIcon(const fs::path& file, const Design& d, int size) {
  const std::vector<std::uint8_t> png = encodePng(draw(d, size), std::uint32_t(size),
                                                  std::uint32_t(size));
  replaceFileSafely(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  std::printf("%s\n", file.c_str());
}

}  // namespace
}  // namespace pelk

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: pelk_make_icons <icons folder>\n");
    return 2;
  }
  try {
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    pelk::writeIcon(folder / "application-large.png", {true, 0.06f, 0.085f, {0.18f, 0.31f, 0.44f}},
                    64);
    pelk::writeIcon(folder / "application-small.png", {false, 0.125f, 0.14f, {0.3f, 0.55f}}, 16);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  return 0;
}
