#pragma once
#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <vector>

#include "app/wave_probes.hpp"
#include "field2d/convergence_study.hpp"
#include "field2d/diagnostic_tile.hpp"
#include "field2d/scattering_study.hpp"

namespace pelk {

struct FieldStepper;
struct ViewSettings;

// The main 2D wave field around its solver, `renderer.field` (src/app/app_wave_field.cpp): the
// playback clock, the wave probes' trace, the diagnostics history and the 2D
// measurements (src/app/app_convergence.cpp, app_scattering.cpp).
struct WaveFieldState {
  bool fieldPlaying = false;
  float fieldTime = 15.0f;      // ns
  float pulseDuration = 60.0f;  // ns
  bool allPathTrails = true;
  float playbackSpeed = 15.0f;   // ns per s
  bool energyDiagnosticsOpen = false;
  bool combinedFieldOpen = false;
  bool resolutionOverlay = false;
  bool fieldLoop = false;
  float loopStart = 15.0f;
  float loopEnd = 55.0f;
  // The field's diagnostics history, oldest first, and its average per tile.
  std::vector<EnergyHistoryEntry> energyHistory;
  std::vector<DiagnosticTile> energyTiles;
  std::vector<ProbeSample> probeTrace;          // oldest first
  std::array<glm::vec2, 2> probeTracePoints{};  // the probes when the trace was last extended
  bool probeTraceSecond = false;                // probe B was compared then
  float activityThreshold = 0.001f;
  // The 2D field's measurements on the renderer's comparison field (src/app/app_convergence.cpp,
  // app_scattering.cpp), with their windows (src/ui/convergence_ui.cpp, scattering_ui.cpp): the
  // grid comparison at 256 and 768 cells and the wall scattering measurement with its outgoing
  // pattern. Each runs a frozen copy of the project over many frames.
  ConvergenceState convergence;
  FieldScatteringState fieldScattering;
  int32_t settlingPeriods = kMinSettlingPeriods;
  // Cells per side of the comparison's coarse and fine runs.
  std::array<int32_t, 2> comparisonCells = {kCoarseComparisonCells, kFineComparisonCells};
};

// One probe sample at the field's time into the trace (src/app/wave_field_state.cpp); the trace
// is empty while the field view or the probes are off or an export runs, and starts again on
// `reset`, moved probes or a time that went back.
void recordProbeTrace(WaveFieldState& waveField, const ViewSettings& viewSettings,
                      FieldStepper& field, bool exportRunning, bool reset);
void recordEnergyHistory(WaveFieldState& waveField, const ViewSettings& viewSettings,
                         FieldStepper& field, bool reset);

}  // namespace pelk
