#pragma once
// The time stepper of one local volume: one interface over its engines, the GL engine
// (volume_gl_engine.hpp) or the CPU engine (volume_cpu_stepper.hpp), with the same operations
// and the same fields. The engine is chosen at attach; the callers never know which one ran.
// Each operation dispatches once to the engine's own function; the grid, the step count and the
// field image are the stepper's.
//
// The reference step (volume_engine/reference_step.hpp) is no engine here: it advances a state
// handed to it one cell at a time, with no field of its own to sample or draw, and serves as the
// oracle of both engines.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <source_location>
#include <span>
#include <stop_token>
#include <vector>

#include "platform/gl/gl_context.hpp"
#include "platform/gl/gl_objects.hpp"
#include "render/compute_engine.hpp"
#include "solver/volume_stepper_records.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_value.hpp"
#include "volume_engine/volume_source_record.hpp"

namespace pelk {

struct VolumeCpuEngine;  // volume_engine/cpu_engine.hpp
struct VolumeSpriteRecord;  // solver/volume_image_cpu.hpp
struct VolumeEngine;     // solver/volume_engine.hpp
struct WorkerPool;

constexpr uint32_t kMaxVolumeStepsPerCall = 4096;

// The memory a configuration needs on the device, with 32 MiB of slack.
uint64_t volumeStepperNeededBytes(const VolumeGrid& grid);
// The budget rule: refused when needed exceeds 80 % of what the device can still give plus
// what the solver already holds.
bool exceedsVolumeMemory(uint64_t needed, uint64_t budget, uint64_t usage, uint64_t held);

// What the field image shows: the stored field, the total field (the incident wave added where
// the stored field is the scattered one) or the scattered field.
enum class VolumeFieldView : uint32_t { stored = 0, total = 1, scattered = 2 };

// Where a placed field image goes: the scene camera (row-vector view-projection, depth 0..1),
// the position of cell 0 in plan coordinates (x, y, height; m) and the scene's framebuffer.
struct VolumePlacement {
  std::array<float, 16> viewProjection{};
  std::array<float, 3> origin{};
  const GlFramebuffer* target = nullptr;  // colour and depth
  float opacity = 1.0f;                   // clamped to [0, 1]
  int32_t spritesPerAxis = 32;            // clamped to 16 .. 48
  // The CPU engine's field is being stepped off this thread: the sprites drawn are the ones
  // coloured before (prepareCpuSprites, showCpuSprites), whatever the field or the settings are
  // now.
  bool fieldInUse = false;
};

struct VolumeStepper {
  GlContext* device = nullptr;  // the device and its immediate context are one GL context
  WorkerPool* pool = nullptr;   // the CPU engine's threads; null: the shared pool
  // The engine attach chose; null before the first attach or configure, which reads as an
  // unconfigured GL engine.
  std::unique_ptr<VolumeEngine> engine;
  // The configured grid. The CPU engine keeps it without its per-cell lists (the cell records
  // and the tensor lists): its own arrays hold what it needs of them, and whoever needs them reads
  // the grid it configured the stepper from.
  VolumeGrid grid;
  uint64_t stepCount = 0;
  // Moves on whenever the field changes; the CPU engine's drawing copies remember the one they
  // hold.
  uint64_t fieldRevision = 0;
  // The field image (volume_view.cpp), drawn from either engine; the framebuffer stands for the
  // render-target view.
  GlTexture image;
  GlFramebuffer imageTarget;
  GlProgram viewShaders;
  GlProgram viewportShaders;
  GlBuffer viewConstants;
  GlSampler sampler;
  GlVertexArray noVertices;
  int32_t imageWidth = 0;
  // Sprites per axis at most; a software rasterizer runs every sprite on the CPU.
  int32_t latticeCap = 48;
  int32_t imageHeight = 0;

  VolumeStepper();
  ~VolumeStepper();
  VolumeStepper(VolumeStepper&&) noexcept;
  VolumeStepper& operator=(VolumeStepper&&) noexcept;

  // Keeps the device and chooses the engine (a new one when the choice changes); the solver
  // stays unconfigured until configure.
  void attach(GlContext* device, ComputeEngine engine);
  // Validates the grid, checks the memory budget, then (re)builds everything the grid needs
  // and clears the field. Throws; a stop request ends it between its stages as a refusal
  // would.
  void configure(const VolumeGrid& grid, const std::stop_token& stop = {});
  // As configure, taking the grid over instead of copying it.
  void configure(VolumeGrid&& grid, const std::stop_token& stop = {});
  // Zero field, poles and absorber state at step 0; nothing when not configured.
  void clear();
  // Advances `count` steps (at most 4096). Throws std::runtime_error.
  void step(uint32_t count);
  // Counts `count` steps the CPU engine's field already made (a batch that ran off this thread).
  void countSteps(uint32_t count);
  // The state, one value per cell in cell order. Throws when not configured.
  std::vector<VolumeValue> read() const;
  // Restarts at step 0 from `state` and, when given, the CPML state (its four vectors are the
  // four CPML textures). Throws std::runtime_error.
  void reset(const std::vector<VolumeValue>& state, const std::vector<VolumeValue>* cpmlState);
  VolumeStepperMemory memoryUsage() const;
  bool configured() const;

  // Queues the interpolation of the electric (or magnetic) field at up to 65,536 points (m, grid
  // frame) into readback slot 0 or 1. Throws std::runtime_error.
  void submitField(const std::vector<VolumePoint>& points, bool magnetic, uint32_t slot);
  // Waits for the slot and returns its first `count` samples.
  std::vector<VolumePoint> collectField(size_t count, uint32_t slot);
  std::vector<VolumePoint> sampleElectric(const std::vector<VolumePoint>& points);
  // Both fields, both queued before the first wait.
  VolumeFieldSamples sampleFields(const std::vector<VolumePoint>& points);
  // Both fields at several sets of points, each into its own floats, in one pass of the CPU
  // engine's pool. False when a sample is not finite. Throws as sampleFields for each set.
  bool sampleFieldSets(std::span<const VolumeSampleSet> sets);
  // Component electric[i] of the electric field and, unless `magnetic` is empty, component
  // magnetic[i] of the magnetic field at point i (0..2 each, one per point): what a measurement
  // keeps of the lattice flux and of the loss edges, without gathering the other components.
  VolumeComponentSamples sampleComponents(const std::vector<VolumePoint>& points,
                                          const std::vector<uint8_t>& electric,
                                          const std::vector<uint8_t>& magnetic);
  // Per source, the electric field projected on its normalised current distribution (V/m).
  std::vector<double> sampleSourceFields();
  // Refuses an unconfigured stepper and an empty or oversized set of points.
  void checkSampleRequest(const std::vector<VolumePoint>& points) const;

  // The field image, standalone (an orbiting view of yaw and pitch, radians) or placed in the
  // scene; colour scale s > 0, component 0..2 or 3 for the magnitude. Throws
  // std::runtime_error (volume_view.cpp).
  const GlTexture* render(int32_t width, int32_t height, float yaw, float pitch, float scale,
                          int32_t component, VolumeFieldView view,
                          const VolumePlacement* placement);
  // The last standalone image, rows top to bottom, each pixel B, G, R, 255.
  std::vector<uint8_t> imageBgra() const;
  // The CPU engine's electric field and materials into the textures the drawing reads; nothing
  // on the GL engine.
  void uploadCpuFieldTextures();
  // The CPU engine's placed sprites coloured from its field under these settings (as render
  // takes them), unless already made from this field with these settings; nothing on the GL
  // engine.
  void prepareCpuSprites(float scale, int32_t component, int32_t spritesPerAxis);
  // The same colouring into `sprites` without GL, on whatever thread owns the field; returns
  // the sprites per axis they are made on (0 and nothing on the GL engine).
  int32_t colourCpuSprites(float scale, int32_t component, int32_t spritesPerAxis,
                           std::vector<VolumeSpriteRecord>& sprites) const;
  // Sprites coloured so from the field as it is now become the ones the scene draws.
  void showCpuSprites(const std::vector<VolumeSpriteRecord>& sprites, float scale,
                      int32_t component, int32_t lattice);
  // Throws the solver's GPU error when GL reports one.
  void check(std::source_location where = std::source_location::current()) const;
};

// The engine attach chose.
ComputeEngine volumeStepperEngine(const VolumeStepper& stepper);
// Where the stepper's steps run: true off the interface frame, on a worker (the engine needs no
// GL context), false on the frame. Whoever decides where to step asks this, not the engine.
bool stepsOffFrame(const VolumeStepper& stepper);
// The CPU engine's field and coefficients; null on the GL engine.
VolumeCpuEngine* volumeCpuEngine(VolumeStepper& stepper);

// The kernels' source record of every source of the grid, zero beyond them.
std::array<VolumeSourceRecord, kMaxVolumeSources> volumeSourceRecords(const VolumeGrid& grid);

}  // namespace pelk
