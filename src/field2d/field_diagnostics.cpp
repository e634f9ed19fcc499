/*
 * Sums energy, loss, boundary flux and source work over the cells inside the absorber margin, one
 * record per tile. The source signals of the last step are computed once; worker threads then take
 * whole rows of tiles and run cellTerms on each counted cell. A tile accumulates in its own double
 * array and writes only its own record, so the threads need no lock. The out-of-plane field enters
 * as the mean of its values before and after the step, which is why the inputs must hold both.
 */
#include "field2d/field_diagnostics.hpp"

#include <algorithm>
#include <cmath>

#include "model/physical_constants.hpp"
#include "platform/worker_pool.hpp"

namespace pelk {
namespace {

// Both pole terms divide by the strength, so cells at or below this floor add nothing.
constexpr float kPoleFloor = 1e-12f;

// One pole's stored energy and loss at a cell: field x, mean polarization p, step strength d.
void addPole(std::array<double, 8>& sums, float area, float d, float x, float p, float tau) {
  if (!(d > kPoleFloor)) return;
  sums[0] += double(area * p * p / (2.0f * d));
  // The loss follows the distance from equilibrium d * x; a fully relaxed pole has no lag and
  // loses nothing.
  const float lag = d * x - p;
  sums[1] += double(area * lag * lag / (d * tau));
}

}  // namespace

// With 384 cells and a fraction of 0.12 this is ceil(46.08) + 2 = 49, so cells 49 to 334 are
// counted on each axis. The extra 2 also leaves room for the neighbour reads at k - 1 and k - n.
int32_t diagnosticMargin(const FieldStudy& study) {
  return int32_t(std::ceil(float(study.cells) * study.pmlFraction)) + 2;
}

std::vector<DiagnosticTile> fieldDiagnostics(const FieldDiagnosticInputs& in) {
  const FieldStudy& s = *in.study;
  const ElectromagneticField& f = *in.state;
  const std::vector<float>& before = *in.previousOutOfPlane;
  const int32_t n = s.cells;
  // Rounds up, so 385 cells need 25 tiles per side and the last one is partial.
  const int32_t tiles = (n + kDiagnosticTileCells - 1) / kDiagnosticTileCells;
  const int32_t margin = diagnosticMargin(s);
  const float area = s.dx * s.dy;
  const float sourceFactor = s.sourceScale * s.dt / (s.dx * s.dy) / s.dt;
  std::vector<float> signals;
  for (int32_t m = 0; m < int32_t(s.sources.size()); ++m) {
    signals.push_back(s.sourceSignal(m, in.lastStep));
  }
  std::vector<DiagnosticTile> out(size_t(tiles) * size_t(tiles), DiagnosticTile{});

  auto cellTerms = [&](int32_t i, int32_t j, std::array<double, 8>& sums, float& largest) {
    const size_t k = size_t(j) * size_t(n) + size_t(i);
    // Walls add nothing, not even to the cell count, and the divisions by the inverse permittivity
    // below need this exit.
    if (s.scalarCoefficients[k].x <= 0.0f) return;
    const float w = ((f.a[k] + f.b[k]) + before[k]) / 2.0f;
    // p and q live on faces, so averaging the two faces around the cell brings them to its centre,
    // where w is.
    const float p = (f.p[k - size_t(n)] + f.p[k]) / 2.0f;
    const float q = (f.q[k - 1] + f.q[k]) / 2.0f;
    // One pair of signs serves both modes: Sx is -Ez Hy in TM and Ey Hz in TE, where q holds -Ey.
    const float sx = -kSpeedOfLightMPerNsF * w * q, sy = kSpeedOfLightMPerNsF * w * p;
    const glm::vec4 e = s.electricCoefficients[k];
    const float rate = e.y / e.x / s.dt;  // sigma / epsilon0, 1/ns
    if (s.transverseElectric) {
      float stored = (1.0f / e.x) * p * p + (1.0f / e.z) * q * q + w * w;
      // p and q both carry a minus sign in TE, so their product has the sign of Ex Ey.
      if (s.tensorCoupling) stored += 2.0f * s.permittivity[k].y * p * q;
      sums[0] += double(0.5f * area * stored);
      sums[1] += double(area * rate * (p * p + q * q));
    } else {
      const float epsilon = 1.0f / s.scalarCoefficients[k].x;
      sums[0] += double(0.5f * area * (epsilon * w * w + p * p + q * q));
      sums[1] += double(area * rate * w * w);
    }
    for (int32_t l = 0; l < s.debyePoles; ++l) {
      const ElectromagneticField& now = (*in.polarization)[l];
      const ElectromagneticField& old = (*in.previousPolarization)[l];
      const float tau = s.debyeTau[l];
      auto strength = [&](size_t c) { return s.debyeStrength[c][l]; };
      if (s.transverseElectric) {
        const size_t below = k - size_t(n), above = k + size_t(n), left = k - 1, right = k + 1;
        // Face strengths are means of two cells, and this is the mean of both faces: strengths 0,
        // 1, 1 give 0.75.
        const float dp = ((strength(below) + strength(k)) / 2.0f +
                          (strength(k) + strength(above)) / 2.0f) / 2.0f;
        // Averages over two faces and over the times before and after the step.
        const float pp = (((now.p[below] + now.p[k]) + old.p[below]) + old.p[k]) / 4.0f;
        addPole(sums, area, dp, p, pp, tau);
        const float dq = ((strength(left) + strength(k)) / 2.0f +
                          (strength(k) + strength(right)) / 2.0f) / 2.0f;
        const float pq = (((now.q[left] + now.q[k]) + old.q[left]) + old.q[k]) / 4.0f;
        addPole(sums, area, dq, q, pq, tau);
      } else {
        // The TM polarization already sits at the cell centre, so only the average in time is
        // needed.
        const float pw = ((now.a[k] + now.b[k]) + (old.a[k] + old.b[k])) / 2.0f;
        addPole(sums, area, strength(k), w, pw, tau);
      }
    }
    // Flux counts as positive when it leaves the counted area. A corner cell contributes through
    // both of its sides, and cells off the border add zero.
    float outflow = 0.0f;
    if (i == margin) outflow -= sx * s.dy;
    if (i == n - margin - 1) outflow += sx * s.dy;
    if (j == margin) outflow -= sy * s.dx;
    if (j == n - margin - 1) outflow += sy * s.dx;
    sums[2] += double(outflow);
    float drive = 0.0f;
    for (int32_t m = 0; m < int32_t(signals.size()); ++m) {
      drive += sourceFactor * signals[size_t(m)] * s.sourceWeight(m, i, j);
    }
    sums[3] += double(area * w * drive);
    sums[4] += double(area * sx);
    sums[5] += double(area * sy);
    sums[7] += 1.0;
    largest = std::max(largest, std::fabs(w));
  };

  sharedWorkerPool().parallelFor(size_t(tiles), 1, [&](size_t first, size_t last) {
    for (size_t tr = first; tr < last; ++tr) {
      for (int32_t tc = 0; tc < tiles; ++tc) {
        std::array<double, 8> sums{};
        float largest = 0.0f;
        // A tile wholly inside the margin gets an empty range and a record of zeros. With a margin
        // of 49, tile row 3 starts at 49 instead of 48.
        const int32_t j0 = std::max(int32_t(tr) * kDiagnosticTileCells, margin);
        const int32_t j1 = std::min((int32_t(tr) + 1) * kDiagnosticTileCells, n - margin);
        const int32_t i0 = std::max(tc * kDiagnosticTileCells, margin);
        const int32_t i1 = std::min((tc + 1) * kDiagnosticTileCells, n - margin);
        for (int32_t j = j0; j < j1; ++j) {
          for (int32_t i = i0; i < i1; ++i) cellTerms(i, j, sums, largest);
        }
        DiagnosticTile& t = out[tr * size_t(tiles) + size_t(tc)];
        // Narrowed to float only after the whole tile is summed.
        for (int v = 0; v < 6; ++v) t[v] = float(sums[v]);
        t[kTileLargest] = largest;
        t[kTileCells] = float(sums[7]);
      }
    }
  });
  return out;
}

}  // namespace pelk
