#include "solver/volume_stepper.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/sysinfo.hpp"
#include "platform/worker_pool.hpp"
#include "render/gpu_error.hpp"
#include "render/gpu_profiler.hpp"
#include "volume/construction_stop.hpp"

namespace pelk {
namespace {

constexpr uint64_t kSlackBytes = 33554432;  // 32 MiB
constexpr double kBudgetShare = 0.8;
constexpr uint64_t kLocalTermBytes = 768;

uint64_t textureBytes(const GlTexture& t) {
  return uint64_t(t.width) * uint64_t(t.height) * uint64_t(std::max(t.depth, 1)) *
         texelBytes(t.format);
}

void addTexture(VolumeMemoryGroup& group, const GlTexture& t) {
  if (!t) return;
  group.bytes += textureBytes(t);
  ++group.textures;
}

void addBuffer(VolumeMemoryGroup& group, const GlBuffer& b) {
  if (!b) return;
  group.bytes += b.bytes;
  ++group.buffers;
}

// What the device can still give: its budget and usage, or on a device without a memory query
// (a software rasterizer, whose textures are host memory) the host's available memory.
void memoryFigures(const GlContext* device, uint64_t& budget, uint64_t& usage) {
  const VideoMemoryInfo info = queryVideoMemory(device);
  if (info.valid) {
    budget = info.local.budget;
    usage = info.local.currentUsage;
  } else {
    budget = systemMemory().availableBytes;
    usage = 0;
  }
}

}  // namespace

PoleAtlas planPoleAtlas(const std::array<int32_t, 3>& size, uint32_t poles) {
  if (poles > kMaxVolumePoles) throw std::invalid_argument("Invalid volume pole atlas");
  for (int32_t n : size)
    if (n < 1 || n > kMaxVolumeTextureSize) throw std::invalid_argument("Invalid volume pole atlas");
  PoleAtlas a;
  a.size = size;
  a.atlas = size;
  a.poles = poles;
  a.axis = 0;
  for (uint32_t axis = 1; axis < 3; ++axis)
    if (size[axis] < size[a.axis]) a.axis = axis;
  a.atlas[a.axis] = size[a.axis] * int32_t(std::max(poles, 1u));
  if (a.atlas[a.axis] > kMaxVolumeTextureSize)
    throw std::invalid_argument(
        "This dispersive field exceeds the texture capacity. Shorten the smallest region "
        "dimension or reduce Grid resolution.");
  return a;
}

uint64_t texelBytes(GlFormat format) {
  switch (format) {
    case GlFormat::rgba32f: return 16;
    case GlFormat::rgba8: return 4;
    default: throw std::runtime_error("Unaccounted volume texture format");
  }
}

uint64_t volumeStepperNeededBytes(const VolumeGrid& grid) {
  uint64_t terms = 0;
  for (const LocalRelaxationCell& cell : grid.local) terms += cell.poles.size();
  const uint64_t poles = grid.poles;
  const uint64_t perCell = (grid.cpml ? 160 : 96) + 32 * poles +
                           (grid.tensors.empty() ? 0 : 96 * poles + 320);
  return kLocalTermBytes * terms + uint64_t(grid.cells.size()) * perCell + kSlackBytes;
}

bool exceedsVolumeMemory(uint64_t needed, uint64_t budget, uint64_t usage, uint64_t held) {
  const uint64_t free = budget > usage ? budget - usage : 0;
  return double(needed) > kBudgetShare * (double(free) + double(held));
}

std::array<VolumeSourceRecord, kMaxVolumeSources> volumeSourceRecords(const VolumeGrid& grid) {
  std::array<VolumeSourceRecord, kMaxVolumeSources> records{};
  for (size_t s = 0; s < grid.sources.size() && s < records.size(); ++s)
    records[s] = volumeSourceRecord(grid, grid.sources[s]);
  return records;
}

void VolumeStepper::attach(GlContext* d, ComputeEngine e) {
  device = d;
  engine = e;
}

bool VolumeStepper::configured() const {
  return engine == ComputeEngine::cpu ? cpuConfigured : bool(fieldTextures[0]);
}

void VolumeStepper::check(std::source_location where) const {
  const uint32_t code = takeGlError();
  if (code == kGlNoError) return;
  const uint32_t reason = device ? glResetStatus() : 0;
  std::string text = fmt::format("Volumetric GPU operation failed in {} at line {}: GL 0x{:04x} {}",
                                 where.function_name(), where.line(), code, glCodeName(code));
  if (device) text += fmt::format(", device reason 0x{:x}", reason);
  text += fmt::format(", grid {}x{}x{}, step {}", grid.size[0], grid.size[1], grid.size[2],
                      stepCount);
  throw makeGpuError(code, reason, text);
}

void VolumeStepper::configure(const VolumeGrid& g, const std::stop_token& stop) {
  configureFrom(g, stop, [&] { grid = g; });
}

void VolumeStepper::configure(VolumeGrid&& g, const std::stop_token& stop) {
  configureFrom(g, stop, [&] { grid = std::move(g); });
}

// `keepGrid` makes `grid` the new grid; `g` is not read after it.
void VolumeStepper::configureFrom(const VolumeGrid& g, const std::stop_token& stop,
                              const std::function<void()>& keepGrid) {
  validateVolumeGrid(g);
  pollSolveSetUpStop(stop);
  if (!device && engine == ComputeEngine::gpu)
    throw std::runtime_error("Volume GPU is not attached");
  uint64_t budget = 0, usage = 0;
  memoryFigures(device, budget, usage);
  if (budget > 0) {
    const VolumeStepperMemory m = memoryUsage();
    uint64_t held = m.textures.bytes + m.tensor.bytes + m.buffers.bytes;
    if (cpuConfigured) held += volumeCpuEngineBytes(grid);
    if (exceedsVolumeMemory(volumeStepperNeededBytes(g), budget, usage, held))
      throw std::runtime_error(
          "This field needs more GPU memory than is currently available. Reduce Grid resolution "
          "or shorten one region dimension, then rebuild.");
  }
  // The texture capacity of the pole atlas is known before anything changes.
  const PoleAtlas plannedAtlas =
      engine == ComputeEngine::gpu && g.poles > 0 ? planPoleAtlas(g.size, g.poles) : PoleAtlas{};

  // From here on a failure leaves the solver unconfigured rather than half rebuilt.
  try {
    keepGrid();
    pollSolveSetUpStop(stop);
    atlas = plannedAtlas;
    sourceRecords = volumeSourceRecords(grid);
    injection = volumeInjection(grid);
    stepCount = 0;
    if (engine == ComputeEngine::cpu) {
      cpu = VolumeCpuEngine{};
      cpuConfigured = false;
      // The drawing's copies of the field are made again for the new grid.
      for (GlTexture& t : fieldTextures) t = {};
      for (GlTexture& t : materialTextures) t = {};
      spriteListReady = false;
      spriteListKey = {};
      cpu = makeVolumeCpuEngine(grid, pool ? pool : &sharedWorkerPool(), stop);
      cpuConfigured = true;
      return;
    }
    tensor.configure(device, grid);
    materialCache = {};
    buildMaterialClasses();
    loadKernels();
    if (!constants) {
      constants = createGlBuffer(kVolumeConstantBytes);
      check();
    }
    createTextures();
    buildMaterialCache();
    if (configured()) clear();
  } catch (...) {
    for (GlTexture& t : fieldTextures) t = {};
    tensor = VolumeTensorGpu{};
    cpu = VolumeCpuEngine{};
    cpuConfigured = false;
    stepCount = 0;
    throw;
  }
}

void VolumeStepper::clear() {
  ++fieldRevision;
  if (!configured()) return;
  stepCount = 0;
  if (engine == ComputeEngine::cpu) {
    clearVolumeCpuEngine(cpu);
    return;
  }
  tensor.reset();
  if (poleState) clearGlTexture(poleState);
  for (const GlTexture& t : fieldTextures) clearGlTexture(t);
  for (const GlTexture& t : cpmlTextures)
    if (t) clearGlTexture(t);
  check();
}

std::vector<VolumeValue> VolumeStepper::read() const {
  if (!configured()) throw std::runtime_error("Volume GPU not configured");
  if (engine == ComputeEngine::cpu) return readVolumeCpuEngine(cpu);
  glBarrier(gl_barrier::kTextureUpdate);
  std::vector<VolumeValue> out(grid.cells.size());
  for (size_t t = 0; t < fieldTextures.size(); ++t) {
    const std::vector<uint8_t> bytes = readGlTexture(fieldTextures[t]);
    check();
    for (size_t n = 0; n < out.size(); ++n) {
      std::array<float, 3>& target = t == 0   ? out[n].electricA
                                     : t == 1 ? out[n].electricB
                                     : t == 2 ? out[n].magneticA
                                              : out[n].magneticB;
      std::memcpy(target.data(), bytes.data() + 16 * n, 12);
    }
  }
  return out;
}

void VolumeStepper::reset(const std::vector<VolumeValue>& state,
                      const std::vector<VolumeValue>* cpmlState) {
  ++fieldRevision;
  if (cpmlState) {
    if (!grid.cpml || cpmlState->size() != state.size())
      throw std::runtime_error("Invalid initial CPML state");
    for (const VolumeValue& v : *cpmlState)
      for (const auto* part : {&v.electricA, &v.electricB, &v.magneticA, &v.magneticB})
        for (float x : *part)
          if (!std::isfinite(x)) throw std::runtime_error("Nonfinite initial CPML state");
  }
  if (!configured() || state.size() != grid.cells.size())
    throw std::runtime_error("Invalid volume reset state");
  // A non-finite value would spread over the whole field within a few steps.
  for (const VolumeValue& v : state)
    for (const auto* part : {&v.electricA, &v.electricB, &v.magneticA, &v.magneticB})
      for (float x : *part)
        if (!std::isfinite(x)) throw std::runtime_error("Nonfinite initial volume state");
  stepCount = 0;
  if (engine == ComputeEngine::cpu) {
    loadVolumeCpuEngine(cpu, state, cpmlState);
    return;
  }
  tensor.reset();
  if (poleState) clearGlTexture(poleState);
  for (const GlTexture& t : cpmlTextures)
    if (t) clearGlTexture(t);
  std::vector<VolumeRegister> texels(state.size());
  auto upload = [&](const std::vector<VolumeValue>& values, const GlTexture& target, size_t t) {
    for (size_t n = 0; n < values.size(); ++n) {
      const VolumeValue& v = values[n];
      const std::array<float, 3>& part = t == 0   ? v.electricA
                                         : t == 1 ? v.electricB
                                         : t == 2 ? v.magneticA
                                                  : v.magneticB;
      texels[n] = {part[0], part[1], part[2], 0.0f};
    }
    uploadGlTexture(target, texels.data());
  };
  for (size_t t = 0; t < fieldTextures.size(); ++t) {
    upload(state, fieldTextures[t], t);
    if (cpmlState) upload(*cpmlState, cpmlTextures[t], t);
  }
  check();
}

VolumeStepperMemory VolumeStepper::memoryUsage() const {
  VolumeStepperMemory m;
  for (const GlTexture& t : fieldTextures) addTexture(m.textures, t);
  for (const GlTexture& t : cpmlTextures) addTexture(m.textures, t);
  for (const GlTexture& t : materialTextures) addTexture(m.textures, t);
  addTexture(m.textures, cpmlProfile);
  addTexture(m.textures, poleSusceptibility);
  addTexture(m.textures, poleState);
  m.tensor = tensor.memoryUsage();
  addBuffer(m.buffers, constants);
  addBuffer(m.buffers, materialCache);
  addBuffer(m.buffers, samplePoints);
  for (const GlBuffer& b : sampleSlots) addBuffer(m.readback, b);
  addBuffer(m.buffers, workBuffer);
  addBuffer(m.buffers, viewConstants);
  addTexture(m.buffers, image);
  return m;
}

}  // namespace pelk
