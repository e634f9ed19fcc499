/*
 * Builds, clears, reads and reloads the state of the CPU volume engine. makeVolumeCpuEngine()
 * turns a grid into flags, material runs, absorber tables and source weights, then has
 * clearVolumeCpuEngine() allocate the fields that those flags call for. Reading and loading walk
 * the runs cell by cell and share the merged() test, so both agree on which components have two
 * parts and which keep only a total.
 */
#include "solver/volume_cpu_engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>

#include "solver/volume_cpu_rows.hpp"
#include "solver/volume_formulas.hpp"
#include "solver/volume_source_record.hpp"
#include "volume/absorber_profiles.hpp"
#include "volume/construction_stop.hpp"

namespace pelk {
namespace {

constexpr std::array<float, 3> kUnitEpsilon{1.0f, 1.0f, 1.0f};
constexpr std::array<float, 3> kNoSigma{0.0f, 0.0f, 0.0f};

// The bits that set a cell's update coefficients: epsilon, sigma and the susceptibilities of the
// poles in use (the conductor mask is applied on its own).
using MaterialKey = std::array<uint32_t, 6 + 3 * kMaxVolumePoles>;

// Compares bits, not values: 0.0 and -0.0 give two keys, which costs a second material entry and
// nothing else. Poles beyond `poles` stay zero in the key, so values left there can't split a
// material.
MaterialKey materialKey(const VolumeCellMaterial& cell, uint32_t poles) {
  MaterialKey key{};
  std::memcpy(key.data(), cell.epsilon.data(), 12);
  std::memcpy(key.data() + 3, cell.sigma.data(), 12);
  for (uint32_t k = 0; k < poles; ++k) std::memcpy(key.data() + 6 + 3 * k, cell.debye[k].data(), 12);
  return key;
}

VolumeCpuMaterial material(const VolumeGrid& g, const VolumeCellMaterial& cell) {
  VolumeCpuMaterial m;
  m.epsilon = cell.epsilon;
  m.vacuum = cell.epsilon == kUnitEpsilon && cell.sigma == kNoSigma;
  for (int c = 0; c < 3; ++c) {
    m.lossRate[c] = materialLossRate(cell.sigma[c], cell.epsilon[c]);
    m.weight[c] = debyeWeight(cell.epsilon[c], cell.sigma[c], g.dt);
    float sum = 0.0f;
    for (uint32_t k = 0; k < g.poles; ++k) {
      m.drive[k][c] = debyeBeta(cell.debye[k][c], g.tau[k], g.dt);
      sum += m.drive[k][c];
      m.dispersive[c] = m.dispersive[c] || m.drive[k][c] != 0.0f;
    }
    m.sumDrive[c] = sum;
  }
  return m;
}

// Cuts each row into runs of equal material and keeps one material entry per distinct key. A first
// row of cells P P Q P gives runs [0, 2), [2, 3), [3, 4) with materials 0, 1, 0. Conductors are
// listed apart, so a conducting edge doesn't break a run.
void buildMaterials(const VolumeGrid& g, VolumeCpuEngine& e) {
  const int32_t nx = g.size[0];
  const size_t rows = size_t(g.size[1]) * size_t(g.size[2]);
  std::map<MaterialKey, uint32_t> index;
  e.rowRuns.assign(rows + 1, 0);
  e.rowConductors.assign(rows + 1, 0);
  for (size_t r = 0; r < rows; ++r) {
    e.rowRuns[r] = uint32_t(e.runs.size());
    e.rowConductors[r] = uint32_t(e.conductors.size());
    const VolumeCellMaterial* row = g.cells.data() + r * size_t(nx);
    MaterialKey previous{};
    for (int32_t i = 0; i < nx; ++i) {
      const MaterialKey key = materialKey(row[i], g.poles);
      // `i == 0` opens a run at every row start, so no run spans two rows and back() below belongs
      // to this row.
      if (i == 0 || key != previous) {
        auto [it, added] = index.try_emplace(key, uint32_t(e.materials.size()));
        if (added) e.materials.push_back(material(g, row[i]));
        e.runs.push_back({i, i + 1, it->second});
        previous = key;
      } else {
        e.runs.back().end = i + 1;
      }
      if (row[i].conductor != 0) e.conductors.push_back({i, row[i].conductor});
    }
  }
  e.rowRuns[rows] = uint32_t(e.runs.size());
  e.rowConductors[rows] = uint32_t(e.conductors.size());
}

void buildAxes(const VolumeGrid& g, VolumeCpuEngine& e) {
  for (int a = 0; a < 3; ++a) {
    VolumeCpuAxis& ax = e.axes[size_t(a)];
    const int32_t n = g.size[a];
    // Reads e.periodic, so the flags must be set before the axes are built. A periodic axis gets
    // no split absorber, and under CPML the grade stays 0.
    const bool split = !g.cpml && g.pmlCells > 0 && !e.periodic[size_t(a)];
    for (int h = 0; h < 2; ++h) {
      for (int32_t i = 0; i < n; ++i) {
        const float grade =
            split ? splitAbsorberRate(float(g.pmlCells), float(i) + (h == 1 ? 0.5f : 0.0f),
                                      float(n), g.spacing[a])
                  : 0.0f;
        const std::array<float, 3> c =
            g.cpml ? cpmlCoefficients(g, i, a, h == 1) : std::array<float, 3>{0.0f, 1.0f, 1.0f};
        ax.grade[h].push_back(grade);
        ax.cpmlA[h].push_back(c[0]);
        ax.cpmlB[h].push_back(c[1]);
        ax.cpmlInverseKappa[h].push_back(c[2]);
        ax.adiabatic[h].push_back(adiabaticAbsorberProfile(g, i, a, h == 1));
        // With a recursion value starting at 0, the first coefficient 0 keeps it at 0 and an
        // inverse kappa of 1 leaves the difference unscaled, so the CPML does nothing at this
        // position.
        const bool identity = c[0] == 0.0f && c[1] == 1.0f && c[2] == 1.0f;
        ax.absorbing[h].push_back(uint8_t(g.cpml ? !identity : grade != 0.0f));
      }
      // The absorber lies in two slabs at the ends of the axis.
      int32_t begin = 0, end = n;
      while (begin < n && ax.absorbing[h][size_t(begin)]) ++begin;
      while (end > begin && ax.absorbing[h][size_t(end - 1)]) --end;
      // If the whole axis absorbs, begin reaches n and the second loop stops at once, leaving the
      // empty interval [n, n).
      ax.interior[h] = {begin, end};
    }
  }
}

// The weights of a source on its support box, computed as the kernels compute them.
VolumeCpuSource cpuSource(const VolumeGrid& g, const VolumeSource& s) {
  const VolumeSourceRecord r = volumeSourceRecord(g, s);
  const auto& reg = r.registers;
  const bool box = s.profile == VolumeCurrentProfile::FiniteBox;
  VolumeCpuSource out;
  for (int a = 0; a < 3; ++a) {
    if (box) {
      out.low[a] = int32_t(reg[0][a]);
      out.high[a] = int32_t(reg[1][a]);
    } else {
      // The centre is stored as two summands, and the cutoff radius divided by reg[2] is the reach
      // in cells. The extra cell on each side leaves room for the half-cell shift of a component
      // along its own axis, and clamping keeps the box inside the grid.
      const double centre = double(reg[0][a]) + double(reg[1][a]);
      const double reach = std::sqrt(double(kGaussianCutoffSquaredF)) / double(reg[2][a]);
      out.low[a] = int32_t(std::max(std::floor(centre - reach) - 1.0, 0.0));
      out.high[a] = int32_t(std::min(std::ceil(centre + reach) + 1.0, double(g.size[a] - 1)));
    }
  }
  for (int c = 0; c < 3; ++c) {
    std::vector<float>& w = out.weight[size_t(c)];
    for (int32_t z = out.low[2]; z <= out.high[2]; ++z)
      for (int32_t y = out.low[1]; y <= out.high[1]; ++y)
        for (int32_t x = out.low[0]; x <= out.high[0]; ++x) {
          const std::array<int32_t, 3> q{x, y, z};
          if (!box) {
            float r3[3];
            for (int a = 0; a < 3; ++a)
              r3[a] = gaussianOffset(float(q[a]) + (a == c ? 0.5f : 0.0f), reg[0][a], reg[1][a],
                                     reg[2][a]);
            w.push_back(gaussianWeight(r3[0], r3[1], r3[2]));
            continue;
          }
          // A component sits half a cell along its own axis, so at the last cell it would lie
          // outside the box and weighs 0; each face across another axis halves the weight. For x
          // and a box from (2,5,1) to (4,7,3), cell (2,6,2) weighs 1, (2,5,2) 0.5, (2,5,1) 0.25
          // and (4,6,2) 0.
          float weight = q[c] == out.high[c] ? 0.0f : 1.0f;
          for (int a = 0; a < 3; ++a)
            if (a != c && (q[a] == out.low[a] || q[a] == out.high[a])) weight *= 0.5f;
          w.push_back(weight);
        }
  }
  return out;
}

// Whether component c of a vacuum cell at `cell` keeps one part: both of its difference axes
// are clear of the split absorber at its positions (kind 0 electric, 1 magnetic).
bool merged(const VolumeCpuEngine& e, const VolumeCpuMaterial& m, const std::array<int32_t, 3>& q,
            int c, int kind) {
  if (!e.merge || !m.vacuum) return false;
  // For c = 0 these are y and z. The component's own axis isn't tested, so an absorber along x
  // alone leaves the x component merged.
  for (int a : {(c + 1) % 3, (c + 2) % 3})
    if (e.axes[size_t(a)].absorbing[size_t(kind)][size_t(q[size_t(a)])]) return false;
  return true;
}

// fn(cell index, material, coordinates) for every cell, in cell order.
template <typename F>
void forEachStoredCell(const VolumeCpuEngine& e, F&& fn) {
  const int32_t nx = e.size[0];
  for (int32_t k = 0; k < e.size[2]; ++k)
    for (int32_t j = 0; j < e.size[1]; ++j) {
      const size_t row = size_t(k) * size_t(e.size[1]) + size_t(j);
      for (uint32_t r = e.rowRuns[row]; r < e.rowRuns[row + 1]; ++r) {
        const VolumeCpuRun& run = e.runs[r];
        for (int32_t i = run.begin; i < run.end; ++i)
          fn(row * size_t(nx) + size_t(i), e.materials[run.material],
             std::array<int32_t, 3>{i, j, k});
      }
    }
}

size_t electricPartArrays(const VolumeGrid& g) { return g.poles > 0 ? 0 : 6; }

}  // namespace

VolumeFloats zeroVolumeFloats(size_t count) {
  VolumeFloats f;
  // The guard is counted in floats at both ends: 100 values take 132, and data() skips the first
  // 16. Memory from calloc must go back through free(), which is why VolumeFloats has its own
  // deleter.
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
  e.cpml = g.cpml;
  e.adiabatic = g.adiabatic != 0.0f;
  e.injection = volumeInjection(g);
  e.poles = g.tensors.empty() ? g.poles : 0;
  e.singleElectric = e.poles > 0;
  // A source, wave, pole, tensor, CPML or adiabatic absorber turns merging off for the whole grid;
  // the split absorber is tested per cell in merged().
  e.merge = !g.cpml && g.sources.empty() && g.poles == 0 && g.tensors.empty() &&
            !g.illuminationEnabled && !e.adiabatic;
  for (uint32_t k = 0; k < e.poles; ++k) e.kappa[k] = debyeKappa(g.tau[k], g.dt);
  e.pool = pool;
  buildMaterials(g, e);
  pollSolveSetUpStop(stop);
  buildAxes(g, e);
  for (const VolumeSource& s : g.sources) e.sources.push_back(cpuSource(g, s));
  e.tensor = makeVolumeCpuTensor(g);
  pollSolveSetUpStop(stop);
  buildVolumeCpuInjectionTable(e, g);
  pollSolveSetUpStop(stop);
  clearVolumeCpuEngine(e);
  return e;
}

// Swaps in fresh arrays instead of writing zeros, so pointers taken from data() before the call
// dangle after it. The flags, the pole count and the size decide what is allocated, so they must
// be set first.
void clearVolumeCpuEngine(VolumeCpuEngine& e) {
  const size_t n = e.cells();
  for (int c = 0; c < 3; ++c) {
    e.electric.total[c] = zeroVolumeFloats(n);
    e.magnetic.total[c] = zeroVolumeFloats(n);
    e.magnetic.partA[c] = zeroVolumeFloats(n);
    e.magnetic.partB[c] = zeroVolumeFloats(n);
    if (!e.singleElectric) {
      e.electric.partA[c] = zeroVolumeFloats(n);
      e.electric.partB[c] = zeroVolumeFloats(n);
    }
  }
  for (size_t p = 0; p < 6; ++p) {
    // Without CPML these stay empty and data() returns null, so they may be used only when e.cpml
    // is set.
    e.electricPsi[p] = e.cpml ? zeroVolumeFloats(n) : VolumeFloats{};
    e.magneticPsi[p] = e.cpml ? zeroVolumeFloats(n) : VolumeFloats{};
  }
  e.polarization.clear();
  for (uint32_t k = 0; k < 3 * e.poles; ++k) e.polarization.push_back(zeroVolumeFloats(n));
  clearVolumeCpuTensor(e.tensor);
}

std::vector<VolumeValue> readVolumeCpuEngine(const VolumeCpuEngine& e) {
  std::vector<VolumeValue> out(e.cells());
  forEachStoredCell(e, [&](size_t n, const VolumeCpuMaterial& m, const std::array<int32_t, 3>& q) {
    VolumeValue& v = out[n];
    for (int c = 0; c < 3; ++c) {
      // A component with one part reports it as part A; loading sums A and B, so the total
      // survives a round trip.
      if (e.singleElectric || merged(e, m, q, c, 0)) {
        v.electricA[c] = e.electric.total[c].data()[n];
      } else {
        v.electricA[c] = e.electric.partA[c].data()[n];
        v.electricB[c] = e.electric.partB[c].data()[n];
      }
      if (merged(e, m, q, c, 1)) {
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
  clearVolumeCpuEngine(e);
  forEachStoredCell(e, [&](size_t n, const VolumeCpuMaterial& m, const std::array<int32_t, 3>& q) {
    const VolumeValue& v = state[n];
    for (int c = 0; c < 3; ++c) {
      // Written for merged and split cells alike, so the total agrees with the parts from the
      // first step: A 0.25 and B 0.5 give 0.75.
      e.electric.total[c].data()[n] = v.electricA[c] + v.electricB[c];
      if (!e.singleElectric && !merged(e, m, q, c, 0)) {
        e.electric.partA[c].data()[n] = v.electricA[c];
        e.electric.partB[c].data()[n] = v.electricB[c];
      }
      e.magnetic.total[c].data()[n] = v.magneticA[c] + v.magneticB[c];
      if (!merged(e, m, q, c, 1)) {
        e.magnetic.partA[c].data()[n] = v.magneticA[c];
        e.magnetic.partB[c].data()[n] = v.magneticB[c];
      }
    }
  });
  // The clear above left the recursion values at 0, and a restart without cpmlState keeps them so.
  // When given, cpmlState sets the loop length itself and may not hold more values than there are
  // cells.
  if (!cpmlState || !e.cpml) return;
  for (size_t n = 0; n < cpmlState->size(); ++n) {
    const VolumeValue& v = (*cpmlState)[n];
    for (size_t c = 0; c < 3; ++c) {
      e.electricPsi[c * 2].data()[n] = v.electricA[c];
      e.electricPsi[c * 2 + 1].data()[n] = v.electricB[c];
      e.magneticPsi[c * 2].data()[n] = v.magneticA[c];
      e.magneticPsi[c * 2 + 1].data()[n] = v.magneticB[c];
    }
  }
}

uint64_t volumeCpuEngineBytes(const VolumeGrid& g) {
  // Without poles or CPML, 3 electric totals, 6 electric parts and 9 magnetic arrays make 18
  // floats, or 72 bytes per cell; CPML adds 12 arrays, for 120 bytes.
  const uint64_t arrays = 3 + electricPartArrays(g) + 9 + (g.cpml ? 12 : 0) + 3 * uint64_t(g.poles);
  return arrays * volumeCellCount(g) * sizeof(float);
}

}  // namespace pelk
