/*
 * Turns field values into colours, probe weights, contour samples and surface alpha, without any
 * shared state. fieldColour evaluates the colour ramp directly, while fieldColourRamp tabulates it
 * once per group of settings for packedFieldColour to interpolate, so a change to one path must be
 * made in the other. Probes and contour points share one mapping to cell coordinates;
 * sampleCellCoordinates yields the uv that gatherFieldSample expects.
 */
#include "field2d/field_readout.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

constexpr glm::vec3 kPositiveColour{0.23f, 0.95f, 0.83f};
constexpr glm::vec3 kNegativeColour{0.9f, 0.38f, 0.7f};
constexpr glm::vec3 kBackground{0.065f, 0.095f, 0.13f};
constexpr glm::vec3 kLumaWeights{0.2126f, 0.7152f, 0.0722f};
// Keeps the ramp's exponent finite, at most 5, when the band width is zero or negative.
constexpr float kMinBandWidth = 0.2f;
// Inverse permittivities above this count as air for the surface.
constexpr float kSurfaceAirLevel = 0.985f;
constexpr float kSurfaceAirScale = 66.66673f;  // 1 / (1 - 0.985) in single precision

// The half puts cell centres at integers: the region's low edge maps to -0.5 and the centre of
// cell 0 to 0.
float cellCoordinate(float x, float low, float size) { return (x - low) / size - 0.5f; }

}  // namespace

namespace {

// The ramp's level at x = |v| contrast.
float rampLevel(float x, float bandWidth) {
  // A NaN becomes 0 here because std::max returns its first argument when the comparison fails.
  // For x = 0.693, m and s are both 0.5, and a band width of 0.65 gives a level of about 0.34.
  const float m = std::max(0.0f, 1.0f - std::exp(-x));
  const float s = m * m * (3.0f - 2.0f * m);
  return std::pow(s, 1.0f / std::max(bandWidth, kMinBandWidth));
}

// Saturation 1 keeps the colour and 0 leaves the grey of equal luma.
glm::vec3 saturated(glm::vec3 base, float saturation) {
  const float y = kLumaWeights.x * base.x + kLumaWeights.y * base.y + kLumaWeights.z * base.z;
  return y + saturation * (base - y);
}

// Adding 0.5 before truncation rounds to nearest: 0.5 becomes 128.
std::uint32_t unorm8(float c) { return std::uint32_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

glm::vec4 fieldColour(float v, float contrast, float bandWidth, float saturation,
                      bool monochrome) {
  const float k = rampLevel(std::fabs(v) * contrast, bandWidth);
  if (monochrome) {
    // Positive values brighten from 0.3 towards 0.92 and negative ones darken towards 0.05.
    const float grey = v >= 0.0f ? 0.3f + 0.62f * k : 0.3f - 0.25f * k;
    return {grey, grey, grey, 1.0f};
  }
  const glm::vec3 c = saturated(v >= 0.0f ? kPositiveColour : kNegativeColour, saturation);
  const glm::vec3 out = kBackground + k * (c - kBackground);
  return {out, 1.0f};
}

FieldColourRamp fieldColourRamp(float contrast, float bandWidth, float saturation,
                                bool monochrome) {
  FieldColourRamp r{contrast, bandWidth, saturation, monochrome, {}, {}, {}};
  // The extra entry gives the last interval an upper end to interpolate to.
  r.level.resize(size_t(kFieldRampSteps) + 1);
  for (int32_t i = 0; i <= kFieldRampSteps; ++i)
    r.level[size_t(i)] = rampLevel(kFieldRampEnd * float(i) / float(kFieldRampSteps), bandWidth);
  if (monochrome) {
    r.zero = glm::vec3(0.3f);
    r.span = {glm::vec3(0.62f), glm::vec3(-0.25f)};
  } else {
    r.zero = kBackground;
    r.span = {saturated(kPositiveColour, saturation) - kBackground,
              saturated(kNegativeColour, saturation) - kBackground};
  }
  return r;
}

std::uint32_t packedFieldColour(const FieldColourRamp& ramp, float v) {
  // The table has 256 steps per unit: |v| = 0.1 at contrast 24 gives 614.4, a blend of entries 614
  // and 615.
  float x = std::fabs(v) * ramp.contrast * (float(kFieldRampSteps) / kFieldRampEnd);
  if (!(x >= 0.0f)) x = 0.0f;  // no number: no field, as fieldColour has it
  x = std::min(x, float(kFieldRampSteps));
  // At the table's end i stays at 4095 and f becomes 1, so the last entry is read without passing
  // it.
  const int32_t i = std::min(int32_t(x), kFieldRampSteps - 1);
  const float f = x - float(i);
  const float k = ramp.level[size_t(i)] + f * (ramp.level[size_t(i) + 1] - ramp.level[size_t(i)]);
  const glm::vec3 c = ramp.zero + k * ramp.span[v >= 0.0f ? 0 : 1];
  return unorm8(c.x) | unorm8(c.y) << 8 | unorm8(c.z) << 16 | 0xff000000u;
}

ProbeTexels probeTexels(const FieldStudy& study, glm::vec2 point) {
  ProbeTexels t;
  // Written as a negated test so that NaN coordinates also count as outside.
  if (!(point.x >= study.regionMin.x && point.x < study.regionMax.x &&
        point.y >= study.regionMin.y && point.y < study.regionMax.y)) {
    return t;
  }
  const int32_t n = study.cells;
  const float last = float(n - 1);
  // Points within half a cell of the region's edge take the edge cells' values instead of
  // extrapolating.
  const float u = std::clamp(cellCoordinate(point.x, study.regionMin.x, study.dx), 0.0f, last);
  const float v = std::clamp(cellCoordinate(point.y, study.regionMin.y, study.dy), 0.0f, last);
  const int32_t i = int32_t(std::floor(u)), j = int32_t(std::floor(v));
  const float fx = u - float(i), fy = v - float(j);
  // On the last cell the neighbour is the cell itself, and the weights still sum to 1.
  const int32_t i1 = std::min(i + 1, n - 1), j1 = std::min(j + 1, n - 1);
  t.inside = true;
  t.column = {i, i1, i, i1};
  t.row = {j, j, j1, j1};
  // For fx = 0.25 and fy = 0.5 the weights are 0.375, 0.125, 0.375 and 0.125.
  t.weight = {(1.0f - fx) * (1.0f - fy), fx * (1.0f - fy), (1.0f - fx) * fy, fx * fy};
  return t;
}

glm::vec2 sampleCellCoordinates(const FieldStudy& study, glm::vec2 point) {
  const float u = cellCoordinate(point.x, study.regionMin.x, study.dx);
  const float v = cellCoordinate(point.y, study.regionMin.y, study.dy);
  const float limit = float(study.cells - 2);
  // The limits keep the cell, its right and upper neighbours, and the left and lower faces these
  // read within the grid. NaN throws too.
  if (!(u >= 1.0f && v >= 1.0f && u < limit && v < limit)) {
    throw std::runtime_error("Measurement surface outside field interior");
  }
  return {u, v};
}

glm::vec4 gatherFieldSample(const FieldStudy& study, const ElectromagneticField& state,
                            glm::vec2 uv) {
  const int32_t n = study.cells;
  const float fi = std::floor(uv.x), fj = std::floor(uv.y);
  // Repeats the interior test for any uv passed in, but answers with zero instead of throwing.
  if (!(fi >= 1.0f && fj >= 1.0f && fi < float(n - 2) && fj < float(n - 2))) return glm::vec4(0.0f);
  const int32_t i = int32_t(fi), j = int32_t(fj);
  const float fx = uv.x - fi, fy = uv.y - fj;
  // Reads the row below and the column to the left, so c and r must be at least 1.
  auto centred = [&](int32_t c, int32_t r) {
    const size_t k = size_t(r) * size_t(n) + size_t(c);
    return glm::vec4(state.a[k] + state.b[k], 0.0f, (state.p[k - size_t(n)] + state.p[k]) / 2.0f,
                     (state.q[k - 1] + state.q[k]) / 2.0f);
  };
  const glm::vec4 bottom = centred(i, j) * (1.0f - fx) + centred(i + 1, j) * fx;
  const glm::vec4 top = centred(i, j + 1) * (1.0f - fx) + centred(i + 1, j + 1) * fx;
  return bottom * (1.0f - fy) + top * fy;
}

float fieldSurfaceKeep(float m) {
  // Maps 0.985 to 1 onto 0 to 1 before smoothing: m = 0.9925 gives 0.5, and anything at or below
  // 0.985 gives 0.
  const float h = std::max(0.0f, (std::min(m, 1.0f) - kSurfaceAirLevel) * kSurfaceAirScale);
  return h * h * (3.0f - 2.0f * h);
}

float fieldSurfaceAlpha(float keep, float v, float contrast, float opacity) {
  // Even a zero field keeps 18 percent of the opacity: 0.126 for an opacity of 0.7 over air.
  return keep * opacity * (0.18f + 0.82f * (1.0f - std::exp(-std::fabs(v) * contrast)));
}

}  // namespace pelk
