// The electromagnetic step in one pass over the grid. Row j first gets its new in-plane faces p
// and q (from the out-of-plane field of rows j and j + 1) and then its new out-of-plane field
// (from the new faces of rows j and j - 1), so rows are done in ascending order and every value
// is updated in place. A block of rows needs the previous out-of-plane field of the next block's
// first row: the faces of every block's last row are therefore a stage of their own, which the
// next block waits for before it changes that field. Each combination of polarization, absorber
// and pole count is its own loop without branches.
#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>

#include "field2d/absorbing_layers.hpp"
#include "field2d/electromagnetic_frame.hpp"
#include "field2d/field_update.hpp"
#include "field2d/row_blocks.hpp"
#include "field2d/source_rows.hpp"
#include "model/physical_constants.hpp"

namespace pelk {
namespace {

bool sized(const ElectromagneticField& f, size_t count) {
  return f.a.size() == count && f.b.size() == count && f.p.size() == count && f.q.size() == count;
}

template <typename T>
const float* floats(const std::vector<T>& v) {
  return v.empty() ? nullptr : reinterpret_cast<const float*>(v.data());
}

// The value, or +0 where `fixed`: a bit mask rather than a branch, so the compiler cannot sink
// the value's computation into a branch and keep the loop from vectorising.
[[gnu::always_inline]] inline float heldAtZero(float value, bool fixed) {
  return std::bit_cast<float>(std::bit_cast<uint32_t>(value) & (uint32_t(fixed) - 1u));
}

// Calls body(l) for the poles l = 0 .. kPoles - 1, unrolled, so that the cell loops stay free of
// inner loops and vectorise.
template <int kPoles, typename Body>
[[gnu::always_inline]] inline void forPoles(Body&& body) {
  [&]<int... l>(std::integer_sequence<int, l...>) { (body(l), ...); }
  (std::make_integer_sequence<int, kPoles>{});
}

// The poles of the two components a row updates (a and b, or p and q), copied out of the frame
// for the loop.
template <int kPoles>
struct RowPoles {
  static constexpr int kSlots = kPoles > 0 ? kPoles : 1;
  float drive[kSlots] = {};
  float release[kSlots] = {};
  float decay[kSlots] = {};
  float* first[kSlots] = {};
  float* second[kSlots] = {};
};

template <int kPoles>
RowPoles<kPoles> rowPoles(const EmFrame& F, float* const* first, float* const* second) {
  RowPoles<kPoles> poles;
  forPoles<kPoles>([&](int l) {
    poles.drive[l] = F.poleDrive[l];
    poles.release[l] = F.poleRelease[l];
    poles.decay[l] = F.poleDecay[l];
    poles.first[l] = first[l];
    poles.second[l] = second[l];
  });
  return poles;
}

// One row's convolutional absorber coefficients as three arrays of four slots (coefficients,
// decay factors, inverse stretching factors), so that the cell loops read each with a stride of
// four floats rather than as every twelfth float of the cells' records.
struct CpmlRow {
  std::vector<float> values;
  const float* a = nullptr;
  const float* b = nullptr;
  const float* r = nullptr;

  void load(const CpmlCoefficients* records, size_t n) {
    values.resize(12 * n);
    float* to = values.data();
    for (size_t i = 0; i < n; ++i) {
      std::memcpy(to + 4 * i, records[i].a.data(), 4 * sizeof(float));
      std::memcpy(to + 4 * (n + i), records[i].b.data(), 4 * sizeof(float));
      std::memcpy(to + 4 * (2 * n + i), records[i].r.data(), 4 * sizeof(float));
    }
    a = to;
    b = to + 4 * n;
    r = to + 8 * n;
  }
};

// The difference d at column i of cell k after the absorber's slot s, which also advances that
// slot's state.
template <bool kCpml>
[[gnu::always_inline]] inline float stretchInRow(const EmFrame& F, const CpmlRow& c, float d, int s,
                                                 size_t k, size_t i) {
  if constexpr (kCpml) {
    const float psi = c.b[4 * i + s] * F.auxiliary[s][k] + c.a[4 * i + s] * d;
    F.auxiliary[s][k] = psi;
    return c.r[4 * i + s] * d + psi;
  } else {
    return d;
  }
}

// The Debye update of one component x with drive h, loss c, coefficient f, the pole strengths
// and the component's polarizations; `fixed` holds the component at 0, and its polarizations
// then relax towards that value like any other.
template <int kPoles>
[[gnu::always_inline]] inline float relax(const RowPoles<kPoles>& poles,
                                          float* const (&polarization)[RowPoles<kPoles>::kSlots],
                                          float x, float h, float c, float f,
                                          const float (&strength)[RowPoles<kPoles>::kSlots],
                                          size_t k, bool fixed) {
  if constexpr (kPoles == 0) {
    const float next = ((1.0f - c / 2.0f) * x + h) / (1.0f + c / 2.0f);
    return heldAtZero(next, fixed);
  } else {
    float beta[kPoles];
    float sumBeta = 0.0f, sumDecay = 0.0f;
    forPoles<kPoles>([&](int l) {
      beta[l] = strength[l] * poles.drive[l];
      sumBeta += beta[l];
      sumDecay += poles.release[l] * polarization[l][k];
    });
    sumBeta = f * sumBeta;
    const float t = f * sumDecay;
    const float updated =
        ((((1.0f - c / 2.0f) - sumBeta) * x + h) + t) / ((1.0f + c / 2.0f) + sumBeta);
    const float next = heldAtZero(updated, fixed);
    forPoles<kPoles>([&](int l) {
      polarization[l][k] = beta[l] * (next + x) + poles.decay[l] * polarization[l][k];
    });
    return next;
  }
}

// The TE update of face component x (p or q) between cells k and `other`, driven by courant x
// e x d: coefficient e and loss of the two cells' permittivity (`axis` 0 for exx, 2 for eyy) and
// conductivity, pole strengths averaged over them; zero where either cell is a perfect conductor.
template <int kPoles>
[[gnu::always_inline]] inline float electricFace(
    const EmFrame& F, const RowPoles<kPoles>& poles,
    float* const (&polarization)[RowPoles<kPoles>::kSlots], float x, float courant, float d,
    float damping, size_t k, size_t other, int axis) {
  const bool fixed = (F.scalar[2 * k] <= 0.0f) | (F.scalar[2 * other] <= 0.0f);
  const float own = 1.0f / F.electric[4 * k + axis];
  const float neighbour = 1.0f / F.electric[4 * other + axis];
  const float e = 2.0f / (own + neighbour);
  const float g =
      e * (F.electric[4 * k + axis + 1] * own + F.electric[4 * other + axis + 1] * neighbour) /
      2.0f;
  float strength[RowPoles<kPoles>::kSlots] = {};
  forPoles<kPoles>(
      [&](int l) { strength[l] = (F.strength[4 * k + l] + F.strength[4 * other + l]) / 2.0f; });
  return relax<kPoles>(poles, polarization, x, courant * e * d, g + damping, e, strength, k, fixed);
}

// The face p of cell k in column i (between it and cell k + n above).
template <bool kTE, bool kCpml, int kPoles>
[[gnu::always_inline]] inline void faceP(const EmFrame& F, const RowPoles<kPoles>& poles,
                                         const CpmlRow& cpml, size_t k, size_t i) {
  const size_t up = k + size_t(F.n);
  const float d = stretchInRow<kCpml>(F, cpml, (F.a[up] + F.b[up]) - (F.a[k] + F.b[k]), 2, k, i);
  if constexpr (!kTE) {
    const float f = F.tm[4 * k + 2];
    F.p[k] = (2.0f * f - 1.0f) * F.p[k] - f * (F.cy * d);
  } else {
    const float damping = F.graded[4 * k + 2];
    F.p[k] = electricFace<kPoles>(F, poles, poles.first, F.p[k], -F.cy, d, damping, k, up, 0);
  }
}

// The face q of cell k in column i (between it and cell k + 1 to the right).
template <bool kTE, bool kCpml, int kPoles>
[[gnu::always_inline]] inline void faceQ(const EmFrame& F, const RowPoles<kPoles>& poles,
                                         const CpmlRow& cpml, size_t k, size_t i) {
  const size_t right = k + 1;
  const float d =
      stretchInRow<kCpml>(F, cpml, (F.a[right] + F.b[right]) - (F.a[k] + F.b[k]), 3, k, i);
  if constexpr (!kTE) {
    const float f = F.tm[4 * k + 3];
    F.q[k] = (2.0f * f - 1.0f) * F.q[k] + f * (F.cx * d);
  } else {
    const float damping = F.graded[4 * k + 3];
    F.q[k] = electricFace<kPoles>(F, poles, poles.second, F.q[k], F.cx, d, damping, k, right, 2);
  }
}

// New faces p and q of row j; `cpml` holds the row's absorber coefficients when there is one.
template <bool kTE, bool kCpml, int kPoles>
void magneticRow(const EmFrame& frame, int32_t j, const CpmlRow& cpml) {
  // Local copies: stores through the field pointers cannot reach them, so the loops keep them in
  // registers.
  const EmFrame F = frame;
  const RowPoles<kPoles> poles = rowPoles<kPoles>(frame, frame.poleP, frame.poleQ);
  const CpmlRow c{{}, cpml.a, cpml.b, cpml.r};
  const size_t n = size_t(F.n);
  const size_t row = size_t(j) * n;
  if (j + 1 < F.n) {
#pragma GCC ivdep
    for (size_t i = 0; i + 1 < n; ++i) {
      faceP<kTE, kCpml, kPoles>(F, poles, c, row + i, i);
      faceQ<kTE, kCpml, kPoles>(F, poles, c, row + i, i);
    }
    faceP<kTE, kCpml, kPoles>(F, poles, c, row + n - 1, n - 1);
  } else {
#pragma GCC ivdep
    for (size_t i = 0; i + 1 < n; ++i) faceQ<kTE, kCpml, kPoles>(F, poles, c, row + i, i);
    for (size_t i = 0; i < n; ++i) F.p[row + i] = 0.0f;
  }
  F.q[row + n - 1] = 0.0f;
}

// The out-of-plane field of cell k in column i from the new faces; `source` is K times the
// weighted signals.
template <bool kTE, bool kCpml, int kPoles, bool kSource>
[[gnu::always_inline]] inline void cellW(const EmFrame& F, const RowPoles<kPoles>& poles,
                                         const CpmlRow& cpml, size_t k, size_t i, float source) {
  const float dx = stretchInRow<kCpml>(F, cpml, F.q[k] - F.q[k - 1], 0, k, i);
  const float dy = stretchInRow<kCpml>(F, cpml, F.p[k] - F.p[k - size_t(F.n)], 1, k, i);
  const float inverse = F.scalar[2 * k];
  const bool fixed = inverse <= 0.0f;
  float driveA = F.cx * dx, driveB = -(F.cy * dy);
  if constexpr (kSource) {
    driveA = driveA + source / 2.0f;
    driveB = source / 2.0f - F.cy * dy;
  }
  if constexpr (kTE) {
    const float dampA = F.graded[4 * k], dampB = F.graded[4 * k + 1];
    const float a = ((1.0f - dampA / 2.0f) * F.a[k] + driveA) / (1.0f + dampA / 2.0f);
    const float b = ((1.0f - dampB / 2.0f) * F.b[k] + driveB) / (1.0f + dampB / 2.0f);
    F.a[k] = heldAtZero(a, fixed);
    F.b[k] = heldAtZero(b, fixed);
  } else if constexpr (kPoles == 0) {
    const float fa = F.tm[4 * k], fb = F.tm[4 * k + 1];
    F.a[k] = heldAtZero((2.0f * fa - 1.0f) * F.a[k] + fa * (inverse * driveA), fixed);
    F.b[k] = heldAtZero((2.0f * fb - 1.0f) * F.b[k] + fb * (inverse * driveB), fixed);
  } else {
    const float dampA = F.graded[4 * k], dampB = F.graded[4 * k + 1];
    const float loss = F.scalar[2 * k + 1];
    float strength[RowPoles<kPoles>::kSlots] = {};
    forPoles<kPoles>([&](int l) { strength[l] = F.strength[4 * k + l]; });
    F.a[k] = relax<kPoles>(poles, poles.first, F.a[k], inverse * driveA, dampA + loss, inverse,
                           strength, k, fixed);
    F.b[k] = relax<kPoles>(poles, poles.second, F.b[k], inverse * driveB, dampB + loss, inverse,
                           strength, k, fixed);
  }
}

template <bool kTE, bool kCpml, int kPoles, bool kSource>
void cellSpan(const EmFrame& frame, const CpmlRow& cpml, size_t row, int32_t i0, int32_t i1,
              const float* source) {
  const EmFrame F = frame;
  const RowPoles<kPoles> poles = rowPoles<kPoles>(frame, frame.poleA, frame.poleB);
  const CpmlRow c{{}, cpml.a, cpml.b, cpml.r};
#pragma GCC ivdep
  for (int32_t i = i0; i < i1; ++i) {
    cellW<kTE, kCpml, kPoles, kSource>(F, poles, c, row + size_t(i), size_t(i),
                                       kSource ? F.k * source[i - i0] : 0.0f);
  }
}

// New out-of-plane field of row j.
template <bool kTE, bool kCpml, int kPoles>
void electricRow(const EmFrame& F, int32_t j, const CpmlRow& cpml,
                 std::vector<float>& sourceBuffer) {
  const size_t n = size_t(F.n);
  const size_t row = size_t(j) * n;
  if (j == 0 || j + 1 == F.n) {
    for (size_t i = 0; i < n; ++i) {
      F.a[row + i] = 0.0f;
      F.b[row + i] = 0.0f;
    }
    return;
  }
  F.a[row] = F.b[row] = 0.0f;
  F.a[row + n - 1] = F.b[row + n - 1] = 0.0f;
  int32_t first = 0, last = 0;
  const int32_t end = F.n - 1;
  if (!sourceRow(*F.study, *F.footprints, j, sourceBuffer, first, last)) {
    cellSpan<kTE, kCpml, kPoles, false>(F, cpml, row, 1, end, nullptr);
    return;
  }
  cellSpan<kTE, kCpml, kPoles, false>(F, cpml, row, 1, first, nullptr);
  cellSpan<kTE, kCpml, kPoles, true>(F, cpml, row, first, last, sourceBuffer.data());
  cellSpan<kTE, kCpml, kPoles, false>(F, cpml, row, last, end, nullptr);
}

template <bool kCpml>
void loadCpmlRow(const EmFrame& F, int32_t j, CpmlRow& cpml) {
  if constexpr (kCpml) cpml.load(F.cpml + size_t(j) * size_t(F.n), size_t(F.n));
}

// What a thread keeps from one block to the next, so that the steps allocate nothing.
struct RowScratch {
  std::vector<float> source;
  CpmlRow cpml;
};

// The faces of a block's last row, before the next block changes its out-of-plane field. Like
// blockRows, compiled for the baseline and for AVX2 and chosen by the processor at load time.
template <bool kTE, bool kCpml, int kPoles>
[[gnu::target_clones("avx2", "default"), gnu::flatten]] void lastRowFaces(const EmFrame& F,
                                                                          int32_t j,
                                                                          RowScratch& scratch) {
  loadCpmlRow<kCpml>(F, j, scratch.cpml);
  magneticRow<kTE, kCpml, kPoles>(F, j, scratch.cpml);
}

// Rows [r0, r1) of one block: the faces of each row but the last, then its out-of-plane field.
template <bool kTE, bool kCpml, int kFacePoles, int kCellPoles>
[[gnu::target_clones("avx2", "default"), gnu::flatten]] void blockRows(const EmFrame& F, int32_t r0,
                                                                       int32_t r1, bool faces,
                                                                       RowScratch& scratch) {
  for (int32_t j = r0; j < r1; ++j) {
    loadCpmlRow<kCpml>(F, j, scratch.cpml);
    if (faces && j + 1 < r1) magneticRow<kTE, kCpml, kFacePoles>(F, j, scratch.cpml);
    electricRow<kTE, kCpml, kCellPoles>(F, j, scratch.cpml, scratch.source);
  }
}

using RowsHook = std::function<void(int32_t, int32_t)>;

template <bool kTE, bool kCpml, int kPoles>
void run(const EmFrame& F, const std::vector<std::vector<SourceFootprint>>& footprints,
         WorkerPool* pool, unsigned threads, bool tensor, const RowsHook* beforeLast) {
  constexpr int kFacePoles = kTE ? kPoles : 0;
  constexpr int kCellPoles = kTE ? 0 : kPoles;
  const int64_t steps = int64_t(footprints.size());
  const int32_t minimumRows = std::max(2, kBlockCells / F.n);
  auto frameOf = [&](int64_t step) {
    EmFrame f = F;
    f.footprints = &footprints[size_t(step)];
    return f;
  };
  if (tensor) {
    // The coupled faces are one solve over the whole grid: a pass of its own every step.
    const RowBlocks blocks = rowBlocks(0, F.n, minimumRows, F.n, pool);
    for (int64_t step = 0; step < steps; ++step) {
      const EmFrame f = frameOf(step);
      if (beforeLast && step + 1 == steps) (*beforeLast)(0, F.n);
      solveTensorFaces(f);
      forEachRowBlock(pool, blocks, [&](int32_t r0, int32_t r1) {
        thread_local RowScratch scratch;
        blockRows<kTE, kCpml, kFacePoles, kCellPoles>(f, r0, r1, false, scratch);
      });
    }
    return;
  }
  const RowBlocks blocks = runBands(0, F.n, minimumRows, F.n, pool, int32_t(steps), threads);
  const std::vector<int32_t>& bounds = blocks.bounds;
  // Two stages a step: the faces of the band's last row, which read the next band's out-of-plane
  // field and so come before the next band changes it, then the rest of the band, whose first
  // row reads the faces of the band before.
  const BandOrder order{2, {kNoWait, 0}, {0, kNoWait}};
  forEachBandStage(pool, blocks, 2 * steps, order, [&](int32_t band, int64_t stage) {
    thread_local RowScratch scratch;
    const int64_t step = stage / 2;
    const EmFrame f = frameOf(step);
    const int32_t r0 = bounds[size_t(band)], r1 = bounds[size_t(band) + 1];
    if (stage % 2 == 0) {
      if (beforeLast && step + 1 == steps) (*beforeLast)(r0, r1);
      lastRowFaces<kTE, kCpml, kFacePoles>(f, r1 - 1, scratch);
    } else {
      blockRows<kTE, kCpml, kFacePoles, kCellPoles>(f, r0, r1, true, scratch);
    }
  });
}

template <bool kTE, bool kCpml>
void runWithPoles(const EmFrame& F, const std::vector<std::vector<SourceFootprint>>& footprints,
                  WorkerPool* pool, unsigned threads, bool tensor, const RowsHook* beforeLast) {
  switch (F.poles) {
    case 0:
      return run<kTE, kCpml, 0>(F, footprints, pool, threads, tensor, beforeLast);
    case 1:
      return run<kTE, kCpml, 1>(F, footprints, pool, threads, tensor, beforeLast);
    case 2:
      return run<kTE, kCpml, 2>(F, footprints, pool, threads, tensor, beforeLast);
    case 3:
      return run<kTE, kCpml, 3>(F, footprints, pool, threads, tensor, beforeLast);
    default:
      return run<kTE, kCpml, 4>(F, footprints, pool, threads, tensor, beforeLast);
  }
}

}  // namespace

ElectromagneticField zeroElectromagneticField(int32_t cells) {
  const std::vector<float> zero(size_t(cells) * size_t(cells), 0.0f);
  return {zero, zero, zero, zero};
}

void stepElectromagneticCpu(const FieldStudy& study, const std::vector<glm::vec4>& profile,
                            ElectromagneticField& state, int64_t n, PolarizationState& polarization,
                            ElectromagneticField& auxiliary, WorkerPool* pool,
                            const std::vector<glm::vec4>* tmFactors, const FieldStepRun& run,
                            const std::function<void(int32_t, int32_t)>* beforeLast) {
  const int32_t cells = study.cells;
  const size_t count = size_t(std::max(cells, 0)) * size_t(std::max(cells, 0));
  if (cells < 3 || !sized(state, count) || profile.size() != count ||
      study.scalarCoefficients.size() != count || study.electricCoefficients.size() != count) {
    throw std::runtime_error("EM grid size mismatch");
  }
  const int32_t poles = study.debyePoles;
  if (poles != 0) {
    bool matching = poles > 0 && poles <= kMaxFieldPoles && study.debyeStrength.size() == count;
    for (int32_t l = 0; matching && l < poles; ++l) matching = sized(polarization[l], count);
    if (!matching) {
      throw std::runtime_error("Dispersive EM stepping requires matching polarization state.");
    }
  }
  if (study.convolutionPml && (!sized(auxiliary, count) || study.cpml.size() != count)) {
    throw std::runtime_error("CPML requires matching auxiliary state");
  }
  if (study.tensorCoupling && (!study.transverseElectric || study.permittivity.size() != count)) {
    throw std::runtime_error("Invalid coupled tensor field");
  }

  EmFrame F;
  F.study = &study;
  F.n = cells;
  F.cx = kSpeedOfLightMPerNsF * study.dt / study.dx;
  F.cy = kSpeedOfLightMPerNsF * study.dt / study.dy;
  F.k = study.sourceScale * study.dt / (study.dx * study.dy);
  F.a = state.a.data();
  F.b = state.b.data();
  F.p = state.p.data();
  F.q = state.q.data();
  F.scalar = floats(study.scalarCoefficients);
  F.electric = floats(study.electricCoefficients);
  F.graded = floats(profile);
  std::vector<glm::vec4> ownFactors;
  if (!study.transverseElectric) {
    if (!tmFactors) {
      ownFactors = tmUpdateFactors(study, profile);
      tmFactors = &ownFactors;
    }
    if (tmFactors->size() != count) throw std::runtime_error("EM grid size mismatch");
    F.tm = floats(*tmFactors);
  }
  F.poles = poles;
  if (poles > 0) {
    F.strength = floats(study.debyeStrength);
    for (int32_t l = 0; l < poles; ++l) {
      const float tau2 = 2.0f * study.debyeTau[l];
      F.poleDecay[l] = (tau2 - study.dt) / (tau2 + study.dt);
      F.poleDrive[l] = study.dt / (tau2 + study.dt);
      F.poleRelease[l] = 1.0f - F.poleDecay[l];
      F.poleA[l] = polarization[l].a.data();
      F.poleB[l] = polarization[l].b.data();
      F.poleP[l] = polarization[l].p.data();
      F.poleQ[l] = polarization[l].q.data();
    }
  }
  if (study.convolutionPml) {
    F.cpml = study.cpml.data();
    F.auxiliary[0] = auxiliary.a.data();
    F.auxiliary[1] = auxiliary.b.data();
    F.auxiliary[2] = auxiliary.p.data();
    F.auxiliary[3] = auxiliary.q.data();
  }
  if (run.steps <= 0) return;
  std::vector<std::vector<SourceFootprint>> footprints(static_cast<size_t>(run.steps));
  for (int32_t s = 0; s < run.steps; ++s) footprints[size_t(s)] = sourceFootprints(study, n + s);

  const bool tensor = study.tensorCoupling;
  const unsigned t = run.threads;
  if (study.transverseElectric) {
    study.convolutionPml ? runWithPoles<true, true>(F, footprints, pool, t, tensor, beforeLast)
                         : runWithPoles<true, false>(F, footprints, pool, t, tensor, beforeLast);
  } else {
    study.convolutionPml ? runWithPoles<false, true>(F, footprints, pool, t, false, beforeLast)
                         : runWithPoles<false, false>(F, footprints, pool, t, false, beforeLast);
  }
}

}  // namespace pelk
