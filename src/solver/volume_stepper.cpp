/*
 * Runs a volume solver whose engine, CPU or GL, sits in one variant: choosing it, admitting a
 * grid, building, stepping, reading, resetting and adding up memory. Preconditions are checked
 * here, then std::visit hands the call to the overload for the engine held. Grid, step count and
 * field revision stay in the stepper, and the engine functions reach them through the reference
 * they are given. A successful configure must come before step, read or reset; attach before it
 * settles the engine.
 */
#include "solver/volume_stepper.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "platform/sysinfo.hpp"
#include "render/gpu_error.hpp"
#include "render/gpu_profiler.hpp"
#include "solver/volume_engine.hpp"
#include "volume/construction_stop.hpp"
#include "volume/volume_grid_lists.hpp"

namespace pelk {
namespace {

constexpr uint64_t kSlackBytes = 33554432;  // 32 MiB
constexpr double kBudgetShare = 0.8;
constexpr uint64_t kLocalTermBytes = 768;

// A depth of 0 counts as one layer, and each factor is widened before multiplying: 256 x 256 x 256
// texels of rgba32f give 16,777,216 x 16 = 268,435,456 bytes.
uint64_t textureBytes(const GlTexture& t) {
  return uint64_t(t.width) * uint64_t(t.height) * uint64_t(std::max(t.depth, 1)) *
         texelBytes(t.format);
}

// What the device can still give: its budget and usage, or on a device without a memory query
// (a software rasterizer, whose textures are host memory) the host's available memory.
void memoryFigures(const GlContext* device, uint64_t& budget, uint64_t& usage) {
  const VideoMemoryInfo info = queryVideoMemory(device);
  if (info.valid) {
    budget = info.local.budget;
    usage = info.local.currentUsage;
  } else {
    // Available memory already leaves out what is in use, so usage is zero here; a real figure
    // would be subtracted a second time in exceedsVolumeMemory.
    budget = systemMemory().availableBytes;
    usage = 0;
  }
}

void checkFiniteState(const std::vector<VolumeValue>& values, const char* refusal) {
  for (const VolumeValue& v : values)
    for (const auto* part : {&v.electricA, &v.electricB, &v.magneticA, &v.magneticB})
      for (float x : *part)
        if (!std::isfinite(x)) throw std::runtime_error(refusal);
}

}  // namespace

uint64_t texelBytes(GlFormat format) {
  switch (format) {
    case GlFormat::rgba32f: return 16;
    case GlFormat::rgba8: return 4;
    // Throwing keeps a new format from being counted as zero bytes, which would understate what
    // the solver holds.
    default: throw std::runtime_error("Unaccounted volume texture format");
  }
}

void addVolumeTexture(VolumeMemoryGroup& group, const GlTexture& t) {
  if (!t) return;
  group.bytes += textureBytes(t);
  ++group.textures;
}

void addVolumeBuffer(VolumeMemoryGroup& group, const GlBuffer& b) {
  if (!b) return;
  group.bytes += b.bytes;
  ++group.buffers;
}

// A grid of 1,000,000 cells with CPML and neither tensors nor local cells needs 160,000,000 bytes,
// plus the model's bytes per cell and the slack. Local cells add 768 bytes for each of their
// poles.
uint64_t volumeStepperNeededBytes(const VolumeGrid& grid) {
  uint64_t terms = 0;
  for (const LocalRelaxationCell& cell : grid.local) terms += cell.poles.size();
  // Widened so the tensor term is computed in 64 bits; two poles make 96 x 2 + 320 = 512 bytes per
  // cell.
  const uint64_t poles = grid.poles;
  const uint64_t perCell = (grid.cpml ? 160 : 96) + volumeModelBytesPerCell(grid) +
                           (grid.tensors.empty() ? 0 : 96 * poles + 320);
  return kLocalTermBytes * terms + uint64_t(grid.cells.size()) * perCell + kSlackBytes;
}

bool exceedsVolumeMemory(uint64_t needed, uint64_t budget, uint64_t usage, uint64_t held) {
  // Usage can exceed the budget; without the clamp the unsigned difference would wrap to a huge
  // amount of free memory. With needed 900, budget 1000, usage 400 and held 300, the limit is 0.8
  // x (600 + 300) = 720, so the grid is refused.
  const uint64_t free = budget > usage ? budget - usage : 0;
  return double(needed) > kBudgetShare * (double(free) + double(held));
}

std::array<VolumeSourceRecord, kMaxVolumeSources> volumeSourceRecords(const VolumeGrid& grid) {
  std::array<VolumeSourceRecord, kMaxVolumeSources> records{};
  for (size_t s = 0; s < grid.sources.size() && s < records.size(); ++s)
    records[s] = volumeSourceRecord(grid, grid.sources[s]);
  return records;
}

// Defaulted here rather than in the header because unique_ptr needs the complete VolumeEngine to
// destroy it.
VolumeStepper::VolumeStepper() = default;
VolumeStepper::~VolumeStepper() = default;
VolumeStepper::VolumeStepper(VolumeStepper&&) noexcept = default;
VolumeStepper& VolumeStepper::operator=(VolumeStepper&&) noexcept = default;

// Null means either that no engine exists yet or that the variant holds the GL engine.
VolumeCpuStepper* volumeCpuStepper(VolumeStepper& s) {
  return s.engine ? std::get_if<VolumeCpuStepper>(&s.engine->implementation) : nullptr;
}

const VolumeCpuStepper* volumeCpuStepper(const VolumeStepper& s) {
  return s.engine ? std::get_if<VolumeCpuStepper>(&s.engine->implementation) : nullptr;
}

void VolumeStepper::attach(GlContext* d, ComputeEngine e) {
  device = d;
  // Must precede the early return: a missing engine reads as gpu, so attaching gpu first would
  // otherwise return with no engine made.
  if (!engine) engine = std::make_unique<VolumeEngine>();
  // Attaching the engine already held keeps its configuration and field; a different choice
  // destroys both through emplace.
  if (e == volumeStepperEngine(*this)) return;
  if (e == ComputeEngine::cpu)
    engine->implementation.emplace<VolumeCpuStepper>();
  else
    engine->implementation.emplace<VolumeGlEngine>();
}

ComputeEngine volumeStepperEngine(const VolumeStepper& s) {
  return volumeCpuStepper(s) ? ComputeEngine::cpu : ComputeEngine::gpu;
}

bool stepsOffFrame(const VolumeStepper& s) { return computesOffFrame(volumeStepperEngine(s)); }

VolumeCpuEngine* volumeCpuEngine(VolumeStepper& s) {
  VolumeCpuStepper* e = volumeCpuStepper(s);
  return e ? &e->cpu : nullptr;
}

bool VolumeStepper::configured() const {
  return engine && std::visit([](const auto& e) { return volumeEngineConfigured(e); },
                              engine->implementation);
}

void VolumeStepper::check(std::source_location where) const {
  // The default argument of `where` is evaluated at the call site, so the message names the
  // function that called check, not this one.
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

namespace {

// The part of both configures: `keepGrid` makes `grid` the new grid; from then on only the grid
// it returns, the caller's or the taken `grid`, is sure to hold the cell lists.
void configureFrom(VolumeStepper& s, const VolumeGrid& g, const std::stop_token& stop,
                   const std::function<const VolumeGrid&()>& keepGrid);

}  // namespace

void VolumeStepper::configure(const VolumeGrid& g, const std::stop_token& stop) {
  configureFrom(*this, g, stop, [&]() -> const VolumeGrid& {
    // The CPU engine builds from the caller's cell lists and keeps none: they are not copied.
    if (volumeStepperEngine(*this) == ComputeEngine::cpu)
      grid = volumeGridWithoutCellLists(g);
    else
      grid = g;
    // The build must read g here, since on the CPU path the kept grid lacks the cell lists.
    return g;
  });
}

void VolumeStepper::configure(VolumeGrid&& g, const std::stop_token& stop) {
  configureFrom(*this, g, stop, [&]() -> const VolumeGrid& {
    // Runs only once validation and the budget check have passed, so a refused grid is still whole
    // in the caller's hands.
    grid = std::move(g);
    return grid;
  });
}

namespace {

void configureFrom(VolumeStepper& s, const VolumeGrid& g, const std::stop_token& stop,
                   const std::function<const VolumeGrid&()>& keepGrid) {
  validateVolumeGrid(g);
  pollSolveSetUpStop(stop);
  if (!s.engine) s.engine = std::make_unique<VolumeEngine>();
  std::visit(
      [&](auto& e) {
        // The refusals come before anything changes.
        admitVolumeEngine(e, s, g);
        uint64_t budget = 0, usage = 0;
        memoryFigures(s.device, budget, usage);
        // A budget of zero means no figure was obtained, and the memory check is skipped.
        if (budget > 0) {
          const VolumeStepperMemory m = s.memoryUsage();
          // Measured before keepGrid runs, so s.grid is still the previous grid and matches what
          // the engine holds. The readback group is not counted.
          const uint64_t held = m.textures.bytes + m.tensor.bytes + m.buffers.bytes +
                                volumeEngineHostBytes(e, s.grid);
          if (exceedsVolumeMemory(volumeStepperNeededBytes(g), budget, usage, held))
            throw std::runtime_error(
                "This field needs more GPU memory than is currently available. Reduce Grid "
                "resolution or shorten one region dimension, then rebuild.");
        }
        // From here on a failure leaves the solver unconfigured rather than half rebuilt.
        try {
          // g may have been moved from after this call; the build reads only the returned grid.
          const VolumeGrid& configured = keepGrid();
          pollSolveSetUpStop(stop);
          s.stepCount = 0;
          buildVolumeEngine(e, s, configured, stop);
        } catch (...) {
          dropVolumeEngine(e);
          s.stepCount = 0;
          throw;
        }
      },
      s.engine->implementation);
}

}  // namespace

void VolumeStepper::clear() {
  // Moves on even when nothing is configured, so copies keyed to an earlier revision no longer
  // match.
  ++fieldRevision;
  if (!configured()) return;
  stepCount = 0;
  std::visit([&](auto& e) { clearVolumeEngine(e, *this); }, engine->implementation);
}

void VolumeStepper::countSteps(uint32_t count) {
  if (count == 0) return;
  // A batch of 500 adds 500 to the step count but moves the revision on by one.
  stepCount += count;
  ++fieldRevision;
}

void VolumeStepper::step(uint32_t count) {
  if (!configured()) throw std::runtime_error("Volume GPU not configured");
  // Exactly 4096 passes; 10,000 steps take three calls, such as 4096, 4096 and 1808.
  if (count > kMaxVolumeStepsPerCall)
    throw std::runtime_error("Volume GPU batch exceeds bounded work limit");
  std::visit([&](auto& e) { stepVolumeEngine(e, *this, count); }, engine->implementation);
}

std::vector<VolumeValue> VolumeStepper::read() const {
  if (!configured()) throw std::runtime_error("Volume GPU not configured");
  return std::visit([&](const auto& e) { return readVolumeEngine(e, *this); },
                    engine->implementation);
}

void VolumeStepper::reset(const std::vector<VolumeValue>& state,
                          const std::vector<VolumeValue>* cpmlState) {
  ++fieldRevision;
  if (cpmlState) {
    // Together with the check of `state` against the cell count below, this ties the CPML state to
    // one value per cell as well.
    if (!grid.cpml || cpmlState->size() != state.size())
      throw std::runtime_error("Invalid initial CPML state");
    checkFiniteState(*cpmlState, "Nonfinite initial CPML state");
  }
  if (!configured() || state.size() != volumeCellCount(grid))
    throw std::runtime_error("Invalid volume reset state");
  // A non-finite value would spread over the whole field within a few steps.
  checkFiniteState(state, "Nonfinite initial volume state");
  // All refusals lie above, so a rejected state leaves the step count and the engine's field as
  // they were.
  stepCount = 0;
  std::visit([&](auto& e) { resetVolumeEngine(e, *this, state, cpmlState); },
             engine->implementation);
}

VolumeStepperMemory VolumeStepper::memoryUsage() const {
  VolumeStepperMemory m;
  if (engine)
    std::visit([&](const auto& e) { addVolumeEngineMemory(e, m); }, engine->implementation);
  addVolumeBuffer(m.buffers, viewConstants);
  // The image is a texture but is booked under buffers, raising that group's texture count. It and
  // the view constants count even without an engine.
  addVolumeTexture(m.buffers, image);
  return m;
}

}  // namespace pelk
