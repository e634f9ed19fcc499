#pragma once
// The sampled-field grid comparison: one frozen project run at a coarse and a fine grid, its
// steady complex field fitted at fixed interior locations in two late windows of each run, and
// the change between the grids and between the windows.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <complex>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "field2d/field_settings.hpp"
#include "field2d/field_study.hpp"
#include "field2d/harmonic_fit.hpp"
#include "model/project.hpp"

namespace pelk {

constexpr int32_t kCoarseComparisonCells = 256;
constexpr int32_t kFineComparisonCells = 768;
constexpr int32_t kComparisonLattice = 16;  // locations per side
constexpr size_t kComparisonLocations = size_t(kComparisonLattice) * kComparisonLattice;
constexpr double kComparisonRunPeriods = 20.0;
constexpr double kComparisonEarlyPeriods = 12.0;  // the early window starts here
constexpr double kComparisonLatePeriods = 16.0;   // the late window starts here

// Index of a fit or phasor set: 2 run + window (run 0 coarse, 1 fine; window 0 early, 1 late).
constexpr size_t comparisonSet(int32_t run, int32_t window) { return size_t(2 * run + window); }

struct ConvergenceState {
  bool running = false;
  bool windowOpen = false;
  bool complete = false;
  int32_t runIndex = 0;
  Project project;
  FieldSettings settings;
  glm::vec2 planMin{0.0f, 0.0f};
  glm::vec2 planMax{0.0f, 0.0f};
  std::array<glm::vec2, 2> probePoints{};
  std::vector<glm::vec2> locations;  // probe A, probe B, then the lattice
  std::array<std::vector<std::complex<double>>, 4> phasors;
  std::array<std::optional<HarmonicFit>, 4> fits;
  std::vector<double> carriers;  // GHz, ascending
  std::vector<ConvergenceComparison> carrierChanges;
  std::vector<ConvergenceComparison> carrierDrifts;
  ConvergenceComparison overallChange;
  ConvergenceComparison fineDrift;
  ConvergenceComparison coarseDrift;
  double longestPeriod = 0.0;  // ns
  std::array<double, 4> residuals{};
  std::array<double, 4> conditions{};
  std::array<std::array<std::array<double, 2>, 2>, 2> probeEnergy{};  // run, window, probe
  std::array<std::array<int32_t, 2>, 2> sampleCounts{};                // run, window
  std::string status;
};

// Whether the frozen project and settings radiate only continuous carriers.
bool continuousSources(const Project& project, const FieldSettings& settings);

// The period of the slowest carrier of the study, ns (ratios above 1 do not lengthen it).
double comparisonPeriod(const FieldStudy& study);

// The distinct carriers of the study's sources in GHz, ascending.
std::vector<double> comparisonCarriers(const FieldStudy& study);

// Probes A and B, then a 16 x 16 lattice kept three cells plus the absorber inside the region.
std::vector<glm::vec2> comparisonLocations(const FieldStudy& study,
                                           const std::array<glm::vec2, 2>& probes);

// The window a sample at t belongs to: 0 early, 1 late, none before the early window.
std::optional<int32_t> comparisonWindow(const ConvergenceState& state, double timeNs);

// Adds the gathered samples (component 0, the out-of-plane field, of each location) at t to the
// current run's window. Throws std::runtime_error or what the fit refuses.
void addComparisonSample(ConvergenceState& state, double timeNs,
                         const std::vector<glm::vec4>& gathered);

// Fits the four windows and compares them; sets `complete` and the status.
void finishConvergence(ConvergenceState& state);

}  // namespace pelk
