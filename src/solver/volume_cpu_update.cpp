// The CPU engine's half steps, a row at a time. Each component of a row is cut into pieces of one
// material and one absorber state, and each piece runs one loop along x without branches: the
// kind of storage (both parts, the merged vacuum total, or the single electric part of a
// dispersive grid), the absorbers and the corrections are template choices. Currents, Debye
// poles and conductors are loops of their own over the cells they touch. Every value is that of
// the update kernels: the arithmetic is theirs (volume_formulas.hpp), in their order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "solver/volume_cpu_rows.hpp"

#include "platform/worker_pool.hpp"
#include "solver/volume_formulas.hpp"
#include "solver/volume_injection.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

enum class Mode { split, merged, single };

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
  float* psi = nullptr;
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

// The adiabatic absorber of a magnetic component along the row: x per cell, y and z constant.
struct AdiabaticRow {
  const float* x = nullptr;
  float y = 0.0f;
  float z = 0.0f;
};

// The constants of one piece of a row: per part its spacing, signed c dt and, for a part along
// y or z, its absorber; the material; the adiabatic absorber's y and z rates.
struct PieceScalars {
  float spacingA = 1.0f, spacingB = 1.0f;
  float signedCdtA = 0.0f, signedCdtB = 0.0f;
  float gradeA = 0.0f, gradeB = 0.0f;
  std::array<float, 3> cpmlA{0.0f, 1.0f, 1.0f}, cpmlB{0.0f, 1.0f, 1.0f};  // a, b, 1 / kappa
  float lossRate = 0.0f, epsilon = 1.0f, dt = 0.0f;
  float adiabaticY = 0.0f, adiabaticZ = 0.0f;
};

template <bool kX>
[[gnu::always_inline]] inline float pick(const float* __restrict perCell, float row, int32_t i) {
  if constexpr (kX) {
    return perCell[i];
  } else {
    (void)perCell;
    (void)i;
    return row;
  }
}

// One component of one half over cells [i0, i1) of a row. kC is the component (its part A
// differences along x for z, its part B for y); the x part's absorber is read per cell. Every
// array is a parameter of its own so that the compiler knows none overlaps another and the loop
// vectorises. Split storage reads and writes both parts and writes their total; merged storage
// updates the total as part A of a vacuum cell whose part B stays zero; the single electric part
// reads the total as part A and writes the updated parts and their sum to row buffers.
template <bool kElectric, int kC, Mode kMode, bool kVacuum, bool kCpmlA, bool kCpmlB,
          bool kCorrected, bool kAdiabatic>
[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void updateCells(
    const float* __restrict hiA, const float* __restrict loA, const float* __restrict hiB,
    const float* __restrict loB, const float* __restrict gradeX, const float* __restrict cpmlAX,
    const float* __restrict cpmlBX, const float* __restrict cpmlKX,
    const float* __restrict adiabaticX, float* __restrict psiA, float* __restrict psiB,
    const float* __restrict corrA, const float* __restrict corrB, float* __restrict total,
    float* __restrict partA, float* __restrict partB, float* __restrict outA,
    float* __restrict outB, float* __restrict outSum, const PieceScalars& scalars, int32_t i0,
    int32_t i1) {
  constexpr bool kXA = kC == 2, kXB = kC == 1;
  const PieceScalars s = scalars;
  const float lr = kVacuum ? 0.0f : s.lossRate;
  const float eps = kVacuum ? 1.0f : s.epsilon;
  const float dt = s.dt;
  for (int32_t i = i0; i < i1; ++i) {
    float diffA = (hiA[i] - loA[i]) / s.spacingA;
    float diffB = (hiB[i] - loB[i]) / s.spacingB;
    if constexpr (kCorrected) {
      diffA = diffA + corrA[i];
      diffB = diffB + corrB[i];
    }
    if constexpr (kCpmlA)
      diffA = cpmlStretch(diffA, pick<kXA>(cpmlAX, s.cpmlA[0], i), pick<kXA>(cpmlBX, s.cpmlA[1], i),
                          pick<kXA>(cpmlKX, s.cpmlA[2], i), psiA[i]);
    if constexpr (kCpmlB)
      diffB = cpmlStretch(diffB, pick<kXB>(cpmlAX, s.cpmlB[0], i), pick<kXB>(cpmlBX, s.cpmlB[1], i),
                          pick<kXB>(cpmlKX, s.cpmlB[2], i), psiB[i]);
    float alphaA = 0.0f, alphaB = 0.0f;
    const float gradeA = pick<kXA>(gradeX, s.gradeA, i), gradeB = pick<kXB>(gradeX, s.gradeB, i);
    if constexpr (kMode == Mode::merged) {
      // Interior vacuum: no absorber and no loss.
    } else if constexpr (kElectric) {
      alphaA = electricAlpha(gradeA, lr, dt);
      alphaB = electricAlpha(gradeB, lr, dt);
    } else if constexpr (kAdiabatic) {
      const float rate = adiabaticX[i] + s.adiabaticY + s.adiabaticZ;
      alphaA = adiabaticAlpha(gradeA, rate, dt);
      alphaB = adiabaticAlpha(gradeB, rate, dt);
    } else {
      alphaA = magneticAlpha(gradeA, dt);
      alphaB = magneticAlpha(gradeB, dt);
    }
    const float oldA = kMode == Mode::split ? partA[i] : total[i];
    const float oldB = kMode == Mode::split ? partB[i] : 0.0f;
    float a, b;
    if constexpr (kElectric) {
      a = electricPart(oldA, alphaA, s.signedCdtA, diffA, eps);
      b = electricPart(oldB, alphaB, s.signedCdtB, diffB, eps);
    } else {
      a = magneticPart(oldA, alphaA, s.signedCdtA, diffA);
      b = magneticPart(oldB, alphaB, s.signedCdtB, diffB);
    }
    if constexpr (kMode == Mode::split) {
      partA[i] = a;
      partB[i] = b;
      total[i] = a + b;
    } else if constexpr (kMode == Mode::merged) {
      total[i] = a + b;
    } else {
      outA[i] = a;
      outB[i] = b;
      outSum[i] = a + b;
    }
  }
}

template <typename F>
[[gnu::always_inline]] inline void withBool(bool b, F&& f) {
  if (b)
    f(std::true_type{});
  else
    f(std::false_type{});
}

// What decides the loop of a piece of a row.
struct Piece {
  int32_t begin = 0;
  int32_t end = 0;
  const VolumeCpuMaterial* material = nullptr;
  bool xAbsorbing = false;
};

// The arrays and constants a piece's loop reads and writes.
struct PieceArrays {
  const PartRow* a = nullptr;
  const PartRow* b = nullptr;
  const CellRow* cells = nullptr;
  const float* adiabaticX = nullptr;
  PieceScalars scalars;
};

template <bool kElectric, int kC, Mode kMode, bool kVacuum, bool kCpmlA, bool kCpmlB,
          bool kCorrected, bool kAdiabatic>
void runPiece(const PieceArrays& p, int32_t i0, int32_t i1) {
  const PartRow& x = kC == 2 ? *p.a : *p.b;
  const CellRow& c = *p.cells;
  updateCells<kElectric, kC, kMode, kVacuum, kCpmlA, kCpmlB, kCorrected, kAdiabatic>(
      p.a->hi, p.a->lo, p.b->hi, p.b->lo, x.grade, x.cpmlA, x.cpmlB, x.cpmlK, p.adiabaticX,
      p.a->psi, p.b->psi, p.a->correction, p.b->correction, c.total, c.partA, c.partB, c.outA,
      c.outB, c.outSum, p.scalars, i0, i1);
}

PieceScalars pieceScalars(const VolumeCpuEngine& e, const PartRow& pa, const PartRow& pb) {
  PieceScalars s;
  s.spacingA = pa.spacing;
  s.spacingB = pb.spacing;
  s.signedCdtA = pa.signedCdt;
  s.signedCdtB = pb.signedCdt;
  s.gradeA = pa.rowGrade;
  s.gradeB = pb.rowGrade;
  s.cpmlA = {pa.rowA, pa.rowB, pa.rowK};
  s.cpmlB = {pb.rowA, pb.rowB, pb.rowK};
  s.dt = e.dt;
  return s;
}

template <int kC>
[[gnu::always_inline]] inline void electricPiece(const VolumeCpuEngine& e, const PartRow& pa,
                                                 const PartRow& pb, const CellRow& cells,
                                                 bool corrected, const Piece& p) {
  const VolumeCpuMaterial& m = *p.material;
  const bool absA = pa.alongX ? p.xAbsorbing : pa.absorbing;
  const bool absB = pb.alongX ? p.xAbsorbing : pb.absorbing;
  PieceArrays args{&pa, &pb, &cells, nullptr, pieceScalars(e, pa, pb)};
  args.scalars.lossRate = m.lossRate[kC];
  args.scalars.epsilon = m.epsilon[kC];
  if (e.merge && m.vacuum && !absA && !absB && !corrected) {
    runPiece<true, kC, Mode::merged, true, false, false, false, false>(args, p.begin, p.end);
    return;
  }
  const bool cpmlA = e.cpml && absA, cpmlB = e.cpml && absB;
  auto run = [&]<Mode kMode>() {
    withBool(m.vacuum, [&](auto vac) {
      withBool(cpmlA, [&](auto ca) {
        withBool(cpmlB, [&](auto cb) {
          withBool(corrected, [&](auto corr) {
            runPiece<true, kC, kMode, decltype(vac)::value, decltype(ca)::value,
                     decltype(cb)::value, decltype(corr)::value, false>(args, p.begin, p.end);
          });
        });
      });
    });
  };
  if (e.singleElectric)
    run.template operator()<Mode::single>();
  else
    run.template operator()<Mode::split>();
}

template <int kC>
[[gnu::always_inline]] inline void magneticPiece(const VolumeCpuEngine& e, const PartRow& pa,
                                                 const PartRow& pb, const CellRow& cells,
                                                 const AdiabaticRow& ad, bool corrected,
                                                 const Piece& p) {
  const bool absA = pa.alongX ? p.xAbsorbing : pa.absorbing;
  const bool absB = pb.alongX ? p.xAbsorbing : pb.absorbing;
  PieceArrays args{&pa, &pb, &cells, ad.x, pieceScalars(e, pa, pb)};
  args.scalars.adiabaticY = ad.y;
  args.scalars.adiabaticZ = ad.z;
  if (e.merge && p.material->vacuum && !absA && !absB && !corrected) {
    runPiece<false, kC, Mode::merged, true, false, false, false, false>(args, p.begin, p.end);
    return;
  }
  const bool cpmlA = e.cpml && absA, cpmlB = e.cpml && absB;
  withBool(cpmlA, [&](auto ca) {
    withBool(cpmlB, [&](auto cb) {
      withBool(corrected, [&](auto corr) {
        withBool(e.adiabatic, [&](auto adiabatic) {
          runPiece<false, kC, Mode::split, false, decltype(ca)::value, decltype(cb)::value,
                   decltype(corr)::value, decltype(adiabatic)::value>(args, p.begin, p.end);
        });
      });
    });
  });
}

size_t rowBase(const VolumeCpuEngine& e, int32_t j, int32_t k) {
  return (size_t(k) * size_t(e.size[1]) + size_t(j)) * size_t(e.size[0]);
}

int32_t wrapped(int32_t index, int32_t n) { return (index + n) % n; }

// Part `part` of component c on row (j, k): the electric half differences the new magnetic
// field towards lower indices, the magnetic half the electric field towards higher ones.
PartRow partRow(const VolumeCpuEngine& e, bool electric, int c, int part, int32_t j, int32_t k) {
  const int axis = part == 0 ? (c + 1) % 3 : (c + 2) % 3;
  const int other = part == 0 ? (c + 2) % 3 : (c + 1) % 3;
  const int kind = electric ? 0 : 1;
  const size_t base = rowBase(e, j, k);
  const VolumeCpuField& field = electric ? e.magnetic : e.electric;
  const float* values = field.total[size_t(other)].data();
  const VolumeCpuAxis& ax = e.axes[size_t(axis)];
  PartRow p;
  p.spacing = e.spacing[size_t(axis)];
  // Electric part A adds the curl term, magnetic part A subtracts it.
  p.signedCdt = (part == 0) == electric ? e.cdt : -e.cdt;
  const float* here = values + base;
  if (axis == 0) {
    p.alongX = true;
    p.hi = electric ? here : here + 1;
    p.lo = electric ? here - 1 : here;
    p.grade = ax.grade[size_t(kind)].data();
    p.cpmlA = ax.cpmlA[size_t(kind)].data();
    p.cpmlB = ax.cpmlB[size_t(kind)].data();
    p.cpmlK = ax.cpmlInverseKappa[size_t(kind)].data();
  } else {
    const int32_t at = axis == 1 ? j : k;
    const int32_t n = e.size[size_t(axis)];
    const int32_t step = electric ? -1 : 1;
    // Outside a non-periodic grid the component is zero on this row and the pointer unused.
    const int32_t beside = std::clamp(e.periodic[size_t(axis)] ? wrapped(at + step, n) : at + step,
                                      0, n - 1);
    const float* neighbour =
        values + (axis == 1 ? rowBase(e, beside, k) : rowBase(e, j, beside));
    p.hi = electric ? here : neighbour;
    p.lo = electric ? neighbour : here;
    p.absorbing = ax.absorbing[size_t(kind)][size_t(at)] != 0;
    p.rowGrade = ax.grade[size_t(kind)][size_t(at)];
    p.rowA = ax.cpmlA[size_t(kind)][size_t(at)];
    p.rowB = ax.cpmlB[size_t(kind)][size_t(at)];
    p.rowK = ax.cpmlInverseKappa[size_t(kind)][size_t(at)];
  }
  const auto& psi = electric ? e.electricPsi : e.magneticPsi;
  if (e.cpml) p.psi = psi[size_t(c * 2 + part)].data() + base;
  return p;
}

bool lastIndex(const VolumeCpuEngine& e, int axis, int32_t at) {
  return !e.periodic[size_t(axis)] && at == e.size[size_t(axis)] - 1;
}
bool faceIndex(const VolumeCpuEngine& e, int axis, int32_t at) {
  return !e.periodic[size_t(axis)] && (at == 0 || at == e.size[size_t(axis)] - 1);
}

// Rows that a component never leaves zero: outer faces for the electric field, the last layer
// of a transverse axis for the magnetic field.
bool electricRowZero(const VolumeCpuEngine& e, int c, int32_t j, int32_t k) {
  const std::array<int32_t, 3> at{0, j, k};
  for (int a = 1; a < 3; ++a) {
    if (a == c ? lastIndex(e, a, at[size_t(a)]) : faceIndex(e, a, at[size_t(a)])) return true;
  }
  return false;
}
bool magneticRowZero(const VolumeCpuEngine& e, int c, int32_t j, int32_t k) {
  const std::array<int32_t, 3> at{0, j, k};
  for (int a = 1; a < 3; ++a) {
    if (a != c && lastIndex(e, a, at[size_t(a)])) return true;
  }
  return false;
}

// The cells [begin, end) of the row cut at its material runs and, for a component with a part
// along x, at the x slabs of the absorber; fn(piece) for each.
template <typename F>
[[gnu::always_inline]] inline void forPieces(const VolumeCpuEngine& e, size_t row, int kind,
                                             bool alongX, int32_t begin, int32_t end, F&& fn) {
  const auto& interior = e.axes[0].interior[size_t(kind)];
  for (uint32_t r = e.rowRuns[row]; r < e.rowRuns[row + 1]; ++r) {
    const VolumeCpuRun& run = e.runs[r];
    const int32_t b = std::max(run.begin, begin), f = std::min(run.end, end);
    if (b >= f) continue;
    const VolumeCpuMaterial* m = &e.materials[run.material];
    if (!alongX) {
      fn(Piece{b, f, m, false});
      continue;
    }
    const int32_t cuts[4] = {b, std::clamp(interior[0], b, f), std::clamp(interior[1], b, f), f};
    for (int s = 0; s < 3; ++s)
      if (cuts[s] < cuts[s + 1]) fn(Piece{cuts[s], cuts[s + 1], m, s != 1});
  }
}

// The cells of a row a component is computed on, and whether the first (electric) or last
// (magnetic) of them wraps around a periodic x axis.
struct RowSpan {
  int32_t begin = 0;
  int32_t end = 0;
  bool wrap = false;
};

RowSpan componentSpan(const VolumeCpuEngine& e, bool electric, int c) {
  const int32_t nx = e.size[0];
  if (e.periodic[0]) return {0, nx, c != 0};
  if (c == 0) return {0, electric ? nx - 1 : nx, false};
  return {electric ? 1 : 0, nx - 1, false};
}

// The sum of the source currents on the electric edges of component c along the row, into
// `current` over [first, last]; false when no source reaches the row.
bool rowCurrents(const VolumeCpuEngine& e, const VolumeCpuStepInputs& in, int32_t j, int32_t k,
                 VolumeCpuScratch& s, int32_t& first, int32_t& last) {
  first = e.size[0];
  last = -1;
  for (size_t n = 0; n < e.sources.size(); ++n) {
    const VolumeCpuSource& src = e.sources[n];
    if (j < src.low[1] || j > src.high[1] || k < src.low[2] || k > src.high[2]) continue;
    if (first > last) {
      for (auto& row : s.current) std::fill(row.begin(), row.end(), 0.0f);
    }
    first = std::min(first, src.low[0]);
    last = std::max(last, src.high[0]);
    const int32_t bx = src.high[0] - src.low[0] + 1, by = src.high[1] - src.low[1] + 1;
    const size_t offset = (size_t(k - src.low[2]) * size_t(by) + size_t(j - src.low[1])) * size_t(bx);
    for (int c = 0; c < 3; ++c) {
      const float* w = src.weight[size_t(c)].data() + offset;
      const float current = in.currents[n][size_t(c)];
      float* row = s.current[size_t(c)].data();
      for (int32_t i = 0; i < bx; ++i) row[src.low[0] + i] = row[src.low[0] + i] + w[i] * current;
    }
  }
  return first <= last;
}

// Subtracts each part's share of the current on [first, last] of component c; the parts are
// those of the row's storage, or the row buffers of the single electric part.
void applyCurrents(const VolumeCpuEngine& e, size_t row, int c, const PartRow& pa,
                   const PartRow& pb, const CellRow& cells, const RowSpan& span, int32_t first,
                   int32_t last, const VolumeCpuScratch& s) {
  const float* current = s.current[size_t(c)].data();
  float* a = e.singleElectric ? cells.outA : cells.partA;
  float* b = e.singleElectric ? cells.outB : cells.partB;
  float* sum = e.singleElectric ? cells.outSum : cells.total;
  forPieces(e, row, 0, false, std::max(first, span.begin), std::min(last + 1, span.end),
            [&](const Piece& p) {
              const VolumeCpuMaterial& m = *p.material;
              const float eps = m.epsilon[size_t(c)], lr = m.lossRate[size_t(c)];
              for (int32_t i = p.begin; i < p.end; ++i) {
                const float term = currentTerm(current[i], e.dt, eps);
                const float alphaA =
                    electricAlpha(pa.alongX ? pa.grade[i] : pa.rowGrade, lr, e.dt);
                const float alphaB =
                    electricAlpha(pb.alongX ? pb.grade[i] : pb.rowGrade, lr, e.dt);
                a[i] = a[i] - term / (1.0f + alphaA);
                b[i] = b[i] - term / (1.0f + alphaB);
                sum[i] = a[i] + b[i];
              }
            });
}

// The loops of the Debye update, each over cells [i0, i1) of a row.
[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void addReleased(
    float* __restrict released, const float* __restrict polarization, float release, int32_t i0,
    int32_t i1) {
  for (int32_t i = i0; i < i1; ++i) released[i] = released[i] + release * polarization[i];
}

[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void poleFields(
    float* __restrict next, const float* __restrict updated, const float* __restrict old,
    const float* __restrict released, float w, float sumDrive, int32_t i0, int32_t i1) {
  for (int32_t i = i0; i < i1; ++i) next[i] = debyeField(w, updated[i], old[i], sumDrive, released[i]);
}

[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void advancePoles(
    float* __restrict polarization, const float* __restrict old, const float* __restrict next,
    float kappa, float drive, int32_t i0, int32_t i1) {
  for (int32_t i = i0; i < i1; ++i)
    polarization[i] = debyePolarization(kappa, polarization[i], drive, old[i], next[i]);
}

// A material no pole drives keeps its polarizations at zero, so they release nothing.
[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void undrivenFields(
    float* __restrict field, const float* __restrict updated, float w, float sumDrive, int32_t i0,
    int32_t i1) {
  for (int32_t i = i0; i < i1; ++i) field[i] = debyeField(w, updated[i], field[i], sumDrive, 0.0f);
}

// The Debye update of component c along the row: the field from its curl update (the row
// buffers) and the polarizations, which advance. Most cells of a grid lie outside its
// dispersive objects and skip the polarizations.
void applyPoles(const VolumeCpuEngine& e, size_t row, int c, const CellRow& cells,
                const RowSpan& span, VolumeCpuScratch& s) {
  const size_t base = row * size_t(e.size[0]);
  forPieces(e, row, 0, false, span.begin, span.end, [&](const Piece& p) {
    const VolumeCpuMaterial& m = *p.material;
    if (!m.dispersive[size_t(c)]) {
      undrivenFields(cells.total, cells.outSum, m.weight[size_t(c)], m.sumDrive[size_t(c)],
                     p.begin, p.end);
      return;
    }
    std::fill(s.released.begin() + p.begin, s.released.begin() + p.end, 0.0f);
    for (uint32_t k = 0; k < e.poles; ++k)
      addReleased(s.released.data(), e.polarization[k * 3 + size_t(c)].data() + base,
                  1.0f - e.kappa[k], p.begin, p.end);
    poleFields(s.next.data(), cells.outSum, cells.total, s.released.data(), m.weight[size_t(c)],
               m.sumDrive[size_t(c)], p.begin, p.end);
    for (uint32_t k = 0; k < e.poles; ++k)
      advancePoles(e.polarization[k * 3 + size_t(c)].data() + base, cells.total, s.next.data(),
                   e.kappa[k], m.drive[k][size_t(c)], p.begin, p.end);
    std::copy(s.next.begin() + p.begin, s.next.begin() + p.end, cells.total + p.begin);
  });
}

// Perfectly conducting edges of the row hold zero, and so do their polarizations.
void applyConductors(const VolumeCpuEngine& e, size_t row) {
  const size_t base = row * size_t(e.size[0]);
  for (uint32_t n = e.rowConductors[row]; n < e.rowConductors[row + 1]; ++n) {
    const VolumeCpuConductor& cell = e.conductors[n];
    const size_t i = base + size_t(cell.x);
    for (size_t c = 0; c < 3; ++c) {
      if (((cell.mask >> c) & 1u) == 0) continue;
      e.electric.total[c].data()[i] = 0.0f;
      if (e.electric.partA[c]) {
        e.electric.partA[c].data()[i] = 0.0f;
        e.electric.partB[c].data()[i] = 0.0f;
      }
      for (uint32_t k = 0; k < e.poles && e.singleElectric; ++k)
        e.polarization[k * 3 + c].data()[i] = 0.0f;
    }
  }
}

// The cells of a row whose differences can cross the injection surface: the whole span near a
// face across y or z (or a sheet across y or z), else the cells near the x faces (or an x
// sheet). Empty ranges where the row is clear of the surface.
struct CellRange {
  int32_t begin = 0;
  int32_t end = 0;
};

std::array<CellRange, 2> injectionRanges(const VolumeCpuEngine& e, int32_t j, int32_t k) {
  const VolumeInjection& in = e.injection;
  const int32_t nx = e.size[0];
  auto around = [&](float at, float reach) {
    return CellRange{std::max(0, int32_t(std::floor(at - reach))),
                     std::min(nx, int32_t(std::ceil(at + reach)) + 1)};
  };
  constexpr float kReach = 2.0f;  // every sample involved lies within 1.5 cells of the cell
  if (in.mode == 1) {
    if (in.axis == 0) return {around(in.sheet, kReach), CellRange{}};
    const int32_t at = in.axis == 1 ? j : k;
    if (std::fabs(float(at) - in.sheet) > kReach) return {};
    return {CellRange{0, nx}, CellRange{}};
  }
  const std::array<int32_t, 3> q{0, j, k};
  bool nearFace = false;
  for (int a = 1; a < 3; ++a) {
    const float p = float(q[size_t(a)]);
    if (p < in.low[size_t(a)] - kReach || p > in.high[size_t(a)] + kReach) return {};
    nearFace = nearFace || std::fabs(p - in.low[size_t(a)]) <= kReach ||
               std::fabs(p - in.high[size_t(a)]) <= kReach;
  }
  if (nearFace) {
    const CellRange r = around(0.5f * (in.low[0] + in.high[0]),
                               0.5f * (in.high[0] - in.low[0]) + kReach);
    return {r, CellRange{}};
  }
  return {around(in.low[0], kReach), around(in.high[0], kReach)};
}

// Fills the correction buffers of the row's parts that cross the surface; true per component
// that has any. The buffers are zero elsewhere and are cleared again by clearCorrections.
std::array<bool, 3> rowCorrections(const VolumeCpuEngine& e, const WaveTimeFactors& time,
                                   bool electric, int32_t j, int32_t k, VolumeCpuScratch& s,
                                   std::array<CellRange, 2>& ranges) {
  std::array<bool, 3> corrected{};
  ranges = injectionRanges(e, j, k);
  for (int c = 0; c < 3; ++c)
    for (int part = 0; part < 2; ++part) {
      const int axis = part == 0 ? (c + 1) % 3 : (c + 2) % 3;
      const int other = part == 0 ? (c + 2) % 3 : (c + 1) % 3;
      float* buffer = s.correction[size_t(c * 2 + part)].data();
      for (const CellRange& r : ranges)
        for (int32_t i = r.begin; i < r.end; ++i) {
          const std::array<int32_t, 3> q{i, j, k};
          std::array<int32_t, 3> shifted = q;
          shifted[size_t(axis)] += electric ? -1 : 1;
          bool crossed = false;
          buffer[i] = injection(e.injection, time, e.spacing, q, electric, c, axis, other,
                                electric ? q : shifted, electric ? shifted : q, crossed);
          corrected[size_t(c)] = corrected[size_t(c)] || crossed;
        }
    }
  return corrected;
}

void clearCorrections(VolumeCpuScratch& s, const std::array<CellRange, 2>& ranges) {
  for (std::vector<float>& buffer : s.correction)
    for (const CellRange& r : ranges) std::fill(buffer.begin() + r.begin, buffer.begin() + r.end, 0.0f);
}

// The corrections of a row from the engine's table, at the time factors of the first wave.
std::array<bool, 3> tableCorrections(const VolumeCpuEngine& e, const WaveTimeFactors& time,
                                     int half, size_t row, VolumeCpuScratch& s) {
  const std::array<float, 2> t = time.front();
  for (const VolumeCpuInjectionTerm& term : e.injectionTable.rows[size_t(half)][row])
    s.correction[term.slot][size_t(term.i)] = t[0] * term.a + t[1] * term.b;
  const uint8_t mask = e.injectionTable.corrected[size_t(half)][row];
  return {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
}

void clearTableCorrections(const VolumeCpuEngine& e, int half, size_t row, VolumeCpuScratch& s) {
  for (const VolumeCpuInjectionTerm& term : e.injectionTable.rows[size_t(half)][row])
    s.correction[term.slot][size_t(term.i)] = 0.0f;
}

// The waves' time factors differ only by their ramps: with one ramp and one carrier for all,
// every injection term is linear in the first wave's two factors.
bool sharedRamp(const VolumeGrid& g) {
  for (const VolumeIllumination& w : g.compositeWaves)
    if (w.rampCycles != g.illumination.rampCycles || w.frequency != g.illumination.frequency)
      return false;
  return true;
}

// Both half steps' corrections of a row, read at unit time factors (1, 0) and (0, 1).
void tabulateRow(VolumeCpuEngine& e, int32_t j, int32_t k, VolumeCpuScratch& s) {
  const size_t row = size_t(k) * size_t(e.size[1]) + size_t(j);
  const size_t waves = e.injection.waves.size();
  const WaveTimeFactors unitA(waves, {1.0f, 0.0f}), unitB(waves, {0.0f, 1.0f});
  for (int half = 0; half < 2; ++half) {
    const bool electric = half == 1;
    std::array<CellRange, 2> ranges{};
    const std::array<bool, 3> corrected = rowCorrections(e, unitA, electric, j, k, s, ranges);
    std::array<std::vector<float>, 6> a;
    for (size_t slot = 0; slot < 6; ++slot) a[slot] = s.correction[slot];
    clearCorrections(s, ranges);
    rowCorrections(e, unitB, electric, j, k, s, ranges);
    std::vector<VolumeCpuInjectionTerm>& terms = e.injectionTable.rows[size_t(half)][row];
    for (uint32_t slot = 0; slot < 6; ++slot)
      for (const CellRange& r : ranges)
        for (int32_t i = r.begin; i < r.end; ++i) {
          const float va = a[slot][size_t(i)], vb = s.correction[slot][size_t(i)];
          if (va != 0.0f || vb != 0.0f) terms.push_back({i, slot, va, vb});
        }
    clearCorrections(s, ranges);
    e.injectionTable.corrected[size_t(half)][row] =
        uint8_t((corrected[0] ? 1 : 0) | (corrected[1] ? 2 : 0) | (corrected[2] ? 4 : 0));
  }
}

template <int kC>
void electricComponent(const VolumeCpuEngine& e, int32_t j, int32_t k, VolumeCpuScratch& s,
                       bool currents, int32_t first, int32_t last, bool corrected) {
  const size_t row = size_t(k) * size_t(e.size[1]) + size_t(j), base = row * size_t(e.size[0]);
  PartRow pa = partRow(e, true, kC, 0, j, k), pb = partRow(e, true, kC, 1, j, k);
  pa.correction = s.correction[kC * 2].data();
  pb.correction = s.correction[kC * 2 + 1].data();
  CellRow cells;
  cells.total = e.electric.total[kC].data() + base;
  if (e.singleElectric) {
    cells.outA = s.partA.data();
    cells.outB = s.partB.data();
    cells.outSum = s.field.data();
  } else {
    cells.partA = e.electric.partA[kC].data() + base;
    cells.partB = e.electric.partB[kC].data() + base;
  }
  const RowSpan span = componentSpan(e, true, kC);
  auto pieces = [&](int32_t begin, int32_t end, const PartRow& a, const PartRow& b) {
    forPieces(e, row, 0, kC != 0, begin, end,
              [&](const Piece& p) { electricPiece<kC>(e, a, b, cells, corrected, p); });
  };
  if (span.wrap) {
    // The first cell differences the last one of the row along x.
    PartRow a = pa, b = pb;
    PartRow& x = kC == 2 ? a : b;
    x.lo += e.size[0];
    pieces(0, 1, a, b);
    pieces(1, span.end, pa, pb);
  } else {
    pieces(span.begin, span.end, pa, pb);
  }
  if (currents) applyCurrents(e, row, kC, pa, pb, cells, span, first, last, s);
  if (e.singleElectric) applyPoles(e, row, kC, cells, span, s);
}

template <int kC>
void magneticComponent(const VolumeCpuEngine& e, int32_t j, int32_t k, VolumeCpuScratch& s,
                       bool corrected) {
  const size_t row = size_t(k) * size_t(e.size[1]) + size_t(j), base = row * size_t(e.size[0]);
  PartRow pa = partRow(e, false, kC, 0, j, k), pb = partRow(e, false, kC, 1, j, k);
  pa.correction = s.correction[kC * 2].data();
  pb.correction = s.correction[kC * 2 + 1].data();
  CellRow cells;
  cells.total = e.magnetic.total[kC].data() + base;
  cells.partA = e.magnetic.partA[kC].data() + base;
  cells.partB = e.magnetic.partB[kC].data() + base;
  // The adiabatic absorber's rate sits at the component's position: integer along its own axis.
  AdiabaticRow ad;
  ad.x = e.axes[0].adiabatic[kC != 0].data();
  ad.y = e.axes[1].adiabatic[kC != 1][size_t(j)];
  ad.z = e.axes[2].adiabatic[kC != 2][size_t(k)];
  const RowSpan span = componentSpan(e, false, kC);
  auto pieces = [&](int32_t begin, int32_t end, const PartRow& a, const PartRow& b) {
    forPieces(e, row, 1, kC != 0, begin, end,
              [&](const Piece& p) { magneticPiece<kC>(e, a, b, cells, ad, corrected, p); });
  };
  if (span.wrap) {
    // The last cell differences the first one of the row along x.
    PartRow a = pa, b = pb;
    PartRow& x = kC == 2 ? a : b;
    x.hi -= e.size[0];
    pieces(0, span.end - 1, pa, pb);
    pieces(span.end - 1, span.end, a, b);
  } else {
    pieces(span.begin, span.end, pa, pb);
  }
}

}  // namespace

VolumeCpuScratch::VolumeCpuScratch(int32_t nx)
    : partA(size_t(nx)), partB(size_t(nx)), field(size_t(nx)), next(size_t(nx)),
      released(size_t(nx)) {
  for (auto& row : current) row.assign(size_t(nx), 0.0f);
  for (auto& row : correction) row.assign(size_t(nx), 0.0f);
}

void buildVolumeCpuInjectionTable(VolumeCpuEngine& e, const VolumeGrid& grid) {
  VolumeCpuInjectionTable& table = e.injectionTable;
  table = {};
  if (e.injection.mode == 0 || !sharedRamp(grid)) return;
  const size_t rows = size_t(e.size[1]) * size_t(e.size[2]);
  for (int half = 0; half < 2; ++half) {
    table.rows[size_t(half)].assign(rows, {});
    table.corrected[size_t(half)].assign(rows, 0);
  }
  auto planes = [&](size_t begin, size_t end) {
    VolumeCpuScratch scratch(e.size[0]);
    for (size_t k = begin; k < end; ++k)
      for (int32_t j = 0; j < e.size[1]; ++j) tabulateRow(e, j, int32_t(k), scratch);
  };
  if (e.pool)
    e.pool->parallelFor(size_t(e.size[2]), 1, planes);
  else
    planes(0, size_t(e.size[2]));
  table.present = true;
}

VolumeCpuStepInputs volumeCpuStepInputs(const VolumeGrid& grid, uint64_t step) {
  VolumeCpuStepInputs in;
  in.step = step;
  for (size_t s = 0; s < grid.sources.size(); ++s)
    in.currents[s] = sourceCurrentAtStep(grid, grid.sources[s], step);
  const double dt = grid.dt;
  in.magneticWaves = waveTimeFactors(grid, double(step) * dt);
  in.electricWaves = waveTimeFactors(grid, (double(step) + 0.5) * dt);
  return in;
}

void magneticRows(const VolumeCpuEngine& e, const VolumeCpuStepInputs& in, int32_t k, int32_t j0,
                  int32_t j1, VolumeCpuScratch& s) {
  for (int32_t j = j0; j < j1; ++j) {
    std::array<CellRange, 2> ranges{};
    std::array<bool, 3> corrected{};
    const size_t row = size_t(k) * size_t(e.size[1]) + size_t(j);
    const bool table = e.injectionTable.present;
    if (table)
      corrected = tableCorrections(e, in.magneticWaves, 0, row, s);
    else if (e.injection.mode != 0)
      corrected = rowCorrections(e, in.magneticWaves, false, j, k, s, ranges);
    if (!magneticRowZero(e, 0, j, k)) magneticComponent<0>(e, j, k, s, corrected[0]);
    if (!magneticRowZero(e, 1, j, k)) magneticComponent<1>(e, j, k, s, corrected[1]);
    if (!magneticRowZero(e, 2, j, k)) magneticComponent<2>(e, j, k, s, corrected[2]);
    if (table)
      clearTableCorrections(e, 0, row, s);
    else if (e.injection.mode != 0)
      clearCorrections(s, ranges);
  }
}

void electricRows(const VolumeCpuEngine& e, const VolumeCpuStepInputs& in, int32_t k, int32_t j0,
                  int32_t j1, VolumeCpuScratch& s) {
  for (int32_t j = j0; j < j1; ++j) {
    int32_t first = 0, last = -1;
    const bool currents = !e.sources.empty() && rowCurrents(e, in, j, k, s, first, last);
    std::array<CellRange, 2> ranges{};
    std::array<bool, 3> corrected{};
    const size_t row = size_t(k) * size_t(e.size[1]) + size_t(j);
    const bool table = e.injectionTable.present;
    if (table)
      corrected = tableCorrections(e, in.electricWaves, 1, row, s);
    else if (e.injection.mode != 0)
      corrected = rowCorrections(e, in.electricWaves, true, j, k, s, ranges);
    if (!electricRowZero(e, 0, j, k))
      electricComponent<0>(e, j, k, s, currents, first, last, corrected[0]);
    if (!electricRowZero(e, 1, j, k))
      electricComponent<1>(e, j, k, s, currents, first, last, corrected[1]);
    if (!electricRowZero(e, 2, j, k))
      electricComponent<2>(e, j, k, s, currents, first, last, corrected[2]);
    if (table)
      clearTableCorrections(e, 1, row, s);
    else if (e.injection.mode != 0)
      clearCorrections(s, ranges);
    applyConductors(e, row);
  }
}

}  // namespace pelk
