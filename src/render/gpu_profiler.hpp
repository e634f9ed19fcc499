#pragma once
// GPU timing of the scene render with timestamp queries, collected without waiting, and the
// adapter's video-memory figures.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/gl_objects.hpp"

namespace pelk {

struct GlContext;

constexpr int kProfilerSlots = 64;
constexpr int kProfiledPasses = 7;
constexpr std::size_t kPassSampleReserve = 20000;

// Pass indices of the profiler, in the order of their names below (not the order they run).
enum ScenePass : int {
  kParticleGenerationPass = 0,
  kOpaqueArchitecturePass = 1,
  kAmbientShadingPass = 2,
  kTranslucentArchitecturePass = 3,
  kWaveVisualsPass = 4,
  kRadioVolumePass = 5,
  kAntialiasingPass = 6,
};
inline constexpr std::array<const char*, kProfiledPasses> kScenePassNames = {
    "particle_generation", "opaque_architecture", "ambient_shading",
    "translucent_architecture", "wave_visuals", "radio_volume", "antialiasing"};

// GL timestamps count nanoseconds and have no disjoint query: intervals are never disjoint.
constexpr double kTimestampFrequency = 1e9;

struct GpuProfilerSlot {
  GlQuery frameBegin;
  GlQuery frameEnd;
  std::array<GlQuery, kProfiledPasses> passBegin;
  std::array<GlQuery, kProfiledPasses> passEnd;
  std::array<bool, kProfiledPasses> passActive{};
  bool pending = false;  // a finished frame whose results are not yet collected
};

struct GpuProfiler;

// Ends the frame's recording when it goes out of scope, also on failure.
struct GpuFrameScope {
  GpuProfiler* profiler = nullptr;
  explicit GpuFrameScope(GpuProfiler* p) : profiler(p) {}
  GpuFrameScope(const GpuFrameScope&) = delete;
  GpuFrameScope& operator=(const GpuFrameScope&) = delete;
  ~GpuFrameScope();
};

// Writes the pass's end timestamp when it goes out of scope, if it wrote the begin.
struct GpuPassScope {
  GpuProfiler* profiler = nullptr;
  int pass = 0;
  GpuPassScope(GpuProfiler* p, int passIndex);
  GpuPassScope(const GpuPassScope&) = delete;
  GpuPassScope& operator=(const GpuPassScope&) = delete;
  ~GpuPassScope();
};

struct GpuProfiler {
  std::array<GpuProfilerSlot, kProfilerSlots> slots;
  int32_t currentSlot = -1;
  std::vector<double> frameSamples;                              // ms
  std::array<std::vector<double>, kProfiledPasses> passSamples;  // ms
  int64_t droppedFrames = 0;

  // Records nothing unless the calling thread's profiling record is enabled.
  GpuFrameScope beginFrame();
  GpuPassScope beginPass(int pass);
  // Empties the sample lists (keeping their capacity) and the dropped-frame count.
  void clearSamples();
};

// Creates the missing queries of every slot and pre-sizes the pass lists; throws "Profile
// timestamp setup failed" when a query cannot be made.
void createTimestampQueries(GpuProfiler& profiler);
// Moves every finished slot's times into the sample lists; slots whose results are not ready
// stay pending.
void collectTimestampQueries(GpuProfiler& profiler);

struct VideoMemorySegment {
  std::uint64_t budget = 0;
  std::uint64_t currentUsage = 0;
  std::uint64_t availableForReservation = 0;
  std::uint64_t currentReservation = 0;
};

struct VideoMemoryInfo {
  VideoMemorySegment local;
  VideoMemorySegment nonLocal;
  bool nonLocalPresent = false;
  bool valid = false;
};

// The local budget and usage where the driver reports them; invalid without a device and on
// drivers without a memory query (Mesa llvmpipe, whose video memory is host memory: memory
// checks there use the host's available memory instead).
VideoMemoryInfo queryVideoMemory(const GlContext* device);

// "%f": fixed notation with six decimals, independent of the locale.
std::string floatToText(double value);

}  // namespace pelk
