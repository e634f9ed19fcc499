// The CPU engine's build, clearing, readback and loading; its step is cpu_step.cpp.
#include "volume_engine/cpu_engine.hpp"

#include <algorithm>
#include <iterator>
#include <new>

#include "volume/construction_stop.hpp"
#include "volume_engine/cpu_rows.hpp"
#include "volume_engine/volume_units.hpp"

namespace pelk {
namespace {

// Whether component c of the cell at `q` keeps one part: the grid merges, and both of its
// difference axes are clear of the split absorber at its positions (kind 0 electric, 1
// magnetic); the CPML has no grade.
bool merged(const VolumeCpuEngine& e, const std::array<int32_t, 3>& q, int c, int kind) {
  if (!e.merge) return false;
  if (e.absorber.cpml) return true;
  // The component's own axis is not tested: for c = 0 only y and z count, so an x component inside
  // an x slab still merges when its y and z positions are clear.
  for (int a : {(c + 1) % 3, (c + 2) % 3})
    if (e.absorber.axes[size_t(a)].absorbing[size_t(kind)][size_t(q[size_t(a)])]) return false;
  return true;
}

// fn(cell index, coordinates) for every cell, in cell order.
template <typename F>
void forEachStoredCell(const VolumeCpuEngine& e, F&& fn) {
  const int32_t nx = e.size[0];
  for (int32_t k = 0; k < e.size[2]; ++k)
    for (int32_t j = 0; j < e.size[1]; ++j) {
      const size_t row = volumeRow(e, j, k);
      for (int32_t i = 0; i < nx; ++i)
        fn(row * size_t(nx) + size_t(i), std::array<int32_t, 3>{i, j, k});
    }
}

// Whether a dispersion model in the grid makes the electric field of its curl update's row
// buffers, keeping one part.
bool singleElectricPart(const VolumeGrid& g) {
  return VolumeDispersionModels::any(
      [&]<typename M>() { return M::Cpu::kSingleElectric && M::present(g); });
}

// Two parts for each of three components, or none when the electric field keeps its total only.
size_t electricPartArrays(const VolumeGrid& g) { return singleElectricPart(g) ? 0 : 6; }

uint64_t dispersionArrays(const VolumeGrid& g) {
  uint64_t arrays = 0;
  VolumeDispersionModels::forEach([&]<typename M>() { arrays += M::Cpu::arrays(g); });
  return arrays;
}

}  // namespace

// The count excludes the guards: 100 cells allocate 132 floats, and data() points at the 17th. The
// memory must come from the malloc family because the deleter calls free.
VolumeFloats zeroVolumeFloats(size_t count) {
  VolumeFloats f;
  void* p = std::calloc(count + 2 * kVolumeFloatGuard, sizeof(float));
  if (!p) throw std::bad_alloc();
  f.values.reset(static_cast<float*>(p));
  f.count = count;
  return f;
}

VolumeCpuEngine makeVolumeCpuEngine(const VolumeGrid& g, WorkerPool* pool,
                                    const std::stop_token& stop) {
  VolumeCpuEngine e;
  e.size = g.size;
  e.periodic = periodicFlags(g);
  e.spacing = g.spacing;
  e.dt = g.dt;
  e.cdt = kSpeedOfLightMPerNsF * g.dt;
  e.pool = pool;
  // The dispersion state and the singleElectric flag must be in place before the final clear,
  // which sizes the polarizations and decides on the electric part arrays from them.
  VolumeDispersionModels::forEach([&]<typename M>() { e.dispersion.of<M>() = M::Cpu::make(g); });
  e.singleElectric = singleElectricPart(g);
  e.merge = volumeGridMergesParts(g);
  e.materials = makeVolumeCpuMaterials(g);
  e.conductors = makeVolumeCpuConductors(g);
  pollSolveSetUpStop(stop);
  e.absorber = makeVolumeCpuAbsorber(g);
  e.sources = makeVolumeCpuSources(g);
  e.tensor = makeVolumeCpuTensor(g);
  pollSolveSetUpStop(stop);
  // Reads the engine's size, spacing and pool to tabulate its rows, so those members are set
  // first.
  buildVolumeCpuInjection(e, g);
  pollSolveSetUpStop(stop);
  // This is what allocates the field arrays. Coming last, it lets a stop request end the build
  // before that memory is taken.
  clearVolumeCpuEngine(e);
  return e;
}

void clearVolumeCpuEngine(VolumeCpuEngine& e) {
  const size_t n = e.cells();
  for (int c = 0; c < 3; ++c) {
    e.electric.total[c] = zeroVolumeFloats(n);
    e.magnetic.total[c] = zeroVolumeFloats(n);
    e.magnetic.partA[c] = zeroVolumeFloats(n);
    e.magnetic.partB[c] = zeroVolumeFloats(n);
    // With a single electric part these arrays stay empty, and applyConductors tests for that
    // before it zeroes an edge's parts.
    if (!e.singleElectric) {
      e.electric.partA[c] = zeroVolumeFloats(n);
      e.electric.partB[c] = zeroVolumeFloats(n);
    }
  }
  clearVolumeCpuAbsorber(e.absorber, e.size);
  VolumeDispersionModels::forEach([&]<typename M>() { M::Cpu::clear(e.dispersion.of<M>(), n); });
  clearVolumeCpuTensor(e.tensor);
}

std::vector<VolumeValue> readVolumeCpuEngine(const VolumeCpuEngine& e) {
  std::vector<VolumeValue> out(e.cells());
  forEachStoredCell(e, [&](size_t n, const std::array<int32_t, 3>& q) {
    VolumeValue& v = out[n];
    for (int c = 0; c < 3; ++c) {
      // A component with one part is reported whole in A, and B keeps its initial value. The part
      // arrays must not be read here, since loading leaves them at zero in merged cells.
      if (e.singleElectric || merged(e, q, c, 0)) {
        v.electricA[c] = e.electric.total[c].data()[n];
      } else {
        v.electricA[c] = e.electric.partA[c].data()[n];
        v.electricB[c] = e.electric.partB[c].data()[n];
      }
      // The magnetic field has no counterpart to singleElectric; only the merge rule for its own
      // positions (kind 1) decides.
      if (merged(e, q, c, 1)) {
        v.magneticA[c] = e.magnetic.total[c].data()[n];
      } else {
        v.magneticA[c] = e.magnetic.partA[c].data()[n];
        v.magneticB[c] = e.magnetic.partB[c].data()[n];
      }
    }
  });
  return out;
}

void loadVolumeCpuEngine(VolumeCpuEngine& e, const std::vector<VolumeValue>& state,
                         const std::vector<VolumeValue>* cpmlState) {
  // Clearing first resets the dispersion state and the recursion values, and leaves zeros in the
  // parts of merged cells, which the loop below skips.
  clearVolumeCpuEngine(e);
  forEachStoredCell(e, [&](size_t n, const std::array<int32_t, 3>& q) {
    const VolumeValue& v = state[n];
    for (int c = 0; c < 3; ++c) {
      // The total is set for every cell, whichever way it is stored: parts 0.25 and 0.5 give 0.75.
      e.electric.total[c].data()[n] = v.electricA[c] + v.electricB[c];
      if (!e.singleElectric && !merged(e, q, c, 0)) {
        e.electric.partA[c].data()[n] = v.electricA[c];
        e.electric.partB[c].data()[n] = v.electricB[c];
      }
      e.magnetic.total[c].data()[n] = v.magneticA[c] + v.magneticB[c];
      if (!merged(e, q, c, 1)) {
        e.magnetic.partA[c].data()[n] = v.magneticA[c];
        e.magnetic.partB[c].data()[n] = v.magneticB[c];
      }
    }
  });
  if (!cpmlState || !e.absorber.cpml) return;
  const int32_t nx = e.size[0];
  for (size_t n = 0; n < cpmlState->size(); ++n) {
    const VolumeValue& v = (*cpmlState)[n];
    const size_t row = n / size_t(nx);
    const int32_t i = int32_t(n % size_t(nx));
    for (int c = 0; c < 3; ++c)
      for (int part = 0; part < 2; ++part)
        for (int kind = 0; kind < 2; ++kind) {
          // The value's four vectors are reused for the recursion: the electric or magnetic pair
          // selects the field, and A or B the part.
          const std::array<float, 3>& given = kind == 0 ? (part == 0 ? v.electricA : v.electricB)
                                                        : (part == 0 ? v.magneticA : v.magneticB);
          // Arrays are ordered component * 2 + part, so component 2, part 1 is array 5.
          const VolumeFloats& psi =
              (kind == 0 ? e.absorber.electricPsi : e.absorber.magneticPsi)[size_t(c * 2 + part)];
          // Recursions along y or z are indexed by the plain cell number; those along x are packed
          // to the slab cells of each row.
          if (!partAlongX(c, part)) {
            psi[n] = given[size_t(c)];
            continue;
          }
          const std::array<int32_t, 2>& inner = e.absorber.axes[0].interior[size_t(kind)];
          if (i >= inner[0] && i < inner[1]) continue;  // no recursion value between the slabs
          // The packed row length replaces nx as the stride: with 20 slab cells per row, slab
          // index 4 of row 3 lands at 3 * 20 + 4 = 64.
          psi[row * size_t(xSlabCells(e.absorber, nx, kind)) +
              size_t(xSlabIndex(e.absorber, kind, i))] = given[size_t(c)];
        }
  }
}

uint64_t volumeCpuEngineBytes(const VolumeGrid& g) {
  // Counts 3 electric totals, the electric parts, 9 magnetic arrays (total, A and B) and 12
  // recursion arrays (3 components, 2 parts, 2 fields), plus the models' own. A million cells with
  // split electric parts, no CPML and no dispersion arrays give 18 arrays, or 72,000,000 bytes.
  // Guards, materials and injection tables are not included.
  const uint64_t arrays = 3 + electricPartArrays(g) + 9 + (g.cpml ? 12 : 0) + dispersionArrays(g);
  return arrays * volumeCellCount(g) * sizeof(float);
}

VolumeCellAppearance volumeCpuCellAppearance(const VolumeCpuEngine& e, size_t index) {
  const size_t nx = size_t(e.size[0]);
  const size_t row = index / nx;
  const int32_t x = int32_t(index % nx);
  const VolumeCpuMaterials& mats = e.materials;
  // The runs of a row tile it in order: the last one that begins at or before x holds it.
  const auto runs = mats.runs.begin();
  // Finds the first run beginning after x, so the one before it holds the cell. With runs
  // beginning at 0, 10 and 30, x = 10 finds the run at 30 and steps back to the one at 10. The
  // step back is valid because a row's first run begins at or before x.
  const auto run = std::upper_bound(runs + mats.rowRuns[row], runs + mats.rowRuns[row + 1], x,
                                    [](int32_t i, const VolumeCpuRun& r) { return i < r.begin; });
  VolumeCellAppearance out;
  out.epsilon = mats.materials[std::prev(run)->material].epsilon;
  const auto cells = e.conductors.cells.begin();
  const auto last = cells + e.conductors.rowCells[row + 1];
  // The binary search relies on makeVolumeCpuConductors listing each row's cells in ascending x.
  const auto conductor =
      std::lower_bound(cells + e.conductors.rowCells[row], last, x,
                       [](const VolumeCpuConductor& c, int32_t i) { return c.x < i; });
  // The search may stop at a later cell: with conductors at 4 and 9, x = 6 finds 9. Without an
  // exact match the mask stays 0.
  if (conductor != last && conductor->x == x) out.conductor = conductor->mask;
  return out;
}

}  // namespace pelk
