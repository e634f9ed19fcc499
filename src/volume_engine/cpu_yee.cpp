// The CPU engine's curl update, a row at a time. Each component of a row is cut into pieces of one
// material and one absorber state, and each piece runs one loop along x without branches: the
// kind of storage (both parts, the merged total, or the single electric part of a
// dispersive grid), the absorbers and the corrections are template choices. Every value is that
// of the update kernels: the arithmetic is theirs (volume_formulas.hpp), in their order.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "volume_engine/cpu_rows.hpp"
#include "volume_engine/volume_formulas.hpp"

namespace pelk {
namespace {

enum class Mode { split, merged, single };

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
// updates the total as part A of a cell whose part B stays zero; the single electric part
// reads the total as part A and writes the updated parts and their sum to row buffers. A
// lossless piece (no split absorber, no conductivity, no adiabatic rate) has alpha zero. With
// kCurrent each electric part loses its share of the row's source current, as applyCurrents
// takes it from a split cell.
template <bool kElectric, int kC, Mode kMode, bool kVacuum, bool kCpmlA, bool kCpmlB,
          bool kCorrected, bool kAdiabatic, bool kLossless, bool kCurrent = false>
[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void updateCells(
    const float* __restrict hiA, const float* __restrict loA, const float* __restrict hiB,
    const float* __restrict loB, const float* __restrict gradeX, const float* __restrict cpmlAX,
    const float* __restrict cpmlBX, const float* __restrict cpmlKX,
    const float* __restrict adiabaticX, float* __restrict psiA, float* __restrict psiB,
    const float* __restrict corrA, const float* __restrict corrB,
    const float* __restrict current, float* __restrict total,
    float* __restrict partA, float* __restrict partB, float* __restrict outA,
    float* __restrict outB, float* __restrict outSum, const PieceScalars& scalars, int32_t i0,
    int32_t i1) {
  constexpr bool kXA = kC == 2, kXB = kC == 1;
  const PieceScalars s = scalars;
  const float lr = kVacuum ? 0.0f : s.lossRate;
  const float eps = kVacuum ? 1.0f : s.epsilon;
  const float dt = s.dt;
  // What a part without CPML binds for its recursion value: its row holds none.
  float noPsi = 0.0f;
  for (int32_t i = i0; i < i1; ++i) {
    float diffA = (hiA[i] - loA[i]) / s.spacingA;
    float diffB = (hiB[i] - loB[i]) / s.spacingB;
    if constexpr (kCorrected) {
      diffA = diffA + corrA[i];
      diffB = diffB + corrB[i];
    }
    diffA = absorbedDifference<kCpmlA>(diffA, pick<kXA>(cpmlAX, s.cpmlA[0], i),
                                       pick<kXA>(cpmlBX, s.cpmlA[1], i),
                                       pick<kXA>(cpmlKX, s.cpmlA[2], i), kCpmlA ? psiA[i] : noPsi);
    diffB = absorbedDifference<kCpmlB>(diffB, pick<kXB>(cpmlAX, s.cpmlB[0], i),
                                       pick<kXB>(cpmlBX, s.cpmlB[1], i),
                                       pick<kXB>(cpmlKX, s.cpmlB[2], i), kCpmlB ? psiB[i] : noPsi);
    float alphaA = 0.0f, alphaB = 0.0f;
    if constexpr (!kLossless) {
      // Where alpha is the constant zero, (part x 1 + t) / 1 folds to part + t, the same value.
      const float gradeA = pick<kXA>(gradeX, s.gradeA, i), gradeB = pick<kXB>(gradeX, s.gradeB, i);
      const float rate = kAdiabatic ? adiabaticX[i] + s.adiabaticY + s.adiabaticZ : 0.0f;
      alphaA = partAlpha<kElectric, kAdiabatic>(gradeA, lr, rate, dt);
      alphaB = partAlpha<kElectric, kAdiabatic>(gradeB, lr, rate, dt);
    }
    const float oldA = kMode == Mode::split ? partA[i] : total[i];
    const float oldB = kMode == Mode::split ? partB[i] : 0.0f;
    float a, b;
    if constexpr (kElectric) {
      a = electricPart(oldA, alphaA, s.signedCdtA, diffA, eps);
      b = electricPart(oldB, alphaB, s.signedCdtB, diffB, eps);
      if constexpr (kCurrent) {
        const float term = currentTerm(current[i], dt, eps);
        a = a - term / (1.0f + alphaA);
        b = b - term / (1.0f + alphaB);
      }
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

// The arrays and constants a piece's loop reads and writes.
struct PieceArrays {
  const PartRow* a = nullptr;
  const PartRow* b = nullptr;
  const CellRow* cells = nullptr;
  const float* adiabaticX = nullptr;
  PieceScalars scalars;
  const float* current = nullptr;  // the row's source current, for kCurrent
};

// The piece's loops. kCpmlA and kCpmlB say whether the CPML acts on each part; for a part along
// x it acts in the x slabs only, which then run a loop of their own on either side of the
// interior's, each slab with its own recursion values. Elsewhere the row is one loop.
template <bool kElectric, int kC, Mode kMode, bool kVacuum, bool kCpmlA, bool kCpmlB,
          bool kCorrected, bool kAdiabatic, bool kLossless, bool kCurrent = false>
void runPiece(const PieceArrays& p, const Piece& piece) {
  const PartRow& x = kC == 2 ? *p.a : *p.b;
  const CellRow& c = *p.cells;
  auto loop = [&]<bool kA, bool kB>(bool highSlab, int32_t i0, int32_t i1) {
    if (i0 >= i1) return;
    float* psiA = kC == 2 && highSlab ? p.a->highPsi : p.a->psi;
    float* psiB = kC == 1 && highSlab ? p.b->highPsi : p.b->psi;
    updateCells<kElectric, kC, kMode, kVacuum, kA, kB, kCorrected, kAdiabatic, kLossless,
                kCurrent>(p.a->hi, p.a->lo, p.b->hi, p.b->lo, x.grade, x.cpmlA, x.cpmlB, x.cpmlK,
                          p.adiabaticX, psiA, psiB, p.a->correction, p.b->correction, p.current,
                          c.total, c.partA, c.partB, c.outA, c.outB, c.outSum, p.scalars, i0, i1);
  };
  constexpr bool kSlabs = (kC == 2 && kCpmlA) || (kC == 1 && kCpmlB);
  if constexpr (kSlabs) {
    constexpr bool kInnerA = kC == 2 ? false : kCpmlA, kInnerB = kC == 1 ? false : kCpmlB;
    loop.template operator()<kCpmlA, kCpmlB>(false, piece.begin, piece.lowEnd);
    loop.template operator()<kInnerA, kInnerB>(false, piece.lowEnd, piece.highBegin);
    loop.template operator()<kCpmlA, kCpmlB>(true, piece.highBegin, piece.end);
  } else {
    loop.template operator()<kCpmlA, kCpmlB>(false, piece.begin, piece.end);
  }
}

// Whether the split absorber's rate is zero everywhere: it is not zero exactly in its slabs.
bool ungraded(const VolumeCpuAbsorber& a, const std::array<int32_t, 3>& size) {
  if (a.cpml) return true;
  for (int axis = 0; axis < 3; ++axis)
    for (const std::array<int32_t, 2>& inner : a.axes[size_t(axis)].interior)
      if (inner[0] > 0 || inner[1] < size[size_t(axis)]) return false;
  return true;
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

// Whether the absorber acts on a part on this piece: along x in the x slabs, along y or z on the
// whole row.
bool partAbsorbing(const PartRow& part, const Piece& p) {
  return part.alongX ? p.lowEnd > p.begin || p.highBegin < p.end : part.absorbing;
}

// A merged run takes the source current of its cells [currents.first, currents.last] in its
// own loop: the current is its parts' last term, and the merged cell keeps no parts to add it to
// afterwards. The split pieces take theirs in applyCurrents.
template <int kC>
[[gnu::always_inline]] inline void electricPiece(const VolumeCpuEngine& e, const PartRow& pa,
                                                 const PartRow& pb, const CellRow& cells,
                                                 bool corrected, const RowCurrents& currents,
                                                 const float* current, bool ungradedGrid,
                                                 const Piece& piece) {
  const VolumeCpuMaterial& m = *piece.material;
  PieceArrays args{&pa, &pb, &cells, nullptr, pieceScalars(e, pa, pb), current};
  args.scalars.lossRate = m.lossRate[kC];
  args.scalars.epsilon = m.epsilon[kC];
  const bool cpml = e.absorber.cpml;
  const bool lossless = ungradedGrid && m.lossRate[kC] == 0.0f;
  // A merged cell lies where the split absorber has no grade: lossless unless its material is.
  auto merged = [&](const Piece& p) {
    auto run = [&]<bool kCurrent>(const Piece& q) {
      withBool(cpml && partAbsorbing(pa, q), [&](auto ca) {
        withBool(cpml && partAbsorbing(pb, q), [&](auto cb) {
          auto update = [&]<bool kVacuum, bool kLossless>() {
            runPiece<true, kC, Mode::merged, kVacuum, decltype(ca)::value, decltype(cb)::value,
                     false, false, kLossless, kCurrent>(args, q);
          };
          if (m.vacuum)
            update.template operator()<true, true>();
          else if (m.lossRate[kC] == 0.0f)
            update.template operator()<false, true>();
          else
            update.template operator()<false, false>();
        });
      });
    };
    if (!currents.present || currents.last < p.begin || currents.first >= p.end) {
      run.template operator()<false>(p);
      return;
    }
    // The cells before the current's, its own and those after, each keeping its slab marks.
    auto cut = [&](int32_t b, int32_t f) {
      return Piece{b, f, &m, std::clamp(p.lowEnd, b, f), std::clamp(p.highBegin, b, f)};
    };
    const int32_t c0 = std::max(currents.first, p.begin), c1 = std::min(currents.last + 1, p.end);
    if (p.begin < c0) run.template operator()<false>(cut(p.begin, c0));
    run.template operator()<true>(cut(c0, c1));
    if (c1 < p.end) run.template operator()<false>(cut(c1, p.end));
  };
  auto both = [&](const Piece& p) {
    auto run = [&]<Mode kMode>() {
      withBool(m.vacuum, [&](auto vac) {
        withBool(cpml && partAbsorbing(pa, p), [&](auto ca) {
          withBool(cpml && partAbsorbing(pb, p), [&](auto cb) {
            withBool(corrected, [&](auto corr) {
              withBool(lossless, [&](auto free) {
                runPiece<true, kC, kMode, decltype(vac)::value, decltype(ca)::value,
                         decltype(cb)::value, decltype(corr)::value, false,
                         decltype(free)::value>(args, p);
              });
            });
          });
        });
      });
    };
    if (e.singleElectric)
      run.template operator()<Mode::single>();
    else
      run.template operator()<Mode::split>();
  };
  splitAtMergedInterior(e, pa, pb, corrected, piece, merged, both);
}

template <int kC>
[[gnu::always_inline]] inline void magneticPiece(const VolumeCpuEngine& e, const PartRow& pa,
                                                 const PartRow& pb, const CellRow& cells,
                                                 const AdiabaticRow& ad, bool corrected,
                                                 bool ungradedGrid, const Piece& piece) {
  PieceArrays args{&pa, &pb, &cells, ad.x, pieceScalars(e, pa, pb)};
  args.scalars.adiabaticY = ad.y;
  args.scalars.adiabaticZ = ad.z;
  const bool cpml = e.absorber.cpml;
  const bool lossless = ungradedGrid && !e.absorber.adiabatic;
  // A merged cell lies where the split absorber has no grade, in a grid without the adiabatic
  // absorber: lossless.
  auto merged = [&](const Piece& p) {
    withBool(cpml && partAbsorbing(pa, p), [&](auto ca) {
      withBool(cpml && partAbsorbing(pb, p), [&](auto cb) {
        runPiece<false, kC, Mode::merged, true, decltype(ca)::value, decltype(cb)::value, false,
                 false, true>(args, p);
      });
    });
  };
  auto both = [&](const Piece& p) {
    withBool(cpml && partAbsorbing(pa, p), [&](auto ca) {
      withBool(cpml && partAbsorbing(pb, p), [&](auto cb) {
        withBool(corrected, [&](auto corr) {
          auto run = [&]<bool kAdiabatic, bool kLossless>() {
            runPiece<false, kC, Mode::split, false, decltype(ca)::value, decltype(cb)::value,
                     decltype(corr)::value, kAdiabatic, kLossless>(args, p);
          };
          if (lossless)
            run.template operator()<false, true>();
          else if (e.absorber.adiabatic)
            run.template operator()<true, false>();
          else
            run.template operator()<false, false>();
        });
      });
    });
  };
  splitAtMergedInterior(e, pa, pb, corrected, piece, merged, both);
}

size_t rowBase(const VolumeCpuEngine& e, int32_t j, int32_t k) {
  return volumeRow(e, j, k) * size_t(e.size[0]);
}

int32_t wrapped(int32_t index, int32_t n) { return (index + n) % n; }

// Part `part` of component c on row (j, k): the electric half differences the new magnetic
// field towards lower indices, the magnetic half the electric field towards higher ones. Every
// member is written: `p` is reused from row to row.
void partRow(const VolumeCpuEngine& e, bool electric, int c, int part, int32_t j, int32_t k,
             PartRow& p) {
  const int axis = part == 0 ? (c + 1) % 3 : (c + 2) % 3;
  const int other = part == 0 ? (c + 2) % 3 : (c + 1) % 3;
  const int kind = electric ? 0 : 1;
  const size_t base = rowBase(e, j, k);
  const VolumeCpuField& field = electric ? e.magnetic : e.electric;
  const float* values = field.total[size_t(other)].data();
  const VolumeCpuAxis& ax = e.absorber.axes[size_t(axis)];
  p.spacing = e.spacing[size_t(axis)];
  // Electric part A adds the curl term, magnetic part A subtracts it.
  p.signedCdt = (part == 0) == electric ? e.cdt : -e.cdt;
  p.correction = nullptr;
  const float* here = values + base;
  if (axis == 0) {
    p.alongX = true;
    p.absorbing = false;
    p.hi = electric ? here : here + 1;
    p.lo = electric ? here - 1 : here;
    p.grade = ax.grade[size_t(kind)].data();
    p.cpmlA = ax.cpmlA[size_t(kind)].data();
    p.cpmlB = ax.cpmlB[size_t(kind)].data();
    p.cpmlK = ax.cpmlInverseKappa[size_t(kind)].data();
    p.rowGrade = 0.0f;
    p.rowA = 0.0f;
    p.rowB = 1.0f;
    p.rowK = 1.0f;
  } else {
    const int32_t at = axis == 1 ? j : k;
    const int32_t n = e.size[size_t(axis)];
    const int32_t step = electric ? -1 : 1;
    // Outside a non-periodic grid the component is zero on this row and the pointer unused.
    const int32_t beside = std::clamp(e.periodic[size_t(axis)] ? wrapped(at + step, n) : at + step,
                                      0, n - 1);
    const float* neighbour =
        values + (axis == 1 ? rowBase(e, beside, k) : rowBase(e, j, beside));
    p.alongX = false;
    p.hi = electric ? here : neighbour;
    p.lo = electric ? neighbour : here;
    p.grade = nullptr;
    p.cpmlA = nullptr;
    p.cpmlB = nullptr;
    p.cpmlK = nullptr;
    p.absorbing = ax.absorbing[size_t(kind)][size_t(at)] != 0;
    p.rowGrade = ax.grade[size_t(kind)][size_t(at)];
    p.rowA = ax.cpmlA[size_t(kind)][size_t(at)];
    p.rowB = ax.cpmlB[size_t(kind)][size_t(at)];
    p.rowK = ax.cpmlInverseKappa[size_t(kind)][size_t(at)];
  }
  p.psi = nullptr;
  p.highPsi = nullptr;
  const auto& psi = electric ? e.absorber.electricPsi : e.absorber.magneticPsi;
  if (e.absorber.cpml) {
    float* values = psi[size_t(c * 2 + part)].data();
    if (axis == 0) {
      const std::array<int32_t, 2>& inner = ax.interior[size_t(kind)];
      p.psi = values + volumeRow(e, j, k) * size_t(xSlabCells(e.absorber, e.size[0], kind));
      p.highPsi = p.psi + (inner[0] - inner[1]);
    } else {
      p.psi = values + base;
    }
  }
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

RowSpan componentSpan(const VolumeCpuEngine& e, bool electric, int c) {
  const int32_t nx = e.size[0];
  if (e.periodic[0]) return {0, nx, c != 0};
  if (c == 0) return {0, electric ? nx - 1 : nx, false};
  return {electric ? 1 : 0, nx - 1, false};
}

template <int kC>
void electricComponent(const VolumeCpuEngine& e, int32_t j, int32_t k, bool corrected,
                       const RowCurrents& currents, VolumeCpuScratch& s) {
  const size_t row = volumeRow(e, j, k), base = row * size_t(e.size[0]);
  ElectricComponentRow& out = s.electricRow[kC];
  out.computed = true;
  PartRow& pa = out.a;
  PartRow& pb = out.b;
  partRow(e, true, kC, 0, j, k, pa);
  partRow(e, true, kC, 1, j, k, pb);
  pa.correction = s.correction[kC * 2].data();
  pb.correction = s.correction[kC * 2 + 1].data();
  CellRow& cells = out.cells;
  cells.total = e.electric.total[kC].data() + base;
  if (e.singleElectric) {
    cells.partA = nullptr;
    cells.partB = nullptr;
    cells.outA = s.outA[kC].data();
    cells.outB = s.outB[kC].data();
    cells.outSum = s.outSum[kC].data();
  } else {
    cells.partA = e.electric.partA[kC].data() + base;
    cells.partB = e.electric.partB[kC].data() + base;
    cells.outA = nullptr;
    cells.outB = nullptr;
    cells.outSum = nullptr;
  }
  out.span = componentSpan(e, true, kC);
  const bool noGrade = ungraded(e.absorber, e.size);
  auto pieces = [&](int32_t begin, int32_t end, const PartRow& a, const PartRow& b) {
    forPieces(e, row, 0, kC != 0, begin, end, [&](const Piece& p) {
      electricPiece<kC>(e, a, b, cells, corrected, currents, s.current[kC].data(), noGrade, p);
    });
  };
  if (out.span.wrap) {
    // The first cell differences the last one of the row along x.
    PartRow a = pa, b = pb;
    PartRow& x = kC == 2 ? a : b;
    x.lo += e.size[0];
    pieces(0, 1, a, b);
    pieces(1, out.span.end, pa, pb);
  } else {
    pieces(out.span.begin, out.span.end, pa, pb);
  }
}

template <int kC>
void magneticComponent(const VolumeCpuEngine& e, int32_t j, int32_t k, VolumeCpuScratch& s,
                       bool corrected) {
  const size_t row = volumeRow(e, j, k), base = row * size_t(e.size[0]);
  PartRow& pa = s.magneticParts[0];
  PartRow& pb = s.magneticParts[1];
  partRow(e, false, kC, 0, j, k, pa);
  partRow(e, false, kC, 1, j, k, pb);
  pa.correction = s.correction[kC * 2].data();
  pb.correction = s.correction[kC * 2 + 1].data();
  CellRow cells;
  cells.total = e.magnetic.total[kC].data() + base;
  cells.partA = e.magnetic.partA[kC].data() + base;
  cells.partB = e.magnetic.partB[kC].data() + base;
  // The adiabatic absorber's rate sits at the component's position: integer along its own axis.
  const auto& axes = e.absorber.axes;
  AdiabaticRow ad;
  ad.x = axes[0].adiabatic[kC != 0].data();
  ad.y = axes[1].adiabatic[kC != 1][size_t(j)];
  ad.z = axes[2].adiabatic[kC != 2][size_t(k)];
  const RowSpan span = componentSpan(e, false, kC);
  const bool noGrade = ungraded(e.absorber, e.size);
  auto pieces = [&](int32_t begin, int32_t end, const PartRow& a, const PartRow& b) {
    forPieces(e, row, 1, kC != 0, begin, end,
              [&](const Piece& p) { magneticPiece<kC>(e, a, b, cells, ad, corrected, noGrade, p); });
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

void magneticCurlRow(const VolumeCpuEngine& e, int32_t j, int32_t k,
                     const std::array<bool, 3>& corrected, VolumeCpuScratch& s) {
  if (!magneticRowZero(e, 0, j, k)) magneticComponent<0>(e, j, k, s, corrected[0]);
  if (!magneticRowZero(e, 1, j, k)) magneticComponent<1>(e, j, k, s, corrected[1]);
  if (!magneticRowZero(e, 2, j, k)) magneticComponent<2>(e, j, k, s, corrected[2]);
}

const ElectricRow& electricCurlRow(const VolumeCpuEngine& e, int32_t j, int32_t k,
                                   const std::array<bool, 3>& corrected,
                                   const RowCurrents& currents, VolumeCpuScratch& s) {
  for (ElectricComponentRow& c : s.electricRow) c.computed = false;
  if (!electricRowZero(e, 0, j, k)) electricComponent<0>(e, j, k, corrected[0], currents, s);
  if (!electricRowZero(e, 1, j, k)) electricComponent<1>(e, j, k, corrected[1], currents, s);
  if (!electricRowZero(e, 2, j, k)) electricComponent<2>(e, j, k, corrected[2], currents, s);
  return s.electricRow;
}

}  // namespace pelk
