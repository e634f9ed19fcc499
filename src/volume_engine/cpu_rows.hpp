#pragma once
// The CPU engine's phases on rows of cells, for its step function (cpu_step.cpp) and schedules:
// what one time step needs beyond the engine, the row buffers of a thread, the pieces a row is
// cut into, and the step of each unit on a row.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "volume_engine/cpu_engine.hpp"

namespace pelk {

// What one time step needs beyond the engine: its index, its source currents and the time
// factors of the incident waves at each half.
struct VolumeCpuStepInputs {
  uint64_t step = 0;
  std::array<std::array<float, 3>, kMaxVolumeSources> currents{};
  WaveTimeFactors magneticWaves;
  WaveTimeFactors electricWaves;
};

VolumeCpuStepInputs volumeCpuStepInputs(const VolumeGrid& grid, uint64_t step);

inline size_t volumeRow(const VolumeCpuEngine& e, int32_t j, int32_t k) {
  return size_t(k) * size_t(e.size[1]) + size_t(j);
}

// One part of a component on one row: the difference of the other field's totals and the
// absorber at the part's positions (per cell along x, one value for a y or z part).
struct PartRow {
  const float* hi = nullptr;
  const float* lo = nullptr;
  float spacing = 1.0f;
  float signedCdt = 0.0f;
  bool alongX = false;
  bool absorbing = false;  // y or z part: the row lies in its slab
  const float* grade = nullptr;
  const float* cpmlA = nullptr;
  const float* cpmlB = nullptr;
  const float* cpmlK = nullptr;
  float rowGrade = 0.0f;
  float rowA = 0.0f;
  float rowB = 1.0f;
  float rowK = 1.0f;
  float* psi = nullptr;  // indexed by the row's cell; along x valid in the low slab only
  float* highPsi = nullptr;  // along x: the high slab's, indexed by the row's cell
  const float* correction = nullptr;
};

// The component's own storage on the row: the total and parts, or, for the single electric part,
// the row buffers that receive the updated parts and their sum.
struct CellRow {
  float* total = nullptr;
  float* partA = nullptr;
  float* partB = nullptr;
  float* outA = nullptr;
  float* outB = nullptr;
  float* outSum = nullptr;
};

// The cells of a row a component is computed on, and whether the first (electric) or last
// (magnetic) of them wraps around a periodic x axis.
struct RowSpan {
  int32_t begin = 0;
  int32_t end = 0;
  bool wrap = false;
};

// A piece of a row: one material, with the cells of the x absorber's low slab [begin, lowEnd)
// and high slab [highBegin, end) (none for a component without a part along x).
struct Piece {
  int32_t begin = 0;
  int32_t end = 0;
  const VolumeCpuMaterial* material = nullptr;
  int32_t lowEnd = 0;
  int32_t highBegin = 0;
};

// The cells [begin, end) of the row cut at its material runs, with the x slabs of the absorber
// (kind 0 electric, 1 magnetic positions) marked in each piece for a component with a part
// along x; fn(piece) for each. One piece per run keeps the fixed cost of a row low where the
// slabs run the same loop as the interior.
template <typename F>
[[gnu::always_inline]] inline void forPieces(const VolumeCpuEngine& e, size_t row, int kind,
                                             bool alongX, int32_t begin, int32_t end, F&& fn) {
  const auto& interior = e.absorber.axes[0].interior[size_t(kind)];
  const VolumeCpuMaterials& mats = e.materials;
  for (uint32_t r = mats.rowRuns[row]; r < mats.rowRuns[row + 1]; ++r) {
    const VolumeCpuRun& run = mats.runs[r];
    const int32_t b = std::max(run.begin, begin), f = std::min(run.end, end);
    if (b >= f) continue;
    const VolumeCpuMaterial* m = &mats.materials[run.material];
    if (!alongX) {
      fn(Piece{b, f, m, b, f});
      continue;
    }
    const int32_t low = std::clamp(interior[0], b, f);
    fn(Piece{b, f, m, low, std::clamp(interior[1], low, f)});
  }
}

// The curl update with the absorbers and the materials (cpu_yee.cpp). An electric component of a
// row between the phases of its half: its parts, its storage and its span; `computed` is false
// on a row the component never leaves zero.
struct ElectricComponentRow {
  bool computed = false;
  PartRow a, b;
  CellRow cells;
  RowSpan span;
};
using ElectricRow = std::array<ElectricComponentRow, 3>;

// Row buffers of one thread.
struct VolumeCpuScratch {
  // Per component, the single electric part's curl update: its two parts and their sum.
  std::array<std::vector<float>, 3> outA, outB, outSum;
  std::vector<float> next, released;
  std::array<std::vector<float>, 3> current;
  std::array<std::vector<float>, 6> correction;  // component x 2 + part; zero between rows
  // The rows a curl update works on, kept here so that no row clears and copies them afresh.
  ElectricRow electricRow;
  std::array<PartRow, 2> magneticParts;

  explicit VolumeCpuScratch(int32_t nx);
};


// A merging grid keeps one part wherever the two share their coefficients, that is where the
// split absorber has no grade: with the CPML the whole piece, merged(piece) with its slab marks;
// with the split absorber the cells between the x slabs of a row clear of its y and z slabs.
// both(piece) runs the others, on the split absorber without marks (they are the CPML's).
template <typename Merged, typename Both>
[[gnu::always_inline]] inline void splitAtMergedInterior(const VolumeCpuEngine& e,
                                                         const PartRow& pa, const PartRow& pb,
                                                         bool corrected, const Piece& p,
                                                         Merged&& merged, Both&& both) {
  if (!e.merge || corrected) {
    both(p);
    return;
  }
  if (e.absorber.cpml) {
    merged(p);
    return;
  }
  if ((!pa.alongX && pa.absorbing) || (!pb.alongX && pb.absorbing)) {
    both(p);
    return;
  }
  const VolumeCpuMaterial* m = p.material;
  if (p.lowEnd > p.begin) both(Piece{p.begin, p.lowEnd, m, p.begin, p.lowEnd});
  if (p.highBegin > p.lowEnd) merged(Piece{p.lowEnd, p.highBegin, m, p.lowEnd, p.highBegin});
  if (p.end > p.highBegin) both(Piece{p.highBegin, p.end, m, p.highBegin, p.end});
}

// The current sources (cpu_currents.cpp): the sum of the currents on the row's electric edges
// into the scratch over [first, last], then each part's share subtracted after the curl update;
// the merged cells take theirs in the curl update itself.
struct RowCurrents {
  bool present = false;
  int32_t first = 0;
  int32_t last = -1;
};
RowCurrents rowCurrents(const VolumeCpuEngine& engine, const VolumeCpuStepInputs& inputs,
                        int32_t j, int32_t k, VolumeCpuScratch& scratch);
void applyCurrents(const VolumeCpuEngine& engine, size_t row, const ElectricRow& updated,
                   const RowCurrents& currents, const VolumeCpuScratch& scratch);

// The magnetic half of row (j, k) reads the electric field of its own row and of the rows above
// it in y and z; the electric half the new magnetic field of its own row and of the rows below
// it, leaving the row in the scratch's `electricRow`. `corrected` tells the components whose
// correction buffers hold injection terms, `currents` where the scratch holds source currents.
void magneticCurlRow(const VolumeCpuEngine& engine, int32_t j, int32_t k,
                     const std::array<bool, 3>& corrected, VolumeCpuScratch& scratch);
const ElectricRow& electricCurlRow(const VolumeCpuEngine& engine, int32_t j, int32_t k,
                                   const std::array<bool, 3>& corrected,
                                   const RowCurrents& currents, VolumeCpuScratch& scratch);

// The conductors (cpu_conductors.cpp): the row's perfectly conducting edges back to zero.
void applyConductors(const VolumeCpuEngine& engine, size_t row);

// The leapfrog's halves on rows j0 .. j1 - 1 of plane k (cpu_step.cpp).
void magneticHalfRows(const VolumeCpuEngine& engine, const VolumeCpuStepInputs& inputs,
                      int32_t k, int32_t j0, int32_t j1, VolumeCpuScratch& scratch);
void electricHalfRows(const VolumeCpuEngine& engine, const VolumeCpuStepInputs& inputs,
                      int32_t k, int32_t j0, int32_t j1, VolumeCpuScratch& scratch);

// The schedules (cpu_schedule.cpp): `count` steps from `first`, each half over all rows in
// blocks on the pool, or in sweeps of planes with several steps in flight.
void halfStepsOverAllRows(const VolumeCpuEngine& engine, const VolumeGrid& grid, WorkerPool* pool,
                          uint64_t first, uint32_t count);
void sweepPlanes(const VolumeCpuEngine& engine, const VolumeGrid& grid, WorkerPool* pool,
                 uint64_t first, uint32_t count);

}  // namespace pelk
