#pragma once
// What is read out of a running 2D field, as the CPU computes it: the colour of a cell, the two
// wave probes, the measurement samples on a contour, and the surface's cut-away near walls.
// shaders/field_formulas.glsl holds the same formulas for the kernels.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <vector>

#include "field2d/field_state.hpp"
#include "field2d/field_study.hpp"

namespace pelk {

constexpr size_t kMaxFieldSamplePoints = 65536;

// The colour pass of one cell whose out-of-plane (or scalar) field is v.
glm::vec4 fieldColour(float v, float contrast, float bandWidth, float saturation, bool monochrome);

// The colour pass as the CPU engine runs it: the ramp's level tabulated over |v| contrast from 0
// to kFieldRampEnd (where it is flat to 1e-7) and interpolated, the colour packed as RGBA8 (red
// in the low byte), as the display shows it. Within 1/255 of fieldColour.
constexpr int32_t kFieldRampSteps = 4096;
constexpr float kFieldRampEnd = 16.0f;
struct FieldColourRamp {
  float contrast = 0.0f;
  float bandWidth = 0.0f;
  float saturation = 0.0f;
  bool monochrome = false;
  std::vector<float> level;         // kFieldRampSteps + 1 entries
  glm::vec3 zero{0.0f};             // the colour of no field
  std::array<glm::vec3, 2> span{};  // full level minus zero, for v >= 0 and v < 0
};
FieldColourRamp fieldColourRamp(float contrast, float bandWidth, float saturation,
                                bool monochrome);
std::uint32_t packedFieldColour(const FieldColourRamp& ramp, float v);

// The four cells a probe interpolates, row-major indices, with their bilinear weights; `inside`
// is false (and the rest unused) outside [regionMin, regionMax).
struct ProbeTexels {
  bool inside = false;
  std::array<int32_t, 4> column{};
  std::array<int32_t, 4> row{};
  std::array<float, 4> weight{};
};
ProbeTexels probeTexels(const FieldStudy& study, glm::vec2 point);

// The cell coordinates of a measurement point (u, v), cell centres at integers; throws
// "Measurement surface outside field interior" for points within a cell of the grid's edge.
glm::vec2 sampleCellCoordinates(const FieldStudy& study, glm::vec2 point);

// (w, 0, mean p, mean q) at cell coordinates uv, interpolated between the cell-centred values of
// the four surrounding cells; zero where those cells touch the grid's edge.
glm::vec4 gatherFieldSample(const FieldStudy& study, const ElectromagneticField& state,
                            glm::vec2 uv);

// The field surface's weight at a pixel whose smallest inverse permittivity around is m: 1 over
// air, 0 over walls and the cells next to them; below kSurfaceCut the surface is cut away.
constexpr float kSurfaceCut = 0.01f;
float fieldSurfaceKeep(float m);
// Its alpha there, growing with the field's magnitude v.
float fieldSurfaceAlpha(float keep, float v, float contrast, float opacity);

}  // namespace pelk
