// The scalar wave step. The new field of a row is written over the previous field's row (each cell
// reads only its own previous value), and the arrays are swapped at the end, so a step moves 20
// bytes per cell: the field and its previous value read, the new value written, the two
// coefficients read.
#include <stdexcept>
#include <utility>

#include "field2d/field_update.hpp"
#include "field2d/row_blocks.hpp"
#include "field2d/source_rows.hpp"
#include "model/physical_constants.hpp"

namespace pelk {
namespace {

struct ScalarFrame {
  int32_t n = 0;
  float cx2 = 0.0f, cy2 = 0.0f;  // squared Courant numbers
  float k = 0.0f;                // source coefficient
  float* u = nullptr;            // field now (its fixed cells cleared once no row reads them)
  float* v = nullptr;            // field one step earlier, overwritten with the next field
  const float* coefficients = nullptr;  // per cell: inverse permittivity, loss per step
};

// The next field of cells [i0, i1) of the row at `u`; returns non-zero when a conductor lies
// among them.
template <bool kSource>
int scalarSpan(const ScalarFrame& f, const float* __restrict u, const float* __restrict below,
               const float* __restrict above, float* __restrict v,
               const float* __restrict coefficients, const float* __restrict source, int32_t i0,
               int32_t i1) {
  const float cx2 = f.cx2, cy2 = f.cy2, k = f.k;
  int conductor = 0;
  for (int32_t i = i0; i < i1; ++i) {
    const float centre = u[i];
    const float inverse = coefficients[2 * i], loss = coefficients[2 * i + 1];
    const float laplacian = cx2 * ((u[i - 1] - 2.0f * centre) + u[i + 1]) +
                            cy2 * ((below[i] - 2.0f * centre) + above[i]);
    float next = (2.0f * centre - (1.0f - loss / 2.0f) * v[i]) + inverse * laplacian;
    if constexpr (kSource) next = next + k * source[i - i0];
    next = next / (1.0f + loss / 2.0f);
    v[i] = inverse > 0.0f ? next : 0.0f;
    conductor |= inverse <= 0.0f;
  }
  return conductor;
}

// Interior row j; returns whether it holds a conductor.
bool scalarRow(const ScalarFrame& f, const FieldStudy& study,
               const std::vector<SourceFootprint>& footprints, std::vector<float>& sourceBuffer,
               int32_t j) {
  const size_t n = size_t(f.n);
  const float* u = f.u + j * n;
  float* v = f.v + j * n;
  const float* coefficients = f.coefficients + 2 * j * n;
  v[0] = 0.0f;
  v[n - 1] = 0.0f;
  int32_t first = 0, last = 0;
  const int32_t end = f.n - 1;
  if (!sourceRow(study, footprints, j, sourceBuffer, first, last)) {
    return scalarSpan<false>(f, u, u - n, u + n, v, coefficients, nullptr, 1, end) != 0;
  }
  const float* source = sourceBuffer.data();
  return (scalarSpan<false>(f, u, u - n, u + n, v, coefficients, nullptr, 1, first) |
          scalarSpan<true>(f, u, u - n, u + n, v, coefficients, source, first, last) |
          scalarSpan<false>(f, u, u - n, u + n, v, coefficients, nullptr, last, end)) != 0;
}

// The previous-value array of the next state is the current field: its edge and conductor cells
// must read 0 there, as the step sets them. Only called once no row reads row j any more.
void clearFixedCells(float* u, const float* coefficients, int32_t n, int32_t j, bool conductor) {
  float* row = u + size_t(j) * n;
  if (row[0] != 0.0f) row[0] = 0.0f;
  if (row[n - 1] != 0.0f) row[n - 1] = 0.0f;
  if (!conductor) return;
  const float* c = coefficients + 2 * size_t(j) * n;
  for (int32_t i = 1; i < n - 1; ++i) {
    if (c[2 * i] <= 0.0f && row[i] != 0.0f) row[i] = 0.0f;
  }
}

void clearRow(float* row, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (row[i] != 0.0f) row[i] = 0.0f;
  }
}

// Rows [r0, r1) of one block; on the last step of a run, also the fixed cells of the rows that
// only this block reads (the run's caller does the others). Compiled twice, for the baseline and
// for AVX2 (eight cells per instruction, no fused multiply-add), and chosen by the processor at
// load time.
[[gnu::target_clones("avx2", "default"), gnu::flatten]] void scalarRows(
    const ScalarFrame& f, const FieldStudy& study, const std::vector<SourceFootprint>& footprints,
    std::vector<float>& sourceBuffer, std::vector<uint8_t>& conductorRows, int32_t r0, int32_t r1,
    bool last) {
  float* u = f.u;
  for (int32_t j = r0; j < r1; ++j) {
    conductorRows[j] = scalarRow(f, study, footprints, sourceBuffer, j);
    // Row j - 1 is read by rows j - 2 .. j; rows next to another block wait for the end. Earlier
    // steps leave this to the next one, which writes over every cell of these rows.
    if (last && j - 1 > r0) clearFixedCells(u, f.coefficients, f.n, j - 1, conductorRows[j - 1]);
  }
}

}  // namespace

ScalarFieldState zeroScalarField(int32_t cells) {
  const size_t count = size_t(cells) * size_t(cells);
  return {std::vector<float>(count, 0.0f), std::vector<float>(count, 0.0f)};
}

void stepScalarFieldCpu(const FieldStudy& study, ScalarFieldState& state, int64_t n,
                        WorkerPool* pool, const FieldStepRun& run) {
  const int32_t cells = study.cells;
  const size_t count = size_t(std::max(cells, 0)) * size_t(std::max(cells, 0));
  if (cells < 3 || state.u.size() != count || state.v.size() != count ||
      study.scalarCoefficients.size() != count) {
    throw std::runtime_error("Scalar field size mismatch");
  }
  const int32_t steps = run.steps;
  if (steps <= 0) return;
  ScalarFrame frame;
  frame.n = cells;
  const float cx = kSpeedOfLightMPerNsF * study.dt / study.dx;
  const float cy = kSpeedOfLightMPerNsF * study.dt / study.dy;
  frame.cx2 = cx * cx;
  frame.cy2 = cy * cy;
  frame.k = kScalarSourceScale * (study.dt * study.dt) / (study.dx * study.dy);
  frame.coefficients = &study.scalarCoefficients[0].x;
  std::vector<std::vector<SourceFootprint>> footprints(static_cast<size_t>(steps));
  for (int32_t s = 0; s < steps; ++s) footprints[size_t(s)] = sourceFootprints(study, n + s);

  // Step s reads one array and writes the other, so they take turns.
  float* arrays[2] = {state.u.data(), state.v.data()};
  std::vector<uint8_t> conductorRows(size_t(cells), 0);
  const int32_t minimumRows = std::max(2, kBlockCells / cells);
  const RowBlocks blocks = runBands(1, cells - 1, minimumRows, cells, pool, steps, run.threads);
  const std::vector<int32_t>& bounds = blocks.bounds;
  // Each step writes over the rows before the next one reads them; each band waits only for
  // its neighbours to have read its edge rows.
  forEachBandStage(pool, blocks, steps, BandOrder{}, [&](int32_t band, int64_t step) {
    thread_local std::vector<float> sourceBuffer;
    ScalarFrame f = frame;
    f.u = arrays[step % 2];
    f.v = arrays[1 - step % 2];
    const int32_t r0 = bounds[size_t(band)], r1 = bounds[size_t(band) + 1];
    scalarRows(f, study, footprints[size_t(step)], sourceBuffer, conductorRows, r0, r1,
               step + 1 == steps);
    // The edge rows the next step reads as its neighbours' values.
    if (r0 == 1) clearRow(f.v, cells);
    if (r1 == cells - 1) clearRow(f.v + size_t(cells - 1) * cells, cells);
  });
  float* u = arrays[(steps - 1) % 2];
  const float* coefficients = frame.coefficients;
  for (size_t b = 0; b + 1 < bounds.size(); ++b) {
    if (bounds[b] >= bounds[b + 1]) continue;
    clearFixedCells(u, coefficients, cells, bounds[b], conductorRows[bounds[b]]);
    if (bounds[b + 1] - 1 > bounds[b]) {
      clearFixedCells(u, coefficients, cells, bounds[b + 1] - 1, conductorRows[bounds[b + 1] - 1]);
    }
  }
  for (int32_t j : {0, cells - 1}) clearRow(u + size_t(j) * cells, cells);
  if (steps % 2 == 1) std::swap(state.u, state.v);
}

}  // namespace pelk
