#pragma once
// How much the transient field inside a local volume depends on where and how the volume is cut
// off: three runs of the built study's finite pulses that differ in the domain size, the absorber
// thickness or the observation time, with the probe waveforms of consecutive runs compared. Each
// run's scene is built synchronously when the run starts.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/project.hpp"
#include "solver/volume_stepper.hpp"
#include "studies/pulse_traces.hpp"
#include "volume/volume_scene.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

enum class PulseComparisonMode : uint32_t { DomainSize = 0, AbsorberThickness = 1, ObservationTime = 2 };

constexpr uint32_t kMaxPulseRunSteps = 50000;

struct PulseComparison {
  GlContext* device = nullptr;  // not owned; the device and its context are one GL context
  ComputeEngine engine = ComputeEngine::gpu;
  WorkerPool* pool = nullptr;  // the CPU engine's threads; null: the shared pool
  Project project;
  VolumeStudySettings baseSettings;  // with the planned absorber width fixed
  VolumeScene scene;
  VolumeStepper stepper;
  std::vector<VolumeSource> frozenSources;
  std::vector<std::string> sourceIds;
  std::string structureList;
  std::vector<std::array<float, 3>> probePositions;  // world m
  std::vector<std::array<float, 3>> probeLocal;      // the current run's grid frame
  std::array<PulseTrace, 3> traces;
  uint32_t run = 0;  // 3 after the last run
  uint32_t stepsDone = 0;
  uint32_t runSteps = 0;
  uint32_t windowSteps = 0;
  double dt = 0.0;  // ns, run 0's
  bool running = false;
  bool complete = false;
  PulseComparisonMode mode = PulseComparisonMode::DomainSize;
  std::array<int32_t, 3> runAbsorberCells{};
  std::array<double, 3> runDuration{};  // ns
  double observation = 0.0;             // ns
  std::array<double, 2> aggregates{};
  std::array<PulseTraceComparison, 2> comparisons{};
  std::array<PulseTraceComparison, 2> lateComparisons{};
  double lateStart = 0.0;  // ns
  uint64_t probeCount = 0;
  std::array<std::array<VolumeBoundaryFace, 6>, 3> runBoundaryFaces{};
  std::array<bool, 3> runCpml{};
  std::array<double, 3> runCpmlStrength{};
  std::array<double, 3> runCpmlShift{};
  std::vector<std::string> clippedEntities;
  std::array<int32_t, 3> runResolution{};
  std::array<double, 3> runSpan{};  // m
  std::array<int32_t, 3> baseCells{};  // the planned cells of `baseSettings`

  // Validates, plans the three runs and starts the first. Throws std::runtime_error; the record
  // is then idle.
  void begin(GlContext* device, ComputeEngine engine, const Project& project,
             const VolumeStudySettings& settings, double durationNs,
             std::vector<VolumeSource> frozenSources, PulseComparisonMode mode);
  // At most `steps` steps; finishing a run starts the next, the last one completes. A failure
  // cancels the comparison before it is thrown on.
  void tick(uint32_t steps);
  void startRun();
  // Releases the solver, the scene and the traces; the results stay.
  void reset();
  // Stops and forgets the results.
  void cancel();
  bool sampledSensitivitySmall() const;
  bool boundaryChecksRequired() const;
  // 1 once complete; otherwise the share of all steps done (0 before any step is planned).
  double progress() const;
};

// The report's text (solver/pulse_comparison_report.hpp saves it): two-space indented JSON of
// sorted members, ending in a line feed.
std::string pulseComparisonReport(const PulseComparison& comparison);

}  // namespace pelk
