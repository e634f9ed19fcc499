#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <vector>

#include "field2d/field_settings.hpp"
#include "model/physical_constants.hpp"

namespace pelk {

struct Project;

constexpr int32_t kMinFieldCells = 32;
constexpr int32_t kMaxFieldCells = 1024;
constexpr int32_t kMaxFieldPoles = 4;
constexpr float kScalarSourceScale = 0.12566371f;
constexpr float kLineCurrentSourceScale = -kInverseEpsilon0PerNsF;

// Convolutional absorber coefficients of one cell; slot 0 the x difference and slot 1 the y
// difference at the cell centre, slot 2 the y difference on the face above, slot 3 the x
// difference on the face to the right.
struct CpmlCoefficients {
  std::array<float, 4> a{};  // coefficients
  std::array<float, 4> b{};  // decay factors
  std::array<float, 4> r{};  // inverse stretching factors
};
static_assert(sizeof(CpmlCoefficients) == 48);

// The frozen description of one 2D field run. Cell (i, j) has index j * cells + i; its centre lies
// at regionMin + ((i + 0.5) dx, (j + 0.5) dy).
struct FieldStudy {
  int32_t cells = 0;
  bool transverseElectric = false;
  glm::vec2 regionMin{0.0f, 0.0f};
  glm::vec2 regionMax{0.0f, 0.0f};
  bool bandwidthResolved = true;
  bool pulsed = false;
  int32_t bandwidthCells = 0;
  float pmlFraction = 0.12f;
  float dx = 0.0f;          // m
  float dy = 0.0f;          // m
  float dt = 0.0f;          // ns
  float wavelength = 0.0f;  // m
  float sourceScale = kScalarSourceScale;
  bool calibratedLine = false;
  // Per cell: inverse permittivity (-1 for a perfect conductor) and loss per step.
  std::vector<glm::vec2> scalarCoefficients;
  // Per cell: 1/exx, s dt/exx, 1/eyy, s dt/eyy with s = sigma/epsilon0.
  std::vector<glm::vec4> electricCoefficients;
  // Per cell: exx, exy, eyy, s dt.
  std::vector<glm::vec4> permittivity;
  bool tensorCoupling = false;
  int32_t interfaceCells = 0;
  int32_t fallbackCells = 0;
  std::vector<glm::vec4> debyeStrength;          // per cell, the permittivity step of poles 0..3
  std::array<float, kMaxFieldPoles> debyeTau{};  // ns
  int32_t debyePoles = 0;
  bool convolutionPml = false;
  std::vector<CpmlCoefficients> cpml;   // empty without the convolutional absorber
  std::vector<glm::vec4> sources;       // x, y in cell units, amplitude, phase in radians
  std::vector<glm::vec4> sourceShapes;  // dx / r, dy / r, frequency ratio, pulse cycles
  bool thinResolved = true;
  int32_t thinCells = 0;

  // The time signal of source i at step n.
  float sourceSignal(int32_t i, int64_t n) const;
  // The spatial weight of source i at cell (x, y).
  float sourceWeight(int32_t i, int32_t x, int32_t y) const;
  // Throws when the grid resolves neither the carrier nor the thin structures.
  void requireResolved() const;
};

// The sum of the weights of source i over the whole lattice of cells.
double sourceWeightSum(const FieldStudy& study, int32_t i);

// The study rectangle for the plan rectangle the caller wants covered.
struct FieldRegion {
  glm::vec2 min{0.0f, 0.0f};
  glm::vec2 max{0.0f, 0.0f};
};
FieldRegion fieldStudyRegion(const Project& project, glm::vec2 planMin, glm::vec2 planMax,
                             const FieldSettings& settings);

// The grid, time step, wavelength and resolution verdicts, with every per-cell array empty.
FieldStudy assessFieldStudy(const Project& project, glm::vec2 regionMin, glm::vec2 regionMax,
                            const FieldSettings& settings);

// The complete study: the assessment, the materials, the sources and the convolutional absorber.
FieldStudy buildFieldStudy(const Project& project, glm::vec2 regionMin, glm::vec2 regionMax,
                           const FieldSettings& settings);

// The hash of everything the study depends on; a field is rebuilt when it changes.
uint64_t fieldStudyHash(const Project& project, glm::vec2 regionMin, glm::vec2 regionMax,
                        const FieldSettings& settings);

// The settings with the cells per side raised to what the thin structures need.
FieldSettings refineFieldResolution(const Project& project, glm::vec2 planMin, glm::vec2 planMax,
                                    const FieldSettings& settings);

}  // namespace pelk
