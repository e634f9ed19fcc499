// The plane-wave injection of the CPU engine: set-up (the waves and the table of each row's terms)
// and step (the corrections of a row's differences across the total-field surface).
#include <algorithm>
#include <cmath>

#include "platform/worker_pool.hpp"
#include "volume_engine/cpu_rows.hpp"

namespace pelk {
namespace {

// The cells of a row whose differences can cross the injection surface: the whole span near a
// face across y or z (or a sheet across y or z), else the cells near the x faces (or an x
// sheet). Empty ranges where the row is clear of the surface.
std::array<CellRange, 2> injectionRanges(const VolumeCpuEngine& e, int32_t j, int32_t k) {
  const VolumeInjection& in = e.injection.waves;
  const int32_t nx = e.size[0];
  auto around = [&](float at, float reach) {
    return CellRange{std::max(0, int32_t(std::floor(at - reach))),
                     std::min(nx, int32_t(std::ceil(at + reach)) + 1)};
  };
  constexpr float kReach = 2.0f;  // every sample involved lies within 1.5 cells of the cell
  if (in.mode == InjectionShape::sheet) {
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
          buffer[i] = injection(e.injection.waves, time, e.spacing, q, electric, c, axis, other,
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
  const VolumeCpuInjectionTable& table = e.injection.table;
  const std::array<float, 2> t = time.front();
  for (const VolumeCpuInjectionTerm& term : table.rows[size_t(half)][row])
    s.correction[term.slot][size_t(term.i)] = t[0] * term.a + t[1] * term.b;
  const uint8_t mask = table.corrected[size_t(half)][row];
  return {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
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
void tabulateRow(const VolumeCpuEngine& e, VolumeCpuInjectionTable& table, int32_t j, int32_t k,
                 VolumeCpuScratch& s) {
  const size_t row = volumeRow(e, j, k);
  const size_t waves = e.injection.waves.waves.size();
  const WaveTimeFactors unitA(waves, {1.0f, 0.0f}), unitB(waves, {0.0f, 1.0f});
  for (int half = 0; half < 2; ++half) {
    const bool electric = half == 1;
    std::array<CellRange, 2> ranges{};
    const std::array<bool, 3> corrected = rowCorrections(e, unitA, electric, j, k, s, ranges);
    std::array<std::vector<float>, 6> a;
    for (size_t slot = 0; slot < 6; ++slot) a[slot] = s.correction[slot];
    clearCorrections(s, ranges);
    rowCorrections(e, unitB, electric, j, k, s, ranges);
    std::vector<VolumeCpuInjectionTerm>& terms = table.rows[size_t(half)][row];
    for (uint32_t slot = 0; slot < 6; ++slot)
      for (const CellRange& r : ranges)
        for (int32_t i = r.begin; i < r.end; ++i) {
          const float va = a[slot][size_t(i)], vb = s.correction[slot][size_t(i)];
          if (va != 0.0f || vb != 0.0f) terms.push_back({i, slot, va, vb});
        }
    clearCorrections(s, ranges);
    table.corrected[size_t(half)][row] =
        uint8_t((corrected[0] ? 1 : 0) | (corrected[1] ? 2 : 0) | (corrected[2] ? 4 : 0));
  }
}

}  // namespace

void buildVolumeCpuInjection(VolumeCpuEngine& e, const VolumeGrid& grid) {
  e.injection = {};
  e.injection.waves = volumeInjection(grid);
  if (e.injection.waves.mode == InjectionShape::none || !sharedRamp(grid)) return;
  VolumeCpuInjectionTable& table = e.injection.table;
  const size_t rows = size_t(e.size[1]) * size_t(e.size[2]);
  for (int half = 0; half < 2; ++half) {
    table.rows[size_t(half)].assign(rows, {});
    table.corrected[size_t(half)].assign(rows, 0);
  }
  auto planes = [&](size_t begin, size_t end) {
    VolumeCpuScratch scratch(e.size[0]);
    for (size_t k = begin; k < end; ++k)
      for (int32_t j = 0; j < e.size[1]; ++j) tabulateRow(e, table, j, int32_t(k), scratch);
  };
  if (e.pool)
    e.pool->parallelFor(size_t(e.size[2]), 1, planes);
  else
    planes(0, size_t(e.size[2]));
  table.present = true;
}

RowInjection injectRow(const VolumeCpuEngine& e, const WaveTimeFactors& time, bool electric,
                       int32_t j, int32_t k, VolumeCpuScratch& s) {
  RowInjection out;
  if (e.injection.table.present)
    out.corrected = tableCorrections(e, time, electric ? 1 : 0, volumeRow(e, j, k), s);
  else if (e.injection.waves.mode != InjectionShape::none)
    out.corrected = rowCorrections(e, time, electric, j, k, s, out.ranges);
  return out;
}

void clearInjectedRow(const VolumeCpuEngine& e, bool electric, size_t row,
                      const RowInjection& injected, VolumeCpuScratch& s) {
  if (e.injection.table.present) {
    for (const VolumeCpuInjectionTerm& term : e.injection.table.rows[electric ? 1 : 0][row])
      s.correction[term.slot][size_t(term.i)] = 0.0f;
  } else if (e.injection.waves.mode != InjectionShape::none) {
    clearCorrections(s, injected.ranges);
  }
}

}  // namespace pelk
