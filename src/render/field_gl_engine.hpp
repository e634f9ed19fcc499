#pragma once
// The 2D field's GL engine: the kernels that step, colour, sample and diagnose the field on the
// GL device, with their textures and buffers.
//
// Binding map of the field kernels (shaders/field_constants.glsl):
//   uniform blocks 0 FieldConstants, 1 ElectromagneticConstants, 2 IterationConstants
//   images 0 state in, 1 scalar coefficients, 2 graded absorber, 3 state out,
//          4 scalar field out, 5 scalar field in, 6 colour out, 7 second state in
//   storage: electromagnetic kernels 0 Debye strengths, 1 polarization in, 2 polarization out,
//            3 CPML profile, 4 auxiliary in, 5 auxiliary out, 6 electric coefficients,
//            7 TM update factors;
//            tensor solve 2 right-hand sides, 4 and 5 the iteration pair, 7 permittivity;
//            Gather 0 points, 1 samples; Diagnose 0 strengths, 1 and 2 polarizations,
//            5 tiles, 6 electric coefficients, 7 permittivity
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "field2d/diagnostic_tile.hpp"
#include "field2d/field_settings.hpp"
#include "field2d/field_study.hpp"
#include "platform/gl/gl_objects.hpp"

namespace pelk {

struct FieldStepper;

constexpr int32_t kFieldGroupSize = 16;
constexpr int32_t kSampleGroupSize = 64;
constexpr int32_t kMaxFieldSources = 8;
constexpr const char* kFieldGlOperation = "GPU scalar field resource/dispatch setup failed";

namespace field_binding {
constexpr unsigned kFieldConstants = 0;
constexpr unsigned kElectromagneticConstants = 1;
constexpr unsigned kIterationConstants = 2;

constexpr unsigned kStateIn = 0;
constexpr unsigned kScalarCoefficients = 1;
constexpr unsigned kGradedAbsorber = 2;
constexpr unsigned kStateOut = 3;
constexpr unsigned kScalarOut = 4;
constexpr unsigned kScalarIn = 5;
constexpr unsigned kColourOut = 6;
constexpr unsigned kSecondState = 7;

constexpr unsigned kStrengths = 0;
constexpr unsigned kPolarizationIn = 1;
constexpr unsigned kPolarizationOut = 2;
constexpr unsigned kCpmlProfile = 3;
constexpr unsigned kAuxiliaryIn = 4;
constexpr unsigned kAuxiliaryOut = 5;
constexpr unsigned kElectricCoefficients = 6;
constexpr unsigned kTensorWork = 2;
constexpr unsigned kIterationIn = 4;
constexpr unsigned kIterationOut = 5;
constexpr unsigned kPermittivity = 7;
constexpr unsigned kTmFactors = 7;  // the electric and magnetic kernels
constexpr unsigned kSamplePoints = 0;
constexpr unsigned kSamples = 1;
constexpr unsigned kTiles = 5;
}  // namespace field_binding

// std140 twin of FieldConstants: scalars and vec4 arrays only, so every member sits at its C++
// offset.
struct FieldConstants {
  int32_t cells = 0;
  int32_t sourceCount = 0;
  float transverse = 0.0f;
  float convolution = 0.0f;  // diagnostics: the absorber fraction
  float courantX = 0.0f;     // scalar wave: its square
  float courantY = 0.0f;
  float contrast = 0.0f;
  float timeStep = 0.0f;
  std::array<glm::vec4, kMaxFieldSources> sources{};
  std::array<glm::vec4, kMaxFieldSources> shapes{};
  float extra0 = 0.0f;  // colour pass: band width; diagnostics: dx
  float extra1 = 0.0f;  // colour pass: saturation; diagnostics: dy
  float extra2 = 0.0f;  // colour pass: 1 for monochrome
  float sourceCoefficient = 0.0f;
};
static_assert(sizeof(FieldConstants) == 304);
static_assert(offsetof(FieldConstants, contrast) == 24);
static_assert(offsetof(FieldConstants, timeStep) == 28);
static_assert(offsetof(FieldConstants, sources) == 32);
static_assert(offsetof(FieldConstants, shapes) == 160);
static_assert(offsetof(FieldConstants, extra0) == 288);
static_assert(offsetof(FieldConstants, sourceCoefficient) == 300);

struct ElectromagneticConstants {
  glm::vec4 poleDecay{0.0f};  // (2 tau - dt) / (2 tau + dt)
  glm::vec4 poleDrive{0.0f};  // dt / (2 tau + dt)
  glm::vec4 poleTau{0.0f};    // ns
  int32_t poleCount = 0;
  float tensorCoupling = 0.0f;
  std::array<float, 2> zero{};
};
static_assert(sizeof(ElectromagneticConstants) == 64);
static_assert(offsetof(ElectromagneticConstants, poleTau) == 32);
static_assert(offsetof(ElectromagneticConstants, poleCount) == 48);
static_assert(offsetof(ElectromagneticConstants, tensorCoupling) == 52);

struct IterationConstants {
  float omega = 1.0f;
  float omegaLess1 = 0.0f;
  std::array<float, 2> zero{};
};
static_assert(sizeof(IterationConstants) == 16);

// The electromagnetic constants of a study: the Debye terms of its poles in use and the coupling
// flag.
ElectromagneticConstants electromagneticConstants(const FieldStudy& study);

// The constants of one step: sources with their signals for step n; scalar wave or
// electromagnetic Courant numbers and source coefficient.
FieldConstants stepConstants(const FieldStudy& study, uint64_t n, bool electromagnetic);

struct FieldGlEngine {
  GlProgram stepKernel;
  GlProgram colorizeKernel;
  GlProgram electricKernel;
  GlProgram magneticKernel;
  std::array<GlTexture, 2> electromagneticState;  // rgba32f: A holds the state, B the half step
  GlTexture gradedAbsorber;                       // rgba32f
  GlTexture probeStaging;                         // 8 x 1 rg32f
  GlProgram diagnoseKernel;
  GlBuffer diagnostics;  // one 32-byte record per tile
  GlBuffer electromagneticConstants;
  GlBuffer debyeStrength;
  std::array<GlBuffer, 2> polarization;  // cells x poles records each
  int32_t polarizationIndex = 0;
  GlProgram gatherKernel;
  GlBuffer samplePoints;
  GlBuffer samples;
  size_t samplePointCount = 0;
  GlBuffer cpmlProfile;
  std::array<GlBuffer, 2> cpmlAuxiliary;
  GlBuffer electricCoefficients;
  GlBuffer tmFactors;  // a TM study's update factors, one record per cell
  GlProgram prepareKernel;
  GlProgram iterateKernel;
  GlProgram finishKernel;
  GlBuffer permittivity;
  GlBuffer tensorWork;
  std::array<GlBuffer, 2> tensorIteration;
  GlBuffer iterationConstants;
  int32_t iterationCount = 0;
  double couplingRatio = 0.0;
  GlBuffer fieldConstants;
  // Bound where a kernel declares a buffer the study does not have.
  GlBuffer placeholder;
};

// The operations of the field (render/field_stepper.hpp) on this engine; `s` gives the study, the
// step count and the scalar textures. Each throws the field's GPU error when GL reports one.
//
// The kernels of the scalar wave and the colour pass, and the buffers every kernel binds.
void loadFieldGlKernels(FieldGlEngine& e);
// Drops what is sized by the grid, before a grid of another size is built.
void releaseFieldGlGridResources(FieldGlEngine& e);
// The electromagnetic kernels, textures and buffers of `s.study`.
void configureFieldGlEngine(FieldGlEngine& e, const FieldStepper& s);
// Zero state and polarizations.
void resetFieldGlEngine(FieldGlEngine& e, const FieldStepper& s);
// One step from `s.stepCount` (which the caller advances).
void stepFieldGlEngine(FieldGlEngine& e, FieldStepper& s);
// The colour pass into `s.colour`.
void colorizeFieldGlEngine(FieldGlEngine& e, const FieldStepper& s, const FieldSettings& settings);
// The readbacks (field_gl_readback.cpp), as the field's own.
glm::vec2 probeFieldGlEngine(FieldGlEngine& e, const FieldStepper& s, glm::vec2 a, glm::vec2 b);
std::vector<glm::vec4> sampleFieldGlEngine(FieldGlEngine& e, const FieldStepper& s,
                                           const std::vector<glm::vec2>& cellPoints);
std::vector<DiagnosticTile> diagnoseFieldGlEngine(FieldGlEngine& e, const FieldStepper& s);
std::vector<glm::vec2> readFieldGlScalarState(const FieldStepper& s);
std::vector<glm::vec4> readFieldGlElectromagneticState(const FieldGlEngine& e);

// A compute kernel of an embedded shader, unless already loaded.
void ensureFieldGlProgram(GlProgram& program, const char* file, const char* entry);
// An n x n texture of the field.
GlTexture createFieldTexture(int32_t n, GlFormat format);

// Throws the GPU error of the field's operation for a failed call (glError not GL_NO_ERROR).
void checkFieldGl(uint32_t glError);

}  // namespace pelk
