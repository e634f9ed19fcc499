// Reading the field out of the volume: interpolated samples at points and the projection of the
// electric field on each source's current, on the CPU engine's fields or on the device.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <numeric>
#include <stdexcept>

#include "platform/worker_pool.hpp"
#include "render/embedded_shaders.hpp"
#include "solver/volume_engine.hpp"
#include "solver/volume_stepper.hpp"
#include "solver/volume_sample_formulas.hpp"

namespace pelk {
namespace {

// Checks a request in the VolumeStepper members, then lets std::visit pick the overload for the
// engine in use. The CPU overloads turn points into a cell-ordered list of placements, kept
// between calls, and interpolate the engine's arrays in blocks. The GL overloads upload points and
// constants, dispatch a compute kernel and read 16-byte records back. Sampling one field is split
// in two: submitField fills one of two result slots and collectField copies it out, so a submit
// must come first, with the same slot. Source work takes no points and sums over the cells of each
// source instead.
constexpr unsigned kPointsBinding = 4;
constexpr unsigned kResultsBinding = 2;
constexpr uint64_t kMinSampleRecords = 64;
// The dispatch sizes below divide by these two counts, so they have to agree with the group sizes
// the kernels declare; a smaller group in the shader would leave the last points or cells
// unvisited.
constexpr unsigned kGatherGroup = 64;
constexpr unsigned kWorkGroup = 256;
constexpr size_t kGatherGrain = 256;  // points per block of the CPU gather
constexpr double kGaussianWindowWidths = 4.242640687119285;  // sqrt(18)
// A measurement repeats its chunks of points: the surfaces and probes (at most 4 chunks, all
// gathered in one call), the flux and loss samples.
constexpr size_t kKeptGatherOrders = 12;

GlProgram loadSamplingKernel(const char* entry) {
  const std::vector<uint8_t> spirv = loadEmbeddedShader("shaders/volume.glsl", entry, "cs_5_0");
  const GlShaderCode code[] = {{GlStage::compute, spirv}};
  return createGlProgram(code);
}

// Smallest doubling of kMinSampleRecords that holds count: 1 to 64 points give 64, 65 give 128,
// 1000 give 1024. Growing in doublings keeps a slowly rising point count from recreating the GL
// buffers at each call.
uint64_t sampleCapacityFor(size_t count) {
  uint64_t c = kMinSampleRecords;
  while (c < count) c *= 2;
  return c;
}

// Accepts coordinates from one cell up to size - 2 cells on each axis, both ends included. With 10
// nodes at spacing 0.5 that is 0.5 to 4.0, or 1 to 8 cells. At 8 the upper node is 9, the last
// one; at 1 the half-cell lattice starts from 0.5 and so from node 0. This margin is what lets
// EngineField::at index without bounds checks.
void checkSamplePoints(const VolumeGrid& g, const std::vector<VolumePoint>& points) {
  for (const VolumePoint& p : points)
    for (int a = 0; a < 3; ++a) {
      const float v = p[size_t(a)];
      const float high = float(g.size[a] - 2) * g.spacing[a];
      if (!std::isfinite(v) || !(v >= g.spacing[a]) || !(v <= high))
        throw std::runtime_error("Volume sample outside interior");
    }
}

// The CPU engine's totals of one field. Every node of a checked sample point lies inside the
// grid (its coordinates run from 1 to n - 2 cells), so a node needs no wrap.
struct EngineField {
  // Borrowed pointers into the engine's total arrays, taken afresh for each call; they hold only
  // as long as those arrays are neither resized nor replaced.
  const float* totals[3];
  size_t strideY;
  size_t strideZ;

  EngineField(const VolumeCpuEngine& cpu, bool magnetic)
      : totals{}, strideY(size_t(cpu.size[0])), strideZ(size_t(cpu.size[0]) * size_t(cpu.size[1])) {
    const VolumeCpuField& field = magnetic ? cpu.magnetic : cpu.electric;
    for (size_t c = 0; c < 3; ++c) totals[c] = field.total[c].data();
  }

  // Component C at a placed point of the field (magnetic or not) with the lattices known.
  template <bool Magnetic, int C>
  float at(const GatherPlacement& p) const {
    // The axes are resolved separately because a component mixes both lattices: electric x uses
    // the half-cell placement along x and the whole-cell one along y and z, magnetic x the
    // reverse. At u = 5.25 the whole-cell placement is node 5 with fraction 0.25, the half-cell
    // one node 4 with fraction 0.75.
    std::array<float, 3> f{};
    size_t first = 0;
    const size_t strides[3] = {1, strideY, strideZ};
    for (size_t a = 0; a < 3; ++a) {
      const size_t half = gatherHalf(a, Magnetic, C);
      f[a] = p.fraction[half][a];
      first += size_t(p.node[half][a]) * strides[a];
    }
    // Points at the lowest of the eight nodes; the lambda then adds one stride for each axis whose
    // corner bit is set, x being contiguous.
    const float* t = totals[C] + first;
    return gatherCorners(f, [&](const std::array<int32_t, 3>& b) {
      return t[size_t(b[2]) * strideZ + size_t(b[1]) * strideY + size_t(b[0])];
    });
  }

  // Component c at a placed point, as gatherComponent has it.
  float operator()(const GatherPlacement& p, bool magnetic, int c) const {
    // Folds field and component into one number so that each case calls an instance whose lattices
    // are compile-time constants. The default takes magnetic z, so c must already be 0, 1 or 2.
    switch (magnetic ? 3 + c : c) {
      case 0: return at<false, 0>(p);
      case 1: return at<false, 1>(p);
      case 2: return at<false, 2>(p);
      case 3: return at<true, 0>(p);
      case 4: return at<true, 1>(p);
      default: return at<true, 2>(p);
    }
  }
};

// Register 3 of a source's work record: orientation x normalisation x cell volume per axis.
std::array<float, 4> workScale(const VolumeGrid& g, const VolumeSource& s) {
  // The product is formed in double and narrowed once at the end, which keeps a small cell volume
  // from losing digits or underflowing in float on the way. The fourth entry stays zero.
  const double volume = double(g.spacing[0]) * double(g.spacing[1]) * double(g.spacing[2]);
  std::array<float, 4> r{};
  for (size_t a = 0; a < 3; ++a)
    r[a] = float(double(s.orientation[a]) * double(s.normalisation[a]) * volume);
  return r;
}

// The cells the dispatch covers for one source: two cells beyond the kernel's own window.
uint64_t workCells(const VolumeGrid& g, const VolumeSource& s) {
  // Only the size of the box matters here, since the result sets how many workgroups are
  // dispatched. A source of width 2 cells centred at cell 20 has h = 8.49, so it spans
  // floor(11.51) - 2 = 9 to ceil(28.49) + 2 = 31, that is 23 cells per axis and 12167 in all, if
  // the grid reaches that far.
  uint64_t cells = 1;
  for (int a = 0; a < 3; ++a) {
    int64_t low = 0, high = 0;
    // A finite box already carries its inclusive cell bounds, which are used as they are, without
    // the margin or the clamp of the other branch.
    if (s.profile == VolumeCurrentProfile::FiniteBox) {
      low = s.boxLow[size_t(a)];
      high = s.boxHigh[size_t(a)];
    } else {
      const double d = g.spacing[a], c = double(s.position[size_t(a)]) / d;
      const double h = kGaussianWindowWidths * double(s.width) / d;
      low = std::max<int64_t>(int64_t(std::floor(c - h)) - 2, 0);
      high = std::min<int64_t>(int64_t(std::ceil(c + h)) + 2, g.size[a] - 1);
    }
    // Both bounds are inclusive, hence the + 1. A window lying wholly off the grid ends with high
    // below low, and the clamp to zero keeps that negative count from wrapping in the unsigned
    // product.
    cells *= uint64_t(std::max<int64_t>(high - low + 1, 0));
  }
  return cells;
}

// The points in the order of the cells they lie in, z slowest: neighbouring points of the
// gather then read the same cache lines, which the order of a surface quadrature does not.
std::vector<uint32_t> cellOrder(const VolumeGrid& g, const std::vector<VolumePoint>& points) {
  std::vector<uint64_t> keys(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    // Builds the linear cell index from z down to x. In a grid of 10 x 20 x 30, cell (3, 2, 1)
    // goes 1, then 1 * 20 + 2 = 22, then 22 * 10 + 3 = 223.
    uint64_t key = 0;
    // Checked points lie inside the grid, so every cell index is positive and in range.
    for (int a = 2; a >= 0; --a)
      key = key * uint64_t(g.size[a]) + uint64_t(points[i][size_t(a)] / g.spacing[a]);
    keys[i] = key;
  }
  std::vector<uint32_t> order(points.size());
  std::iota(order.begin(), order.end(), 0u);
  // Sorts indices and leaves the points untouched, so results can be written back in the caller's
  // order. Points sharing a cell keep their input order.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  return order;
}

// The gather of a set of points, placed once: a measurement samples the same sets every few
// steps, and a set kept was checked when it was placed.
const VolumeGatherOrder& keptGather(std::deque<VolumeGatherOrder>& kept, const VolumeGrid& g,
                                    const std::vector<VolumePoint>& points) {
  // The match is on the exact point list, order included, and not on the grid. Placements are
  // stored in cells of the grid they were made with, so kept entries are valid only while its size
  // and spacing stay the same.
  for (const VolumeGatherOrder& o : kept)
    if (o.points == points) return o;
  checkSamplePoints(g, points);
  // order and placements run in parallel: placements[k] belongs to points[order[k]]. The gather
  // loops read by k and write to order[k], which puts each result back at its caller's index.
  VolumeGatherOrder o{points, cellOrder(g, points), {}};
  o.placements.reserve(points.size());
  for (const uint32_t i : o.order)
    o.placements.push_back(gatherPlacement(
        {points[i][0] / g.spacing[0], points[i][1] / g.spacing[1], points[i][2] / g.spacing[2]}));
  if (kept.size() >= kKeptGatherOrders) kept.erase(kept.begin());
  kept.push_back(std::move(o));
  return kept.back();
}

// fn(begin, end) over the points of a gather in cell order: a measurement samples thousands of
// points between two steps, and they share the step's threads.
void gatherBlocks(const VolumeCpuEngine& cpu, size_t count,
                  const std::function<void(size_t, size_t)>& fn) {
  // Blocks may run at the same time, so fn may write only what belongs to its own range. The
  // gathers keep to this because order is a permutation: no two values of k share an output index.
  // Without a pool the whole range runs on the calling thread.
  if (cpu.pool)
    cpu.pool->parallelFor(count, kGatherGrain, fn);
  else
    fn(0, count);
}

}  // namespace

void VolumeStepper::submitField(const std::vector<VolumePoint>& points, bool magnetic,
                                uint32_t slot) {
  // Runs before the visit because engine is dereferenced there.
  checkSampleRequest(points);
  if (slot > 1) throw std::runtime_error("Invalid volume sample request");
  std::visit([&](auto& e) { submitVolumeField(e, *this, points, magnetic, slot); },
             engine->implementation);
}

std::vector<VolumePoint> VolumeStepper::collectField(size_t count, uint32_t slot) {
  // No engine yet holds no samples, as an unconfigured one.
  if (slot > 1 || !engine) throw std::runtime_error("Invalid volume sample request");
  return std::visit([&](auto& e) { return collectVolumeField(e, *this, count, slot); },
                    engine->implementation);
}

// Goes through slot 0 and therefore replaces whatever an earlier submitField left in it.
std::vector<VolumePoint> VolumeStepper::sampleElectric(const std::vector<VolumePoint>& points) {
  submitField(points, false, 0);
  return collectField(points.size(), 0);
}

VolumeFieldSamples VolumeStepper::sampleFields(const std::vector<VolumePoint>& points) {
  checkSampleRequest(points);
  VolumeFieldSamples s;
  // The samples carry the step count they were read at, so a caller can tell which state of the
  // field they belong to.
  s.step = stepCount;
  std::visit([&](auto& e) { sampleVolumeFields(e, *this, points, s); }, engine->implementation);
  return s;
}

bool VolumeStepper::sampleFieldSets(std::span<const VolumeSampleSet> sets) {
  // Every set is checked before any is sampled, so a malformed one throws with no output written.
  // Each point takes six floats in set.six: electric x, y, z, then magnetic x, y, z.
  for (const VolumeSampleSet& set : sets) {
    checkSampleRequest(*set.points);
    if (set.six.size() != 6 * set.points->size())
      throw std::runtime_error("Invalid volume sample request");
  }
  return std::visit([&](auto& e) { return sampleVolumeFieldSets(e, *this, sets); },
                    engine->implementation);
}

VolumeComponentSamples VolumeStepper::sampleComponents(const std::vector<VolumePoint>& points,
                                                       const std::vector<uint8_t>& electric,
                                                       const std::vector<uint8_t>& magnetic) {
  checkSampleRequest(points);
  // One component index per point, each below 3, because the engines index with it directly. An
  // empty magnetic list is allowed and means that only the electric field is wanted.
  const auto valid = [&](const std::vector<uint8_t>& components) {
    return components.size() == points.size() &&
           std::all_of(components.begin(), components.end(), [](uint8_t c) { return c < 3; });
  };
  if (!valid(electric) || !(magnetic.empty() || valid(magnetic)))
    throw std::runtime_error("Invalid volume sample request");
  VolumeComponentSamples s;
  s.step = stepCount;
  std::visit([&](auto& e) { sampleVolumeComponents(e, *this, points, electric, magnetic, s); },
             engine->implementation);
  return s;
}

void VolumeStepper::checkSampleRequest(const std::vector<VolumePoint>& points) const {
  // Empty requests are refused here, so the engine code can count on at least one point in each
  // request and in each set.
  if (!configured() || points.empty() || points.size() > kMaxVolumeSamplePoints)
    throw std::runtime_error("Invalid volume sample request");
}

std::vector<double> VolumeStepper::sampleSourceFields() {
  if (!configured()) throw std::runtime_error("Volume GPU not configured");
  // Returning early with no sources also keeps the GL path from creating a work buffer of zero
  // records.
  if (grid.sources.empty()) return {};
  return std::visit([&](auto& e) { return sampleVolumeSourceFields(e, *this); },
                    engine->implementation);
}

void submitVolumeField(VolumeCpuStepper& e, const VolumeStepper& s,
                       const std::vector<VolumePoint>& points, bool magnetic, uint32_t slot) {
  const VolumeGatherOrder& gather = keptGather(e.gatherOrders, s.grid, points);
  const EngineField field(e.cpu, magnetic);
  std::vector<VolumePoint>& out = e.samples[slot];
  // Sized before the blocks start, since they write elements concurrently and the vector must not
  // reallocate under them.
  out.resize(points.size());
  gatherBlocks(e.cpu, points.size(), [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k)
      for (int c = 0; c < 3; ++c)
        out[gather.order[k]][size_t(c)] = field(gather.placements[k], magnetic, c);
  });
}

// Writes straight into the caller's result and leaves both sample slots alone, unlike the GL
// overload, which passes through them.
void sampleVolumeFields(VolumeCpuStepper& e, const VolumeStepper& s,
                        const std::vector<VolumePoint>& points, VolumeFieldSamples& out) {
  const VolumeGatherOrder& gather = keptGather(e.gatherOrders, s.grid, points);
  const EngineField electric(e.cpu, false), magnetic(e.cpu, true);
  out.electric.resize(points.size());
  out.magnetic.resize(points.size());
  gatherBlocks(e.cpu, points.size(), [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      const size_t i = gather.order[k];
      const GatherPlacement& p = gather.placements[k];
      for (int c = 0; c < 3; ++c) out.electric[i][size_t(c)] = electric(p, false, c);
      for (int c = 0; c < 3; ++c) out.magnetic[i][size_t(c)] = magnetic(p, true, c);
    }
  });
}

bool sampleVolumeFieldSets(VolumeCpuStepper& e, const VolumeStepper& s,
                           std::span<const VolumeSampleSet> sets) {
  // All sets are joined into one range of points, so small sets share blocks instead of each
  // starting a parallel loop of its own. firsts[i] is where set i begins in that range.
  std::vector<const VolumeGatherOrder*> gathers;
  std::vector<size_t> firsts;  // of each set in the points of all sets
  size_t total = 0;
  for (const VolumeSampleSet& set : sets) {
    gathers.push_back(&keptGather(e.gatherOrders, s.grid, *set.points));
    firsts.push_back(total);
    total += set.points->size();
  }
  const EngineField electric(e.cpu, false), magnetic(e.cpu, true);
  std::atomic<bool> finite{true};
  gatherBlocks(e.cpu, total, [&](size_t begin, size_t end) {
    bool all = true;
    // Finds the set that holds the block's first point: the last one whose start is not past
    // begin. With starts 0, 300 and 500 and a block of [256, 512), this gives set 0; the loop then
    // takes 256 to 299 from it, 300 to 499 from set 1 and 500 to 511 from set 2.
    size_t set = size_t(std::upper_bound(firsts.begin(), firsts.end(), begin) - firsts.begin()) - 1;
    for (size_t at = begin; at < end; ++set) {
      const VolumeGatherOrder& gather = *gathers[set];
      const size_t first = firsts[set], last = std::min(end, first + gather.order.size());
      const std::span<float> six = sets[set].six;
      for (; at < last; ++at) {
        const size_t k = at - first;
        float* out = &six[size_t(gather.order[k]) * 6];
        const GatherPlacement& p = gather.placements[k];
        out[0] = electric.at<false, 0>(p);
        out[1] = electric.at<false, 1>(p);
        out[2] = electric.at<false, 2>(p);
        out[3] = magnetic.at<true, 0>(p);
        out[4] = magnetic.at<true, 1>(p);
        out[5] = magnetic.at<true, 2>(p);
        for (int c = 0; c < 6; ++c) all = all && std::isfinite(out[c]);
      }
    }
    // Threads only ever store false, so the order of their stores does not matter. Keeping the
    // flag local until the block ends avoids touching the shared one for each point. A non-finite
    // value does not stop the gather; the remaining samples are still written.
    if (!all) finite.store(false, std::memory_order_relaxed);
  });
  return finite.load();
}

void sampleVolumeComponents(VolumeCpuStepper& e, const VolumeStepper& s,
                            const std::vector<VolumePoint>& points,
                            const std::vector<uint8_t>& electric,
                            const std::vector<uint8_t>& magnetic, VolumeComponentSamples& out) {
  const VolumeGatherOrder& gather = keptGather(e.gatherOrders, s.grid, points);
  const EngineField electricField(e.cpu, false), magneticField(e.cpu, true);
  out.electric.resize(points.size());
  // Takes the size of the component list rather than of the points, so it becomes empty when no
  // magnetic samples were asked for.
  out.magnetic.resize(magnetic.size());
  gatherBlocks(e.cpu, points.size(), [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      const size_t i = gather.order[k];
      const GatherPlacement& p = gather.placements[k];
      out.electric[i] = electricField(p, false, electric[i]);
      if (!magnetic.empty()) out.magnetic[i] = magneticField(p, true, magnetic[i]);
    }
  });
}

std::vector<VolumePoint> collectVolumeField(VolumeCpuStepper& e, const VolumeStepper&,
                                            size_t count, uint32_t slot) {
  const std::vector<VolumePoint>& r = e.samples[slot];
  // A slot nothing was submitted to is empty, so any positive count throws. A smaller count than
  // was submitted returns the first points, and the slot keeps its contents for another collect.
  if (count > r.size()) throw std::runtime_error("Invalid volume sample request");
  return {r.begin(), r.begin() + std::ptrdiff_t(count)};
}

std::vector<double> sampleVolumeSourceFields(VolumeCpuStepper& e, const VolumeStepper& s) {
  const VolumeGrid& grid = s.grid;
  const VolumeCpuEngine& cpu = e.cpu;
  std::vector<double> work(grid.sources.size(), 0.0);
  for (size_t k = 0; k < work.size(); ++k) {
    const VolumeCpuSource& src = cpu.sources[k];
    const std::array<float, 4> scale = workScale(grid, grid.sources[k]);
    // n counts the cells of the source's box with x fastest, the order in which its weights are
    // stored. It has to advance in step with x, so a change of loop order would pair weights with
    // the wrong cells.
    size_t n = 0;
    for (int32_t z = src.low[2]; z <= src.high[2]; ++z)
      for (int32_t y = src.low[1]; y <= src.high[1]; ++y)
        for (int32_t x = src.low[0]; x <= src.high[0]; ++x, ++n) {
          const size_t i =
              (size_t(z) * size_t(cpu.size[1]) + size_t(y)) * size_t(cpu.size[0]) + size_t(x);
          // The three axes of a cell are summed in float, and the cells are then accumulated in
          // double, so a large box does not lose its small contributions.
          float v = 0.0f;
          for (size_t c = 0; c < 3; ++c)
            v = v + cpu.electric.total[c].data()[i] * scale[c] * src.weight[c][n];
          work[k] += double(v);
        }
  }
  return work;
}

void submitVolumeField(VolumeGlEngine& e, const VolumeStepper& s,
                       const std::vector<VolumePoint>& points, bool magnetic, uint32_t slot) {
  const VolumeGrid& grid = s.grid;
  checkSamplePoints(grid, points);
  if (!e.gatherKernel) {
    e.gatherKernel = loadSamplingKernel("GatherE");
    s.check();
  }
  // Growing drops the point buffer and both result slots, so a result still wanted must be
  // collected before a larger set is submitted. The record of uploaded points is cleared with
  // them, because the new buffer does not hold those points yet.
  if (points.size() > e.sampleCapacity) {
    e.samplePoints = {};
    e.sampleSlots = {};
    e.uploadedPoints.clear();
    e.sampleCapacity = sampleCapacityFor(points.size());
    e.samplePoints = createGlBuffer(e.sampleCapacity * 16);
    e.sampleSlots[0] = createGlBuffer(e.sampleCapacity * 16);
    s.check();
  }
  // The upload is skipped when the points are those already in the buffer, as in the second of the
  // two submits for electric and magnetic samples.
  if (points != e.uploadedPoints) {
    std::vector<VolumeRegister> records(points.size());
    for (size_t i = 0; i < points.size(); ++i)
      records[i] = {points[i][0], points[i][1], points[i][2], 0.0f};
    updateGlBuffer(e.samplePoints, 0, records.size() * 16, records.data());
    e.uploadedPoints = points;
  }
  // Slot 1 is created on its first use, and again after a growth has dropped it, so callers that
  // only use slot 0 never allocate it.
  if (!e.sampleSlots[slot]) {
    e.sampleSlots[slot] = createGlBuffer(e.sampleCapacity * 16);
    s.check();
  }
  VolumeConstants c{};
  writeGridRegisters(c, grid);
  writeSamplingRegisters(c, uint32_t(points.size()), magnetic ? 1u : 0u);
  updateGlBuffer(e.constants, 0, sizeof c, &c);
  // The field textures come in pairs: 0 and 1 hold the electric field, 2 and 3 the magnetic one.
  const size_t field = magnetic ? 2 : 0;
  // The texture-fetch bit makes shader writes to the field textures by earlier dispatches visible
  // to this kernel; without it the gather could read values from before the last step.
  glBarrier(gl_barrier::kTextureFetch | gl_barrier::kBufferUpdate);
  bindGlUniformBuffer(volume_binding::kConstants, e.constants);
  bindGlTexture(volume_binding::kFieldInA, e.fieldTextures[field]);
  bindGlTexture(volume_binding::kFieldInB, e.fieldTextures[field + 1]);
  bindGlStorageBuffer(kPointsBinding, e.samplePoints);
  bindGlStorageBuffer(kResultsBinding, e.sampleSlots[slot]);
  useGlProgram(e.gatherKernel);
  // Rounds up to whole groups: 1000 points give 1063 / 64 = 16 groups, or 1024 invocations. The
  // true point count is passed in the sampling registers.
  dispatchGlCompute(unsigned((points.size() + kGatherGroup - 1) / kGatherGroup), 1, 1);
  // Issued here rather than in the collect, so that the shader's writes are visible to a buffer
  // read whenever it comes.
  glBarrier(gl_barrier::kBufferUpdate | gl_barrier::kStorageBuffer);
  unbindGlTexture(volume_binding::kFieldInA);
  unbindGlTexture(volume_binding::kFieldInB);
  bindGlStorageBuffer(kPointsBinding, GlBuffer{});
  bindGlStorageBuffer(kResultsBinding, GlBuffer{});
  s.check();
}

std::vector<VolumePoint> collectVolumeField(VolumeGlEngine& e, const VolumeStepper& s,
                                            size_t count, uint32_t slot) {
  if (!e.sampleSlots[slot] || count > e.sampleCapacity)
    throw std::runtime_error("Invalid volume sample request");
  std::vector<VolumeRegister> records(count);
  readGlBuffer(e.sampleSlots[slot], 0, count * 16, records.data());
  s.check();
  std::vector<VolumePoint> out(count);
  // The records are four floats wide to match the buffer layout; the fourth is dropped.
  for (size_t i = 0; i < count; ++i) out[i] = {records[i][0], records[i][1], records[i][2]};
  return out;
}

void sampleVolumeFields(VolumeGlEngine& e, const VolumeStepper& s,
                        const std::vector<VolumePoint>& points, VolumeFieldSamples& out) {
  // Both fields are dispatched before either is read back, so the first read does not hold up the
  // second dispatch. No step lies between them, so the two belong to the same field state.
  submitVolumeField(e, s, points, false, 0);
  submitVolumeField(e, s, points, true, 1);
  out.electric = collectVolumeField(e, s, points.size(), 0);
  out.magnetic = collectVolumeField(e, s, points.size(), 1);
}

bool sampleVolumeFieldSets(VolumeGlEngine& e, const VolumeStepper& s,
                           std::span<const VolumeSampleSet> sets) {
  bool finite = true;
  // The sets are taken one at a time, each reusing the two slots, which is why its samples are
  // copied out before the next set starts.
  for (const VolumeSampleSet& set : sets) {
    VolumeFieldSamples fields;
    sampleVolumeFields(e, s, *set.points, fields);
    for (size_t i = 0; i < set.points->size(); ++i)
      for (size_t c = 0; c < 3; ++c) {
        set.six[6 * i + c] = fields.electric[i][c];
        set.six[6 * i + 3 + c] = fields.magnetic[i][c];
        finite = finite && std::isfinite(fields.electric[i][c]) &&
                 std::isfinite(fields.magnetic[i][c]);
      }
  }
  return finite;
}

void sampleVolumeComponents(VolumeGlEngine& e, const VolumeStepper& s,
                            const std::vector<VolumePoint>& points,
                            const std::vector<uint8_t>& electric,
                            const std::vector<uint8_t>& magnetic, VolumeComponentSamples& out) {
  VolumeFieldSamples fields;
  // The kernel returns all three components of a field, and the wanted one is picked afterwards.
  // Skipping the magnetic pass saves a dispatch and a read when nothing asks for it.
  if (magnetic.empty()) {
    submitVolumeField(e, s, points, false, 0);
    fields.electric = collectVolumeField(e, s, points.size(), 0);
  } else {
    sampleVolumeFields(e, s, points, fields);
  }
  out.electric.resize(points.size());
  out.magnetic.resize(magnetic.size());
  for (size_t i = 0; i < points.size(); ++i) out.electric[i] = fields.electric[i][electric[i]];
  for (size_t i = 0; i < magnetic.size(); ++i) out.magnetic[i] = fields.magnetic[i][magnetic[i]];
}

std::vector<double> sampleVolumeSourceFields(VolumeGlEngine& e, const VolumeStepper& s) {
  const VolumeGrid& grid = s.grid;
  const size_t sources = grid.sources.size();
  std::vector<double> work(sources, 0.0);
  if (!e.workKernel) {
    e.workKernel = loadSamplingKernel("CurrentWork");
    s.check();
  }
  uint64_t largest = 0;
  for (const VolumeSource& source : grid.sources)
    largest = std::max(largest, workCells(grid, source));
  // All sources share one dispatch, so its width follows the largest. Windows of 12167 and 1000
  // cells need 48 and 4 groups; both get 48, which makes 96 records of 16 bytes for the two
  // sources.
  const uint64_t groups = std::max<uint64_t>((largest + kWorkGroup - 1) / kWorkGroup, 1);
  const uint64_t records = groups * sources;
  if (records != e.workRecords) {
    // Releases the old buffer before the new one is created, so the two need not fit in memory
    // together.
    e.workBuffer = {};
    e.workBuffer = createGlBuffer(records * 16);
    e.workRecords = records;
    s.check();
  }
  VolumeConstants c{};
  writeGridRegisters(c, grid);
  // first(sources) requires sourceRecords to hold at least one entry for each source of the grid.
  writeSourceRegisters(c, std::span(e.sourceRecords).first(sources));
  // Follows the writing of the source records so that those cannot overwrite the work scale.
  for (size_t k = 0; k < sources; ++k)
    writeSourceCurrentRegister(c, k, workScale(grid, grid.sources[k]));
  writeSamplingRegisters(c, uint32_t(sources), uint32_t(groups));
  updateGlBuffer(e.constants, 0, sizeof c, &c);
  glBarrier(gl_barrier::kTextureFetch);
  bindGlUniformBuffer(volume_binding::kConstants, e.constants);
  bindGlTexture(volume_binding::kFieldInA, e.fieldTextures[0]);
  bindGlTexture(volume_binding::kFieldInB, e.fieldTextures[1]);
  bindGlStorageBuffer(kResultsBinding, e.workBuffer);
  useGlProgram(e.workKernel);
  dispatchGlCompute(unsigned(groups), unsigned(sources), 1);
  glBarrier(gl_barrier::kBufferUpdate | gl_barrier::kStorageBuffer);
  unbindGlTexture(volume_binding::kFieldInA);
  unbindGlTexture(volume_binding::kFieldInB);
  bindGlStorageBuffer(kResultsBinding, GlBuffer{});
  std::vector<VolumeRegister> out(records);
  readGlBuffer(e.workBuffer, 0, records * 16, out.data());
  s.check();
  // Each group leaves its partial sum in the first float of its record, and source k owns records
  // k * groups to k * groups + groups - 1. With 48 groups, source 1 adds up records 48 to 95. The
  // partial sums are added in double, as on the CPU.
  for (size_t k = 0; k < sources; ++k)
    for (uint64_t g = 0; g < groups; ++g) work[k] += double(out[k * groups + g][0]);
  return work;
}

}  // namespace pelk
