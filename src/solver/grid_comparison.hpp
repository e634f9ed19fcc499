#pragma once
// How much a radiation result depends on the discretisation: the same local study measured
// twice, at a finer grid over the same span or over a larger domain at the same cell size, and
// the relative differences of the far field, the interior field and the radiated power. The
// second scene is built synchronously inside the tick that finishes the first run.
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/project.hpp"
#include "solver/far_field_transform.hpp"
#include "solver/radiation_measurement.hpp"
#include "volume/volume_scene.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

constexpr size_t kGridComparisonDirections = 2048;

// What one run's scene reports of its material and tensor approximations.
struct GridRunFigures {
  uint64_t approximatedCells = 0;
  uint64_t capacityFallbackCells = 0;
  uint64_t localInterfaceCells = 0;
  uint64_t tensorFaceCells = 0;
  uint64_t tensorFallbackCells = 0;
  std::array<float, 3> dipole{};  // m: length, cross width, gap of the first finite dipole
  double materialResponseBound = 0.0;
};

// The relative differences of a second run against the first (the second in the denominators).
struct GridRunDifferences {
  double farField = 0.0;
  double interior = 0.0;
  double power = 0.0;
};

// Throws "Interior comparison probe set changed", "No finite interior comparison field" and
// "Grid comparison has no finite radiated field".
GridRunDifferences gridRunDifferences(const std::vector<VolumePhasor>& firstFarField,
                                      const std::vector<VolumePhasor>& secondFarField,
                                      const std::vector<VolumePhasor>& firstProbes,
                                      const std::vector<VolumePhasor>& secondProbes,
                                      double firstPower, double secondPower);

// The second run's cells on the longest side and its span.
struct SecondGrid {
  uint32_t resolution = 0;
  double span = 0.0;  // m
};
SecondGrid secondComparisonGrid(int32_t resolution, double span, bool finiteDipoles,
                                bool boundaryMode);

// Golden-angle spiral of `count` unit directions, evenly spread over the sphere.
std::vector<glm::dvec3> sphereDirections(size_t count);

struct GridComparison {
  GlContext* device = nullptr;  // not owned; the device and its context are one GL context
  ComputeEngine engine = ComputeEngine::gpu;
  Project project;
  VolumeStudySettings settings;
  VolumeScene scene;
  std::vector<VolumeSource> frozenSources;
  std::array<float, 3> firstOrigin{};
  std::vector<std::string> sourceIds;
  std::string geometryState;
  RadiationMeasurement measurement;
  FarFieldTransform farField;
  std::vector<glm::dvec3> directions;
  std::vector<VolumePhasor> firstFarField;
  std::vector<glm::dvec3> probes;  // world m
  std::vector<VolumePhasor> firstProbeFields;
  uint32_t firstDone = 0;
  bool running = false;
  bool complete = false;
  bool boundaryMode = false;
  double firstSpan = 0.0;   // m
  double secondSpan = 0.0;  // m
  int32_t initialResolution = 0;
  uint32_t secondResolution = 0;
  double carrier = 0.0;  // GHz
  double firstPower = 0.0;  // W
  double secondPower = 0.0;
  double farFieldDifference = 0.0;
  double powerDifference = 0.0;
  double firstSurfaceChange = 0.0;
  double secondSurfaceChange = 0.0;
  double firstFitResidual = 0.0;
  double secondFitResidual = 0.0;
  double interiorDifference = 0.0;
  double firstProbeChange = 0.0;
  double secondProbeChange = 0.0;
  uint64_t probeCount = 0;
  std::array<GridRunFigures, 2> runs{};

  GridComparison() = default;
  GridComparison(const GridComparison&) = delete;
  GridComparison& operator=(const GridComparison&) = delete;

  // Plans both runs and starts the first. Throws std::runtime_error; the record is then idle.
  void begin(GlContext* device, ComputeEngine engine, const Project& project,
             const VolumeStudySettings& settings, std::vector<VolumeSource> frozenSources,
             bool boundaryMode);
  // At most `budget` (1..128) steps of the current run; nothing unless running. A failure stops
  // the comparison before it is thrown on.
  void tick(uint32_t budget);
  void startRun();
  void stop();
  // The run in progress, 0 or 1.
  uint32_t currentRun() const { return firstDone; }
  // 1 once complete, else half a run per run.
  double progress() const;
};

}  // namespace pelk
