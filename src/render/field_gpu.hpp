#pragma once
// One running 2D wave field: its textures, buffers and kernels, advanced in bounded batches,
// coloured, sampled and drawn. On the CPU engine the field's CPU steppers advance it on the
// worker pool and its textures are uploaded, so drawing and readback read the same textures and
// the callers never know which engine ran.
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
// The surface draw (shaders/field_surface.glsl): uniform blocks 0 camera, 1 SurfaceConstants;
// texture units 3 scalar field, 4 colour, 5 scalar coefficients.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "field2d/diagnostic_tile.hpp"
#include "field2d/field_readout.hpp"
#include "field2d/field_settings.hpp"
#include "field2d/field_state.hpp"
#include "field2d/field_study.hpp"
#include "field2d/step_threads.hpp"
#include "platform/gl/gl_objects.hpp"
#include "render/compute_engine.hpp"

namespace pelk {

struct GlContext;
struct Project;

constexpr int32_t kFieldGroupSize = 16;
constexpr int32_t kSampleGroupSize = 64;
constexpr int32_t kMaxFieldSources = 8;
constexpr int32_t kSurfaceQuads = 256;  // per side
constexpr int32_t kSurfaceVertices = kSurfaceQuads * kSurfaceQuads * 6;
constexpr int32_t kFlatSurfaceVertices = 6;
constexpr int32_t kFieldTimingSlots = 3;
constexpr const char* kFieldGpuOperation = "GPU scalar field resource/dispatch setup failed";

namespace field_binding {
constexpr unsigned kFieldConstants = 0;
constexpr unsigned kElectromagneticConstants = 1;
constexpr unsigned kIterationConstants = 2;
constexpr unsigned kCameraConstants = 0;
constexpr unsigned kSurfaceConstants = 1;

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

constexpr unsigned kSurfaceField = 3;
constexpr unsigned kSurfaceColour = 4;
constexpr unsigned kSurfaceCoefficients = 5;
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

struct SurfaceConstants {
  glm::vec2 regionMin{0.0f};
  glm::vec2 regionMax{0.0f};
  float baseHeight = 0.0f;  // m
  float relief = 0.0f;      // 0 unless the surface is raised
  float contrast = 0.0f;
  float opacity = 0.0f;
};
static_assert(sizeof(SurfaceConstants) == 32);
static_assert(offsetof(SurfaceConstants, baseHeight) == 16);

// The electromagnetic constants of a study: the Debye terms of its poles in use and the coupling
// flag.
ElectromagneticConstants electromagneticConstants(const FieldStudy& study);

// The constants of one step: sources with their signals for step n; scalar wave or
// electromagnetic Courant numbers and source coefficient.
FieldConstants stepConstants(const FieldStudy& study, uint64_t n, bool electromagnetic);

// One batch's time measurement: two timestamps on the GPU engine, the steady clock on the CPU.
struct FieldTimingSlot {
  GlQuery begin;
  GlQuery end;
  uint64_t steps = 0;
  uint64_t generation = 0;
  bool pending = false;
  double cpuMs = 0.0;
};

// What the CPU engine advances instead of the kernels' textures and buffers, in the steppers'
// layout; the previous out-of-plane field and polarizations are the half-step state the
// diagnostics average with.
// What the colour texture shows: the field at one step of one generation in one display.
struct FieldColourKey {
  uint64_t generation = 0;
  uint64_t step = 0;
  float contrast = 0.0f;
  float bandWidth = 0.0f;
  float saturation = 0.0f;
  bool monochrome = false;
  bool operator==(const FieldColourKey&) const = default;
};

struct FieldCpuState {
  ScalarFieldState scalar;
  ElectromagneticField state;
  PolarizationState polarization;
  ElectromagneticField auxiliary;
  std::vector<glm::vec4> graded;
  std::vector<glm::vec4> tmFactors;  // a TM study's, made from `graded` once
  std::vector<float> previousOutOfPlane;
  PolarizationState previousPolarization;
  std::vector<glm::vec2> scalarTexels;  // upload buffers
  std::vector<std::uint32_t> colourTexels;
  FieldColourRamp ramp;
  bool scalarTextureStale = false;  // the scalar texture lags the state (uploaded when drawn)
  StepThreadChoice threads;         // the runs' thread count, learnt from their times
};

using FieldStepCallback = std::function<void(double)>;

struct FieldGpu {
  GlContext* device = nullptr;  // the device and its immediate context are one GL context
  ComputeEngine engine = ComputeEngine::gpu;
  std::array<GlTexture, 2> scalarField;  // rg32f pair
  GlTexture scalarCoefficients;          // rg32f
  GlTexture colour;                      // rgba8, the colour pass's image
  GlTexture probeStaging;                // 8 x 1 rg32f
  GlProgram stepKernel;
  GlProgram colorizeKernel;
  GlProgram electricKernel;
  GlProgram magneticKernel;
  std::array<GlTexture, 2> electromagneticState;  // rgba32f: A holds the state, B the half step
  GlTexture gradedAbsorber;                       // rgba32f
  GlProgram diagnoseKernel;
  GlBuffer diagnostics;  // one 32-byte record per tile
  GlBuffer electromagneticConstants;
  GlBuffer debyeStrength;
  std::array<GlBuffer, 2> polarization;  // cells x poles records each
  GlProgram gatherKernel;
  GlBuffer samplePoints;
  GlBuffer samples;
  size_t samplePointCount = 0;
  GlBuffer cpmlProfile;
  std::array<GlBuffer, 2> cpmlAuxiliary;
  GlBuffer electricCoefficients;
  GlBuffer tmFactors;  // a TM study's update factors, one record per cell
  std::array<FieldTimingSlot, kFieldTimingSlots> timing;
  bool timingEnabled = false;
  int32_t timingSlot = -1;  // the slot of the batch being measured, -1 none
  uint64_t generation = 0;
  double averageStepMs = 0.0;
  bool electromagnetic = false;
  GlProgram prepareKernel;
  GlProgram iterateKernel;
  GlProgram finishKernel;
  GlBuffer permittivity;
  GlBuffer tensorWork;
  std::array<GlBuffer, 2> tensorIteration;
  GlBuffer iterationConstants;
  int32_t iterationCount = 0;
  double couplingRatio = 0.0;
  GlProgram surfaceProgram;
  GlProgram flatSurfaceProgram;  // without relief: the region as one quad
  GlBuffer fieldConstants;
  GlBuffer surfaceConstants;
  GlBlendState blend;
  uint64_t configurationHash = 0;
  uint64_t stepCount = 0;
  int32_t scalarIndex = 0;
  int32_t polarizationIndex = 0;
  bool configured = false;
  FieldStudy study;
  // Bound where a kernel declares a buffer the study does not have, and the surface's empty
  // vertex input.
  GlBuffer placeholder;
  GlVertexArray emptyInput;
  FieldCpuState cpu;
  std::optional<FieldColourKey> coloured;  // what the colour texture holds, when known
  WorkerPool* workers = nullptr;  // the CPU engine's threads: the shared pool unless set
  WorkerPool& workerPool() const { return workers ? *workers : sharedWorkerPool(); }

  FieldGpu();

  // Keeps the device; the field stays unconfigured until configure.
  void attach(GlContext* device, ComputeEngine engine);
  // Builds the study and its resources when the hash of what it depends on changed; true then.
  bool configure(const Project& project, glm::vec2 planMin, glm::vec2 planMax,
                 const FieldSettings& settings);
  void createShaders();
  void configureElectromagnetic();
  void configureTensorCoupling();
  // Back to step 0 with a zero field; nothing when not configured.
  void reset();

  // Advances towards `timeNs` by at most maxSteps steps, then colours the field; true when the
  // target step is reached. The callback gets the simulated time every fieldCallbackInterval
  // steps.
  bool advance(double timeNs, const FieldSettings& settings, int32_t maxSteps,
               const FieldStepCallback& callback = {});
  int32_t gpuStepsPerFrame(double budgetMs);
  void colorize(const FieldSettings& settings);
  void stepElectromagnetic();
  void solveTensorCoupling();
  void beginTiming();

  // The field at probes A and B, NaN outside the study; (0, 0) when not configured.
  glm::vec2 readProbes(glm::vec2 a, glm::vec2 b);
  // (w, 0, mean p, mean q) per plan point; empty in a scalar study or for no points.
  std::vector<glm::vec4> gatherSamples(const std::vector<glm::vec2>& points);
  // One record per 16 x 16 tile; empty in a scalar study or before the first step.
  std::vector<DiagnosticTile> diagnose();
  // (u, v) per cell, or (w, 0) in an electromagnetic study.
  std::vector<glm::vec2> readScalarState();
  // (a, b, p, q) per cell.
  std::vector<glm::vec4> readElectromagneticState();
  // Draws the surface into the bound target with the camera's view-projection in `camera`.
  void drawSurface(const GlBuffer& camera, const GlSampler& sampler, const FieldSettings& display,
                   float baseHeight);

  // The CPU engine's parts (field_gpu_cpu.cpp).
  void resetOnCpu();
  // `steps` steps from stepCount (which the caller advances) on the thread count learnt so far,
  // keeping the state before the last.
  void stepOnCpu(int32_t steps);
  void colorizeOnCpu(const FieldSettings& settings);
  // Brings the scalar texture up to the state on the CPU engine (the surface draw samples it);
  // nothing on the GPU engine, whose kernels write it.
  void uploadScalarField();
  glm::vec2 readProbesOnCpu(glm::vec2 a, glm::vec2 b) const;
  std::vector<DiagnosticTile> diagnoseOnCpu() const;
};

// Throws the GPU error of the field's operation for a failed call (glError not GL_NO_ERROR).
void checkFieldGpu(uint32_t glError);

}  // namespace pelk
