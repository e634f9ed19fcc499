#include "solver/volume_image_cpu.hpp"

#include <algorithm>
#include <cmath>

#include "platform/worker_pool.hpp"
#include "volume_engine/cpu_engine.hpp"

namespace pelk {
namespace {

constexpr float kBackground[3] = {0.055f, 0.07f, 0.09f};
constexpr float kPositive[3] = {0.27f, 0.94f, 0.79f};
constexpr float kNegative[3] = {1.0f, 0.35f, 0.57f};
constexpr float kMaterial[3] = {0.72f, 0.76f, 0.82f};
constexpr std::size_t kSpriteGrain = 256;
constexpr std::size_t kRowGrain = 8;

// One sprite as the vertex stage leaves it: centre in normalised device coordinates, colour.
struct Sprite {
  float x = 0.0f, y = 0.0f;
  float rgb[3] = {0.0f, 0.0f, 0.0f};
  float alpha = 0.0f;  // 0: leaves every pixel as it is
};

// The eight texels of the clamped linear filter of a 3D texture at texel position s (texel
// centres on integers) and their weights.
struct FilterTexels {
  std::size_t index[8];
  float weight[8];
};

FilterTexels filterTexels(const std::array<int32_t, 3>& n, const float s[3]) {
  int32_t lo[3], hi[3];
  float w[3];
  for (int a = 0; a < 3; ++a) {
    const float f = std::floor(s[a]);
    w[a] = s[a] - f;
    lo[a] = std::clamp(int32_t(f), 0, n[size_t(a)] - 1);
    hi[a] = std::clamp(int32_t(f) + 1, 0, n[size_t(a)] - 1);
  }
  FilterTexels t;
  for (int k = 0; k < 8; ++k) {
    const int32_t x = k & 1 ? hi[0] : lo[0], y = k & 2 ? hi[1] : lo[1], z = k & 4 ? hi[2] : lo[2];
    t.weight[k] =
        (k & 1 ? w[0] : 1.0f - w[0]) * (k & 2 ? w[1] : 1.0f - w[1]) * (k & 4 ? w[2] : 1.0f - w[2]);
    t.index[k] =
        std::size_t(x) + std::size_t(n[0]) * (std::size_t(y) + std::size_t(n[1]) * std::size_t(z));
  }
  return t;
}

// The filtered value of the texels, read(k) the value of texel k of the eight.
template <typename Read>
float filtered(const FilterTexels& t, Read read) {
  float v = 0.0f;
  for (int k = 0; k < 8; ++k) v += t.weight[k] * read(k);
  return v;
}

// Lattice point of sprite p in [0, 1]^3 (grid axes), inside the cropped faces.
void latticePoint(const VolumeViewConstants& c, int32_t lattice, int32_t p, float u[3]) {
  const int32_t index[3] = {p % lattice, (p / lattice) % lattice, p / (lattice * lattice)};
  for (int a = 0; a < 3; ++a) {
    const float t = (float(index[a]) + 0.5f) / float(lattice);
    u[a] = c.crop[size_t(a)] + t * (1.0f - 2.0f * c.crop[size_t(a)]);
  }
}

// The sprite's centre; false when it lies outside the depth range, where the device clips it.
bool placeSprite(const VolumeViewConstants& c, const float u[3], Sprite& s) {
  const float v[3] = {u[0] - 0.5f, u[1] - 0.5f, u[2] - 0.5f};
  float clip[4];
  for (size_t k = 0; k < 4; ++k)
    clip[k] = v[0] * c.mvp[0][k] + v[2] * c.mvp[1][k] + v[1] * c.mvp[2][k] + c.mvp[3][k];
  if (!(clip[3] > 0.0f) || clip[2] < 0.0f || clip[2] > clip[3]) return false;
  s.x = clip[0] / clip[3];
  s.y = clip[1] / clip[3];
  return true;
}

// The shown field value at lattice point u: a component or the magnitude.
float fieldValue(const VolumeViewConstants& c, const VolumeImageField& f, const float u[3]) {
  float e[3];
  for (int comp = 0; comp < 3; ++comp) {
    float at[3];
    for (int a = 0; a < 3; ++a) at[a] = u[a] * (float(f.size[size_t(a)]) - 1.0f);
    at[comp] -= 0.5f;  // the Yee lattice of the component
    const float* values = f.electric[size_t(comp)];
    const FilterTexels t = filterTexels(f.size, at);
    e[comp] = filtered(t, [&](int k) { return values[t.index[k]]; });
  }
  return c.component == 3 ? std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]) : e[c.component];
}

float fieldOpacity(const VolumeViewConstants& c, float value) {
  const float m = std::fabs(value) * c.sizeAndScale[3];
  return m < 0.015f ? 0.0f : 0.28f * m / (1.0f + m);
}

// The colour of the field sprite at lattice point u.
void colourField(const VolumeViewConstants& c, const VolumeImageField& f, const float u[3],
                 Sprite& s) {
  const float value = fieldValue(c, f, u);
  s.alpha = fieldOpacity(c, value);
  const float* rgb = value >= 0.0f ? kPositive : kNegative;
  std::copy(rgb, rgb + 3, s.rgb);
}

// The grey material sprite at lattice point u, shown where a dielectric or a conductor is.
void colourMaterial(const VolumeImageField& f, const float u[3], Sprite& s) {
  float at[3];
  for (int a = 0; a < 3; ++a) at[a] = u[a] * float(f.size[size_t(a)]) - 0.5f;
  const FilterTexels t = filterTexels(f.size, at);
  VolumeCellAppearance cells[8];
  for (int k = 0; k < 8; ++k) cells[k] = volumeCpuCellAppearance(*f.materials, t.index[k]);
  float largest = 0.0f;
  for (size_t a = 0; a < 3; ++a)
    largest = std::max(largest, filtered(t, [&](int k) { return cells[k].epsilon[a]; }));
  const float conductor = filtered(t, [&](int k) { return float(cells[k].conductor); });
  s.alpha = largest > 1.05f || conductor > 0.5f ? 0.5f : 0.0f;
  std::copy(kMaterial, kMaterial + 3, s.rgb);
}

// Sprite k of the drawing: the field sprites of the lattice, then its material sprites.
Sprite drawnSprite(const VolumeViewConstants& c, const VolumeImageField& f, int32_t lattice,
                   int32_t k) {
  const int32_t count = lattice * lattice * lattice;
  Sprite s;
  float u[3];
  latticePoint(c, lattice, k % count, u);
  if (!placeSprite(c, u, s)) return s;
  if (k < count) {
    colourField(c, f, u, s);
  } else {
    colourMaterial(f, u, s);
  }
  return s;
}

uint8_t unorm8(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// x y / 255 rounded, as an 8-bit colour target blends.
uint32_t product8(uint32_t x, uint32_t y) {
  const uint32_t t = x * y + 128u;
  return (t + (t >> 8)) >> 8;
}

// The sprites' discs over rows [rowBegin, rowEnd), in drawing order.
void rasterRows(const std::vector<Sprite>& sprites, float halfX, float halfY, int32_t width,
                int32_t height, std::size_t rowBegin, std::size_t rowEnd, uint8_t* rgba) {
  for (const Sprite& s : sprites) {
    if (s.alpha <= 0.0f) continue;
    // Pixel centres at x = -1 + (2 i + 1) / width and y = 1 - (2 j + 1) / height.
    const float left = (s.x - halfX + 1.0f) * 0.5f * float(width) - 0.5f;
    const float right = (s.x + halfX + 1.0f) * 0.5f * float(width) - 0.5f;
    const float top = (1.0f - (s.y + halfY)) * 0.5f * float(height) - 0.5f;
    const float bottom = (1.0f - (s.y - halfY)) * 0.5f * float(height) - 0.5f;
    const int32_t i0 = std::max(0, int32_t(std::ceil(left)));
    const int32_t i1 = std::min(width - 1, int32_t(std::floor(right)));
    const int32_t j0 = std::max(int32_t(rowBegin), int32_t(std::ceil(top)));
    const int32_t j1 = std::min(int32_t(rowEnd) - 1, int32_t(std::floor(bottom)));
    for (int32_t j = j0; j <= j1; ++j) {
      const float dy = (1.0f - float(2 * j + 1) / float(height) - s.y) / halfY;
      for (int32_t i = i0; i <= i1; ++i) {
        const float dx = (-1.0f + float(2 * i + 1) / float(width) - s.x) / halfX;
        const float r2 = dx * dx + dy * dy;
        if (r2 > 1.0f) continue;
        const float a = (1.0f - r2) * (1.0f - r2) * s.alpha;
        uint8_t* p = rgba + (std::size_t(j) * std::size_t(width) + std::size_t(i)) * 4;
        const uint32_t a8 = unorm8(a);
        for (int k = 0; k < 3; ++k)
          p[k] = uint8_t(std::min(255u, product8(unorm8(s.rgb[k]), a8) + product8(p[k], 255u - a8)));
      }
    }
  }
}

}  // namespace

void colourVolumeSprites(const VolumeViewConstants& c, const VolumeImageField& field,
                         std::vector<VolumeSpriteRecord>& sprites, WorkerPool& pool) {
  const int32_t lattice = int32_t(c.lattice[0]);
  const std::size_t count = std::size_t(lattice) * std::size_t(lattice) * std::size_t(lattice);
  std::vector<float> opacity(count);
  pool.parallelFor(count, kSpriteGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      float u[3];
      latticePoint(c, lattice, int32_t(k), u);
      const float value = fieldValue(c, field, u);
      const float a = fieldOpacity(c, value);
      opacity[k] = value >= 0.0f ? a : -a;
    }
  });
  sprites.clear();
  for (std::size_t k = 0; k < count; ++k)
    if (opacity[k] != 0.0f) sprites.push_back({uint32_t(k), opacity[k]});
}

void drawVolumeImageCpu(const VolumeViewConstants& c, const VolumeImageField& field, int32_t width,
                        int32_t height, std::vector<uint8_t>& rgba, WorkerPool& pool) {
  const int32_t lattice = int32_t(c.lattice[0]);
  const int32_t count = lattice * lattice * lattice;
  std::vector<Sprite> sprites(std::size_t(2 * count));
  pool.parallelFor(sprites.size(), kSpriteGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k)
      sprites[k] = drawnSprite(c, field, lattice, int32_t(k));
  });
  rgba.resize(std::size_t(width) * std::size_t(height) * 4);
  const uint8_t background[4] = {unorm8(kBackground[0]), unorm8(kBackground[1]),
                                 unorm8(kBackground[2]), 255};
  const float halfX = c.aspect * c.lattice[2], halfY = c.lattice[2];
  pool.parallelFor(std::size_t(height), kRowGrain, [&](std::size_t begin, std::size_t end) {
    uint8_t* rows = rgba.data();
    for (std::size_t p = begin * std::size_t(width); p < end * std::size_t(width); ++p)
      std::copy(background, background + 4, rows + 4 * p);
    rasterRows(sprites, halfX, halfY, width, height, begin, end, rows);
  });
}

}  // namespace pelk
