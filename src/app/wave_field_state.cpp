// The main 2D wave field's records over time: the wave probes' trace and the diagnostics history,
// extended by the solver's callback after each step.
#include "app/wave_field_state.hpp"

#include <algorithm>

#include "app/view_settings.hpp"
#include "app/field_step_callback.hpp"
#include "model/physical_constants.hpp"
#include "render/field_stepper.hpp"

namespace pelk {
namespace {

constexpr double kMaxEnergyIntervalNs = 0.5;
constexpr double kEnergyPeriods = 2.0;

// Derived from the step count, so it goes back when the count does. Both recorders below rely on
// this to notice a restarted field.
double simulatedTime(const FieldStepper& field) {
  return double(field.stepCount) * double(field.study.dt);
}

}  // namespace

FieldStepCallback fieldStepCallback(WaveFieldState& waveField, const ViewSettings& viewSettings,
                                    FieldStepper& field, const bool& exportRunning) {
  // The objects are captured by reference and must outlive the callback. This also lets each step
  // see the current settings and export flag instead of those from when the callback was made.
  return [&waveField, &viewSettings, &field, &exportRunning](double) {
    recordProbeTrace(waveField, viewSettings, field, exportRunning, false);
    if (waveField.energyDiagnosticsOpen && viewSettings.fieldSettings.electromagnetic) {
      recordEnergyHistory(waveField, viewSettings, field, false);
    }
  };
}

void recordProbeTrace(WaveFieldState& waveField, const ViewSettings& viewSettings,
                      FieldStepper& field, bool exportRunning, bool reset) {
  if (!viewSettings.field || !viewSettings.probes || exportRunning) {
    waveField.probeTrace.clear();
    return;
  }
  const double t = simulatedTime(field);
  if (reset || viewSettings.secondProbe != waveField.probeTraceSecond ||
      viewSettings.probePoints != waveField.probeTracePoints ||
      (!waveField.probeTrace.empty() && t < waveField.probeTrace.back().timeNs)) {
    waveField.probeTrace.clear();
  }
  // Stored after the comparison above, which needs the previous values. Set earlier, they would
  // hide a moved probe and mix samples of two places in one trace.
  waveField.probeTracePoints = viewSettings.probePoints;
  // The same step count gives the same product, so an exact comparison catches a repeated call
  // while the field stands still.
  waveField.probeTraceSecond = viewSettings.secondProbe;
  // One sample per solver time.
  if (!waveField.probeTrace.empty() && waveField.probeTrace.back().timeNs == t) return;
  const glm::vec2 values =
      field.readProbes(waveField.probeTracePoints[0], waveField.probeTracePoints[1]);
  waveField.probeTrace.push_back({t, values.x, values.y});
  // Samples run in time order, so the first one inside the span marks the cut. With the newest at
  // 42 ns, those before 12 ns go.
  const auto kept =
      std::find_if(waveField.probeTrace.begin(), waveField.probeTrace.end(),
                   [&](const ProbeSample& s) { return s.timeNs >= t - kProbeTraceNs; });
  waveField.probeTrace.erase(waveField.probeTrace.begin(), kept);
  if (waveField.probeTrace.size() > kMaxProbeSamples) {
    waveField.probeTrace.erase(waveField.probeTrace.begin(),
                               waveField.probeTrace.begin() +
                                   std::ptrdiff_t(waveField.probeTrace.size() - kMaxProbeSamples));
  }
}

void recordEnergyHistory(WaveFieldState& waveField, const ViewSettings& viewSettings,
                         FieldStepper& field, bool reset) {
  if (reset || !waveField.energyDiagnosticsOpen || !viewSettings.fieldSettings.electromagnetic) {
    waveField.energyHistory.clear();
    waveField.energyTiles.clear();
    return;
  }
  const double t = simulatedTime(field);
  if (!waveField.energyHistory.empty() && waveField.energyHistory.back().timeNs > t) {
    waveField.energyHistory.clear();
    waveField.energyTiles.clear();
  }
  // A sixteenth of the shortest carrier period, at most 0.5 ns.
  float ratio = 1.0f;
  for (const glm::vec4& shape : field.study.sourceShapes) ratio = std::max(ratio, shape.z);
  const double wavelength = double(field.study.wavelength);
  // A 3 m wavelength has a period near 10 ns, whose sixteenth, about 0.63 ns, is capped to 0.5; at
  // 0.3 m the interval is about 0.063 ns. The ratio starts at 1, so a smaller shape.z never
  // lengthens it.
  const double interval =
      std::min(double(field.study.wavelength / kSpeedOfLightMPerNsF / ratio) / 16.0,
               kMaxEnergyIntervalNs);
  if (!waveField.energyHistory.empty() && t - waveField.energyHistory.back().timeNs < interval)
    return;
  std::vector<DiagnosticTile> tiles = field.diagnose();
  // An empty diagnosis leaves the history and averages as they were. No time is recorded either,
  // so the next call tries again.
  if (tiles.empty()) return;
  waveField.energyHistory.push_back({t, std::move(tiles)});
  // About two periods of the study's wavelength.
  const double oldest = t - kEnergyPeriods * wavelength / double(kSpeedOfLightMPerNsF);
  // Keeping at least one entry makes the back() below valid.
  while (waveField.energyHistory.size() >= 2 && waveField.energyHistory.front().timeNs < oldest) {
    waveField.energyHistory.erase(waveField.energyHistory.begin());
  }
  waveField.energyTiles.assign(waveField.energyHistory.back().tiles.size(), DiagnosticTile{});
  // The averages are rebuilt from the whole history after each new entry. The first six values are
  // summed here and divided by the entry count below; the largest value is the peak over the
  // history, and the cell count ends as the newest entry's, which is visited last.
  for (const EnergyHistoryEntry& entry : waveField.energyHistory) {
    for (size_t k = 0; k < waveField.energyTiles.size() && k < entry.tiles.size(); ++k) {
      for (int v = 0; v < 6; ++v) waveField.energyTiles[k][v] += entry.tiles[k][v];
      waveField.energyTiles[k][kTileLargest] =
          std::max(waveField.energyTiles[k][kTileLargest], entry.tiles[k][kTileLargest]);
      waveField.energyTiles[k][kTileCells] = entry.tiles[k][kTileCells];
    }
  }
  const float count = float(waveField.energyHistory.size());
  for (DiagnosticTile& tile : waveField.energyTiles) {
    for (int v = 0; v < 6; ++v) tile[v] /= count;
  }
}

}  // namespace pelk
