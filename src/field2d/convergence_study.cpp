/*
 * Compares one project's field on a coarse and a fine grid at a fixed set of points. Samples are
 * sorted by time into an early and a late window of the current run, giving four fits in all. Once
 * both runs have filled both windows, the fits become phasors and are compared between grids and
 * between windows. The change between windows shows how steady each run was, which is needed to
 * judge whether a change between grids comes from the grid.
 */
#include "field2d/convergence_study.hpp"

#include "model/physical_constants.hpp"
#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

namespace pelk {
namespace {

constexpr double kSameCarrier = 1e-6;  // relative
constexpr float kLatticeEdgeCells = 3.0f;

// Phasors lie carrier by carrier, 256 locations each, so carrier 1 covers entries 256 to 511. The
// result is a view, and the vector must outlive it.
std::span<const std::complex<double>> carrierPart(const std::vector<std::complex<double>>& phasors,
                                                  size_t carrier) {
  return std::span(phasors).subspan(carrier * kComparisonLocations, kComparisonLocations);
}

}  // namespace

bool continuousSources(const Project& project, const FieldSettings& settings) {
  if (settings.pulseCycles > 0.0f) return false;
  if (!project.hasEmitter) return true;
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& e = project.emitter(i);
    // A disabled emitter does not count, whatever its pulse setting.
    if (e.enabled && e.fieldPulseCycles > 0.0f) return false;
  }
  return true;
}

double comparisonPeriod(const FieldStudy& study) {
  // Starting at 1 means the base wavelength sets the shortest period returned; a source ratio of
  // 0.5 doubles it.
  double slowest = 1.0;
  for (const glm::vec4& shape : study.sourceShapes) slowest = std::min(slowest, double(shape.z));
  return double(study.wavelength) / kSpeedOfLightMPerNs / slowest;
}

std::vector<double> comparisonCarriers(const FieldStudy& study) {
  std::vector<double> carriers;
  for (const glm::vec4& shape : study.sourceShapes) {
    const double f = kSpeedOfLightMPerNs / double(study.wavelength) * double(shape.z);
    // Carriers this close can hardly be told apart within a finite window, so the first one found
    // stands for both. The test is relative to the larger frequency.
    const bool known = std::any_of(carriers.begin(), carriers.end(), [&](double c) {
      return std::max(f, c) * kSameCarrier >= std::abs(c - f);
    });
    if (!known) carriers.push_back(f);
  }
  std::sort(carriers.begin(), carriers.end());
  return carriers;
}

std::vector<glm::vec2> comparisonLocations(const FieldStudy& study,
                                           const std::array<glm::vec2, 2>& probes) {
  std::vector<glm::vec2> points{probes[0], probes[1]};
  // The margin depends on the cell count: 3 / 256 is 0.0117 of the region but 3 / 768 only 0.0039.
  // Both runs must therefore sample one shared list, or the comparison would pair different
  // points.
  const float v = kLatticeEdgeCells / float(study.cells) + study.pmlFraction;
  const float s = 1.0f - 2.0f * v;
  const glm::vec2 extent = study.regionMax - study.regionMin;
  const float n = float(kComparisonLattice);
  for (int32_t i = 0; i < kComparisonLattice; ++i) {
    for (int32_t j = 0; j < kComparisonLattice; ++j) {
      points.push_back({study.regionMin.x + (v + (float(j) + 0.5f) * s / n) * extent.x,
                        study.regionMin.y + (v + (float(i) + 0.5f) * s / n) * extent.y});
    }
  }
  return points;
}

std::optional<int32_t> comparisonWindow(const ConvergenceState& state, double timeNs) {
  const double period = state.longestPeriod;
  // The late window is tested first because its times also satisfy the early test. With a 2 ns
  // period, early starts at 24 ns and late at 32 ns.
  if (timeNs >= kComparisonLatePeriods * period) return 1;
  if (timeNs >= kComparisonEarlyPeriods * period) return 0;
  return std::nullopt;
}

void addComparisonSample(ConvergenceState& state, double timeNs,
                         const std::vector<glm::vec4>& gathered) {
  const std::optional<int32_t> window = comparisonWindow(state, timeNs);
  if (!window) return;
  const size_t run = size_t(state.runIndex);
  if (gathered.size() != 2 + kComparisonLocations)
    throw std::runtime_error("Mismatched convergence samples");
  std::array<double, 2> probes{};
  for (size_t p = 0; p < 2; ++p) {
    const double v = gathered[p].x;
    if (!std::isfinite(v)) throw std::runtime_error("A comparison probe is outside the simulated region.");
    probes[p] = v * v;
  }
  std::vector<float> values(kComparisonLocations);
  for (size_t k = 0; k < kComparisonLocations; ++k) {
    values[k] = gathered[2 + k].x;
    if (!std::isfinite(values[k])) throw std::runtime_error("Nonfinite distributed convergence sample");
  }
  // Everything is validated before this point and the fit is fed before the sums, so a refused
  // sample leaves energies and counts unchanged. The fit for this set must already exist.
  state.fits[comparisonSet(state.runIndex, *window)]->addSample(timeNs, values);
  // These are running sums of squares; a mean needs the matching sample count.
  for (size_t p = 0; p < 2; ++p) state.probeEnergy[run][size_t(*window)][p] += probes[p];
  state.sampleCounts[run][size_t(*window)] += 1;
}

void finishConvergence(ConvergenceState& state) {
  for (int32_t run = 0; run < 2; ++run) {
    for (int32_t window = 0; window < 2; ++window) {
      if (state.sampleCounts[size_t(run)][size_t(window)] == 0)
        throw std::runtime_error("Convergence window has no samples");
      const size_t set = comparisonSet(run, window);
      state.phasors[set] =
          fitCarrierHarmonics(*state.fits[set], &state.conditions[set], &state.residuals[set]);
    }
  }
  const auto& coarseEarly = state.phasors[comparisonSet(0, 0)];
  const auto& coarseLate = state.phasors[comparisonSet(0, 1)];
  const auto& fineEarly = state.phasors[comparisonSet(1, 0)];
  const auto& fineLate = state.phasors[comparisonSet(1, 1)];
  // The finer or later set is passed first throughout.
  state.overallChange = compareConvergenceSamples(fineLate, coarseLate);
  state.fineDrift = compareConvergenceSamples(fineLate, fineEarly);
  state.coarseDrift = compareConvergenceSamples(coarseLate, coarseEarly);
  state.carrierChanges.clear();
  state.carrierDrifts.clear();
  for (size_t c = 0; c < state.carriers.size(); ++c) {
    // Relies on `carriers` having the number and order the fits were made with.
    state.carrierChanges.push_back(
        compareConvergenceSamples(carrierPart(fineLate, c), carrierPart(coarseLate, c)));
    const ConvergenceComparison fine =
        compareConvergenceSamples(carrierPart(fineLate, c), carrierPart(fineEarly, c));
    const ConvergenceComparison coarse =
        compareConvergenceSamples(carrierPart(coarseLate, c), carrierPart(coarseEarly, c));
    // Keeps the less steady of the two runs for this carrier; on a tie, the fine one.
    state.carrierDrifts.push_back(coarse.relativeL2 > fine.relativeL2 ? coarse : fine);
  }
  state.complete = true;
  // The text spells out the grid sizes, so it must change along with kCoarseComparisonCells and
  // kFineComparisonCells.
  state.status =
      "Complete: identical physical geometry, source size and effective wavelength at 256 and 768 "
      "cells.";
}

}  // namespace pelk
