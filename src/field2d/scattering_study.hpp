#pragma once
// The 2D scattering measurement: a reference run without the measured structures and a run with
// them, the field on a closed contour around the structures fitted in two late windows of each
// run, and the flux budget, the wall ratios and the settling verdict they give.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <complex>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "field2d/contour_flux.hpp"
#include "field2d/contour_monitor.hpp"
#include "field2d/field_settings.hpp"
#include "field2d/field_study.hpp"
#include "model/project.hpp"

namespace pelk {

constexpr int32_t kMinSettlingPeriods = 32;
constexpr int32_t kMaxSettlingPeriods = 512;
constexpr double kSampledPeriods = 8.0;  // two windows of four periods end each run
constexpr double kSettledDrift = 0.02;
inline constexpr const char* kEnvelopeWallId = "measurement-envelope";

// Index of a monitor or phasor set: 2 run + window (run 0 reference, 1 structure).
constexpr size_t scatteringSet(int32_t run, int32_t window) { return size_t(2 * run + window); }

struct FieldScatteringState {
  bool running = false;
  bool windowOpen = false;
  bool allEmitters = false;
  bool wholeScene = false;
  bool complete = false;
  bool settled = false;
  double fieldDrift = 0.0;
  double unexplainedAc = 0.0;
  std::array<MonitorQuality, 4> monitorQuality{};
  int32_t runIndex = 0;
  Project structureProject;
  Project referenceProject;
  FieldSettings settings;
  glm::vec2 planMin{0.0f, 0.0f};
  glm::vec2 planMax{0.0f, 0.0f};
  std::vector<ContourSample> contour;
  std::vector<glm::vec2> samplePoints;
  std::array<std::vector<ContourPhasor>, 4> phasors;
  std::array<std::optional<ContourMonitor>, 4> monitors;
  std::array<int32_t, 4> sampleCounts{};
  std::array<WallFluxRatios, 2> wallRatios{};  // early, late; single-wall mode only
  std::array<ClosedFluxBudget, 2> budgets{};
  double period = 0.0;   // ns
  double runTime = 0.0;  // ns
  double lastSampleTime = -1.0;
  std::string status;
  std::string patternStatus;
  std::vector<std::complex<double>> pattern;
  std::vector<float> patternDb;
  glm::vec2 patternCentre{0.0f, 0.0f};
  double patternRadius = 0.0;  // m
  double farCircleFlux = 0.0;
  bool enlargeWindow = false;
  // What the plan draws around the measured wall: the wall as it was measured, and one record per
  // contour sample (position, normal, weight, 0, face, 0).
  std::optional<Wall> measuredWall;
  std::vector<std::array<float, 8>> fluxSegments;
};

// The frozen projects, settings and plan rectangle of a measurement of the selected wall, or of
// every structure at the field slice (`wholeScene`); `allEmitters` and `wholeScene` are set.
// Throws std::runtime_error with the refusal.
void prepareScatteringProjects(FieldScatteringState& state, const Project& project,
                               int32_t selectedWall, const FieldSettings& view);

// The contour, sample points, run length and monitors from the structure run's study. Throws
// std::runtime_error with the refusal.
void prepareScatteringContour(FieldScatteringState& state, const FieldStudy& study,
                              int32_t settlingPeriods);

// The window of a sample due at t (0 early, 1 late), or none: before the sampled windows or
// sooner than T/32 after the last sample. A due sample becomes the last one.
std::optional<int32_t> takeScatteringSample(FieldScatteringState& state, double timeNs);

// Adds the gathered samples at t to the current run's monitor of `window`; the in-plane fields
// are half the step dt older.
void addScatteringSample(FieldScatteringState& state, int32_t window, double timeNs, float dt,
                         const std::vector<glm::vec4>& gathered);

// Fits the monitors and forms the budgets, ratios, drift and verdict; sets `complete`.
void finishScattering(FieldScatteringState& state);

// The late window's change against the early one in the measured quantities.
double scatteringWindowDrift(const FieldScatteringState& state);

}  // namespace pelk
