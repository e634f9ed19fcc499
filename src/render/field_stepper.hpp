#pragma once
// One running 2D wave field: its study and the textures that the views, the surface draw and the
// readbacks read, advanced in bounded batches, coloured, sampled and drawn, on the engine that
// attach chose: the GL kernels (render/field_gl_engine.hpp) or the CPU engine
// (field2d/field_cpu_engine.hpp), whose field and colours are uploaded into the same textures,
// so the callers never know which engine ran.
//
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
#include "field2d/field_cpu_engine.hpp"
#include "field2d/field_readout.hpp"
#include "field2d/field_settings.hpp"
#include "field2d/field_state.hpp"
#include "field2d/field_study.hpp"
#include "platform/gl/gl_objects.hpp"
#include "render/compute_engine.hpp"
#include "render/field_gl_engine.hpp"

namespace pelk {

struct GlContext;
struct Project;

constexpr int32_t kSurfaceQuads = 256;  // per side
constexpr int32_t kSurfaceVertices = kSurfaceQuads * kSurfaceQuads * 6;
constexpr int32_t kFlatSurfaceVertices = 6;
constexpr int32_t kFieldTimingSlots = 3;

namespace field_binding {
constexpr unsigned kCameraConstants = 0;
constexpr unsigned kSurfaceConstants = 1;

constexpr unsigned kSurfaceField = 3;
constexpr unsigned kSurfaceColour = 4;
constexpr unsigned kSurfaceCoefficients = 5;
}  // namespace field_binding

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

// One batch's time measurement: two timestamps on the GPU engine, the steady clock on the CPU.
struct FieldTimingSlot {
  GlQuery begin;
  GlQuery end;
  uint64_t steps = 0;
  uint64_t generation = 0;
  bool pending = false;
  double cpuMs = 0.0;
};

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

using FieldStepCallback = std::function<void(double)>;

struct FieldStepper {
  GlContext* device = nullptr;  // the device and its immediate context are one GL context
  ComputeEngine engine = ComputeEngine::gpu;
  std::array<GlTexture, 2> scalarField;  // rg32f pair
  GlTexture scalarCoefficients;          // rg32f
  GlTexture colour;                      // rgba8, the colour pass's image
  int32_t scalarIndex = 0;               // the scalar texture that holds the field
  std::array<FieldTimingSlot, kFieldTimingSlots> timing;
  bool timingEnabled = false;
  int32_t timingSlot = -1;  // the slot of the batch being measured, -1 none
  uint64_t generation = 0;
  double averageStepMs = 0.0;
  bool electromagnetic = false;
  GlProgram surfaceProgram;
  GlProgram flatSurfaceProgram;  // without relief: the region as one quad
  GlBuffer surfaceConstants;
  GlBlendState blend;
  uint64_t configurationHash = 0;
  uint64_t stepCount = 0;
  bool configured = false;
  FieldStudy study;
  GlVertexArray emptyInput;  // the surface's
  FieldGlEngine gl;    // the GPU engine's kernels and buffers; empty on the CPU engine
  FieldCpuEngine cpu;  // the CPU engine's state; empty on the GPU engine
  std::optional<FieldColourKey> coloured;  // what the colour texture holds, when known
  WorkerPool* workers = nullptr;  // the CPU engine's threads: the shared pool unless set
  WorkerPool& workerPool() const { return workers ? *workers : sharedWorkerPool(); }

  FieldStepper();

  // Keeps the device; the field stays unconfigured until configure.
  void attach(GlContext* device, ComputeEngine engine);
  // Builds the study and its resources when the hash of what it depends on changed; true then.
  bool configure(const Project& project, glm::vec2 planMin, glm::vec2 planMax,
                 const FieldSettings& settings);
  void createShaders();
  // Back to step 0 with a zero field; nothing when not configured.
  void reset();

  // Advances towards `timeNs` by at most maxSteps steps, then colours the field; true when the
  // target step is reached. The callback gets the simulated time every fieldCallbackInterval
  // steps.
  bool advance(double timeNs, const FieldSettings& settings, int32_t maxSteps,
               const FieldStepCallback& callback = {});
  int32_t stepsPerFrame(double budgetMs);
  void colorize(const FieldSettings& settings);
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

  // Brings the scalar texture up to the state on the CPU engine (the surface draw samples it);
  // nothing on the GPU engine, whose kernels write it.
  void uploadScalarField();
};

}  // namespace pelk
