#pragma once
// A small plan for the 2D field tests: an emitter, a wall whose layer the case chooses, and a
// perfectly conducting post, on a grid of a few dozen cells.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

#include "field2d/absorbing_layers.hpp"
#include "field2d/field_update.hpp"
#include "model/project.hpp"
#include "platform/gl/gl_objects.hpp"

namespace pelk {

inline const glm::vec2 kFieldPlanMin{0.0f, 0.0f};
inline const glm::vec2 kFieldPlanMax{4.0f, 4.0f};

enum class FieldWall { plain, dispersive, anisotropic };

inline Project fieldProject(FieldWall kind) {
  Project p;
  p.primarySource.pos = {1.4f, 1.6f};
  Wall w;
  w.id = "wall";
  w.a = {0.5f, 2.6f};
  w.b = {3.5f, 2.6f};
  w.thickness = 0.3f;
  WallLayer layer;
  layer.thickness = 0.3f;
  layer.epsilon = 4.0f;
  layer.sigma = 0.02f;
  if (kind == FieldWall::dispersive) {
    layer.debyeDelta = 3.0f;
    layer.debyeTauNs = 0.1f;
  }
  if (kind == FieldWall::anisotropic) {
    layer.epsilonX = 6.0f;
    layer.epsilonY = 2.0f;
    layer.tensorAngle = 30.0f;
  }
  w.layers = {layer};
  p.walls = {w};
  FurnitureObject post;
  post.id = "post";
  post.pos = {2.6f, 0.9f};
  post.size = {0.35f, 0.35f};
  post.height = 2.0f;
  post.perfectConductor = true;
  p.furniture = {post};
  return p;
}

// The CPU steppers' run of a study from rest.
struct CpuFieldRun {
  FieldStudy study;
  std::vector<glm::vec4> profile;
  ScalarFieldState scalar;
  ElectromagneticField state;
  PolarizationState polarization;
  ElectromagneticField auxiliary;
  bool electromagnetic = false;
  int64_t steps = 0;

  CpuFieldRun(const FieldStudy& s, bool em) : study(s), electromagnetic(em) {
    const int32_t n = s.cells;
    if (!em) {
      scalar = zeroScalarField(n);
      return;
    }
    profile = pmlDampingProfile(s, true, s.pmlFraction);
    state = zeroElectromagneticField(n);
    for (int32_t l = 0; l < s.debyePoles; ++l) polarization[size_t(l)] = zeroElectromagneticField(n);
    if (s.convolutionPml) auxiliary = zeroElectromagneticField(n);
  }

  void step() {
    if (electromagnetic) {
      stepElectromagneticCpu(study, profile, state, steps, polarization, auxiliary);
    } else {
      stepScalarFieldCpu(study, scalar, steps);
    }
    ++steps;
  }

  // The first value of each cell: u, or a + b.
  float value(size_t k) const { return electromagnetic ? state.a[k] + state.b[k] : scalar.u[k]; }
};

// A 2D texture's level 0 as records of T.
template <typename T>
std::vector<T> texelsOf(const GlTexture& texture) {
  const std::vector<std::uint8_t> bytes = readGlTexture(texture);
  std::vector<T> out(bytes.size() / sizeof(T));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
  return out;
}

// An RGBA8 texture's level 0 as colours from 0 to 1.
inline std::vector<glm::vec4> colourTexelsOf(const GlTexture& texture) {
  const std::vector<std::uint8_t> bytes = readGlTexture(texture);
  std::vector<glm::vec4> out(bytes.size() / 4);
  for (size_t k = 0; k < out.size(); ++k) {
    for (int c = 0; c < 4; ++c) out[k][c] = float(bytes[4 * k + size_t(c)]) / 255.0f;
  }
  return out;
}

// Bilinear sampling of an n x n texture of T as a linear sampler does it, texel centres at
// (i + 0.5) / n, clamped at the edges.
template <typename T>
T sampleTexture(const std::vector<T>& texels, int n, glm::vec2 uv) {
  const float x = std::clamp(uv.x * float(n) - 0.5f, 0.0f, float(n - 1));
  const float y = std::clamp(uv.y * float(n) - 0.5f, 0.0f, float(n - 1));
  const int i = std::min(int(x), n - 2), j = std::min(int(y), n - 2);
  const float fx = x - float(i), fy = y - float(j);
  auto at = [&](int c, int r) { return texels[size_t(r) * size_t(n) + size_t(c)]; };
  return (at(i, j) * (1.0f - fx) + at(i + 1, j) * fx) * (1.0f - fy) +
         (at(i, j + 1) * (1.0f - fx) + at(i + 1, j + 1) * fx) * fy;
}

}  // namespace pelk
