// Reading the field out of the volume: interpolated samples at points and the projection of the
// electric field on each source's current, on the CPU engine's fields or on the device.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "platform/worker_pool.hpp"
#include "render/embedded_shaders.hpp"
#include "solver/volume_stepper.hpp"
#include "solver/volume_sample_formulas.hpp"

namespace pelk {
namespace {

constexpr unsigned kPointsBinding = 4;
constexpr unsigned kResultsBinding = 2;
constexpr uint64_t kMinSampleRecords = 64;
constexpr unsigned kGatherGroup = 64;
constexpr unsigned kWorkGroup = 256;
constexpr size_t kGatherGrain = 256;  // points per block of the CPU gather
constexpr double kGaussianWindowWidths = 4.242640687119285;  // sqrt(18)
constexpr size_t kKeptGatherOrders = 8;  // a measurement repeats a few chunks of points

GlProgram loadSamplingKernel(const char* entry) {
  const std::vector<uint8_t> spirv = loadEmbeddedShader("shaders/volume.glsl", entry, "cs_5_0");
  const GlShaderCode code[] = {{GlStage::compute, spirv}};
  return createGlProgram(code);
}

uint64_t sampleCapacityFor(size_t count) {
  uint64_t c = kMinSampleRecords;
  while (c < count) c *= 2;
  return c;
}

void checkSamplePoints(const VolumeGrid& g, const std::vector<VolumePoint>& points) {
  for (const VolumePoint& p : points)
    for (int a = 0; a < 3; ++a) {
      const float v = p[size_t(a)];
      const float high = float(g.size[a] - 2) * g.spacing[a];
      if (!std::isfinite(v) || !(v >= g.spacing[a]) || !(v <= high))
        throw std::runtime_error("Volume sample outside interior");
    }
}

// The CPU engine's totals of one field at node q. Every node of a checked sample point lies
// inside the grid (its coordinates run from 1 to n - 2 cells), so a node needs no wrap.
struct EngineNodes {
  const float* totals[3];
  size_t strideY;
  size_t strideZ;

  float operator()(const std::array<int32_t, 3>& q, int c) const {
    return totals[c][size_t(q[2]) * strideZ + size_t(q[1]) * strideY + size_t(q[0])];
  }
};

// Register 3 of a source's work record: orientation x normalisation x cell volume per axis.
std::array<float, 4> workScale(const VolumeGrid& g, const VolumeSource& s) {
  const double volume = double(g.spacing[0]) * double(g.spacing[1]) * double(g.spacing[2]);
  std::array<float, 4> r{};
  for (size_t a = 0; a < 3; ++a)
    r[a] = float(double(s.orientation[a]) * double(s.normalisation[a]) * volume);
  return r;
}

// The cells the dispatch covers for one source: two cells beyond the kernel's own window.
uint64_t workCells(const VolumeGrid& g, const VolumeSource& s) {
  uint64_t cells = 1;
  for (int a = 0; a < 3; ++a) {
    int64_t low = 0, high = 0;
    if (s.profile == VolumeCurrentProfile::FiniteBox) {
      low = s.boxLow[size_t(a)];
      high = s.boxHigh[size_t(a)];
    } else {
      const double d = g.spacing[a], c = double(s.position[size_t(a)]) / d;
      const double h = kGaussianWindowWidths * double(s.width) / d;
      low = std::max<int64_t>(int64_t(std::floor(c - h)) - 2, 0);
      high = std::min<int64_t>(int64_t(std::ceil(c + h)) + 2, g.size[a] - 1);
    }
    cells *= uint64_t(std::max<int64_t>(high - low + 1, 0));
  }
  return cells;
}

// The points in the order of the cells they lie in, z slowest: neighbouring points of the
// gather then read the same cache lines, which the order of a surface quadrature does not.
std::vector<uint32_t> cellOrder(const VolumeGrid& g, const std::vector<VolumePoint>& points) {
  std::vector<uint64_t> keys(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    uint64_t key = 0;
    // Checked points lie inside the grid, so every cell index is positive and in range.
    for (int a = 2; a >= 0; --a)
      key = key * uint64_t(g.size[a]) + uint64_t(points[i][size_t(a)] / g.spacing[a]);
    keys[i] = key;
  }
  std::vector<uint32_t> order(points.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  return order;
}

const std::vector<uint32_t>& keptOrder(std::vector<VolumeGatherOrder>& kept, const VolumeGrid& g,
                                       const std::vector<VolumePoint>& points) {
  for (const VolumeGatherOrder& o : kept)
    if (o.points == points) return o.order;
  if (kept.size() >= kKeptGatherOrders) kept.erase(kept.begin());
  kept.push_back({points, cellOrder(g, points)});
  return kept.back().order;
}

}  // namespace

void VolumeStepper::submitField(const std::vector<VolumePoint>& points, bool magnetic,
                                uint32_t slot) {
  if (!configured() || points.empty() || points.size() > kMaxVolumeSamplePoints || slot > 1)
    throw std::runtime_error("Invalid volume sample request");
  checkSamplePoints(grid, points);
  std::visit([&](auto& e) { submitVolumeField(e, *this, points, magnetic, slot); }, engine);
}

std::vector<VolumePoint> VolumeStepper::collectField(size_t count, uint32_t slot) {
  if (slot > 1) throw std::runtime_error("Invalid volume sample request");
  return std::visit([&](auto& e) { return collectVolumeField(e, *this, count, slot); }, engine);
}

std::vector<VolumePoint> VolumeStepper::sampleElectric(const std::vector<VolumePoint>& points) {
  submitField(points, false, 0);
  return collectField(points.size(), 0);
}

VolumeFieldSamples VolumeStepper::sampleFields(const std::vector<VolumePoint>& points) {
  VolumeFieldSamples s;
  s.step = stepCount;
  submitField(points, false, 0);
  submitField(points, true, 1);
  s.electric = collectField(points.size(), 0);
  s.magnetic = collectField(points.size(), 1);
  return s;
}

std::vector<double> VolumeStepper::sampleSourceFields() {
  if (!configured()) throw std::runtime_error("Volume GPU not configured");
  if (grid.sources.empty()) return {};
  return std::visit([&](auto& e) { return sampleVolumeSourceFields(e, *this); }, engine);
}

void submitVolumeField(VolumeCpuStepper& e, const VolumeStepper& s,
                       const std::vector<VolumePoint>& points, bool magnetic, uint32_t slot) {
  const VolumeGrid& grid = s.grid;
  const VolumeCpuEngine& cpu = e.cpu;
  const VolumeCpuField& field = magnetic ? cpu.magnetic : cpu.electric;
  const EngineNodes nodes{{field.total[0].data(), field.total[1].data(), field.total[2].data()},
                          size_t(cpu.size[0]),
                          size_t(cpu.size[0]) * size_t(cpu.size[1])};
  std::vector<VolumePoint>& out = e.samples[slot];
  out.resize(points.size());
  const std::vector<uint32_t>& order = keptOrder(e.gatherOrders, grid, points);
  const auto gather = [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      const size_t i = order[k];
      const VolumePoint u{points[i][0] / grid.spacing[0], points[i][1] / grid.spacing[1],
                          points[i][2] / grid.spacing[2]};
      for (int c = 0; c < 3; ++c) out[i][size_t(c)] = gatherComponent(u, magnetic, c, nodes);
    }
  };
  // A measurement samples thousands of points between two steps: they share the step's threads.
  if (cpu.pool)
    cpu.pool->parallelFor(points.size(), kGatherGrain, gather);
  else
    gather(0, points.size());
}

std::vector<VolumePoint> collectVolumeField(VolumeCpuStepper& e, const VolumeStepper&,
                                            size_t count, uint32_t slot) {
  const std::vector<VolumePoint>& r = e.samples[slot];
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
    size_t n = 0;
    for (int32_t z = src.low[2]; z <= src.high[2]; ++z)
      for (int32_t y = src.low[1]; y <= src.high[1]; ++y)
        for (int32_t x = src.low[0]; x <= src.high[0]; ++x, ++n) {
          const size_t i =
              (size_t(z) * size_t(cpu.size[1]) + size_t(y)) * size_t(cpu.size[0]) + size_t(x);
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
  if (!e.gatherKernel) {
    e.gatherKernel = loadSamplingKernel("GatherE");
    s.check();
  }
  if (points.size() > e.sampleCapacity) {
    e.samplePoints = {};
    e.sampleSlots = {};
    e.uploadedPoints.clear();
    e.sampleCapacity = sampleCapacityFor(points.size());
    e.samplePoints = createGlBuffer(e.sampleCapacity * 16);
    e.sampleSlots[0] = createGlBuffer(e.sampleCapacity * 16);
    s.check();
  }
  if (points != e.uploadedPoints) {
    std::vector<VolumeRegister> records(points.size());
    for (size_t i = 0; i < points.size(); ++i)
      records[i] = {points[i][0], points[i][1], points[i][2], 0.0f};
    updateGlBuffer(e.samplePoints, 0, records.size() * 16, records.data());
    e.uploadedPoints = points;
  }
  if (!e.sampleSlots[slot]) {
    e.sampleSlots[slot] = createGlBuffer(e.sampleCapacity * 16);
    s.check();
  }
  VolumeConstants c{};
  c.sizeAndPeriodic = volumeStepConstants(e, grid).sizeAndPeriodic;
  c.spacingAndDt = {grid.spacing[0], grid.spacing[1], grid.spacing[2], grid.dt};
  c.pmlCells = grid.pmlCells;
  c.sourceCount = uint32_t(points.size());
  c.zero2 = magnetic ? 1u : 0u;
  updateGlBuffer(e.constants, 0, sizeof c, &c);
  const size_t field = magnetic ? 2 : 0;
  glBarrier(gl_barrier::kTextureFetch | gl_barrier::kBufferUpdate);
  bindGlUniformBuffer(volume_binding::kConstants, e.constants);
  bindGlTexture(volume_binding::kFieldInA, e.fieldTextures[field]);
  bindGlTexture(volume_binding::kFieldInB, e.fieldTextures[field + 1]);
  bindGlStorageBuffer(kPointsBinding, e.samplePoints);
  bindGlStorageBuffer(kResultsBinding, e.sampleSlots[slot]);
  useGlProgram(e.gatherKernel);
  dispatchGlCompute(unsigned((points.size() + kGatherGroup - 1) / kGatherGroup), 1, 1);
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
  for (size_t i = 0; i < count; ++i) out[i] = {records[i][0], records[i][1], records[i][2]};
  return out;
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
  const uint64_t groups = std::max<uint64_t>((largest + kWorkGroup - 1) / kWorkGroup, 1);
  const uint64_t records = groups * sources;
  if (records != e.workRecords) {
    e.workBuffer = {};
    e.workBuffer = createGlBuffer(records * 16);
    e.workRecords = records;
    s.check();
  }
  VolumeConstants c{};
  c.sizeAndPeriodic = volumeStepConstants(e, grid).sizeAndPeriodic;
  c.spacingAndDt = {grid.spacing[0], grid.spacing[1], grid.spacing[2], grid.dt};
  c.pmlCells = grid.pmlCells;
  c.sourceCount = uint32_t(sources);
  c.zero2 = uint32_t(groups);
  for (size_t k = 0; k < sources; ++k) {
    c.sources[k] = e.sourceRecords[k];
    c.sources[k].registers[3] = workScale(grid, grid.sources[k]);
  }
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
  for (size_t k = 0; k < sources; ++k)
    for (uint64_t g = 0; g < groups; ++g) work[k] += double(out[k * groups + g][0]);
  return work;
}

}  // namespace pelk
