#pragma once
#include <glm/vec3.hpp>

#include <cstdint>

namespace pelk {

// The user's description of a local volume: a box around one emitter and its modelling switches.
struct VolumeStudySettings {
  int32_t resolution = 96;  // cells along the full-size side
  float span = 0.4f;        // m, length of the full-size side
  float radius = 0.01f;     // m, width of the emitter's Gaussian current
  float currentMoment = 1e-6f;
  bool cpml = false;
  bool smoothInterfaces = false;
  bool extendedAbsorber = false;  // 24 cells; needs resolution >= 96
  int32_t fixedAbsorberCells = 0;  // 0: automatic
  bool boundedPoleSharing = false;
  bool localInterfacePoles = false;
  bool finiteDipoles = false;
  float dipoleLength = 0.06f;  // m
  float dipoleWidth = 0.006f;  // m
  float dipoleGap = 0.006f;    // m
  bool requireResolvedStructures = false;
  bool tensorObjectInterfaces = false;
  bool customCenter = false;
  glm::vec3 center{0.0f, 0.0f, 0.0f};       // m: plan x, plan y, height
  glm::vec3 proportions{1.0f, 1.0f, 1.0f};  // of `span` per axis, the largest exactly 1
};

constexpr int32_t kMinVolumeResolution = 16;
constexpr int32_t kMaxVolumeResolution = 512;
constexpr float kMaxVolumeSpanM = 100.0f;
constexpr float kMaxVolumeCenterM = 100000.0f;
constexpr uint64_t kMaxVolumeGridPoints = 56623104;

// Concrete grid numbers of a settings record.
struct VolumeGridPlan {
  int32_t cells[3] = {0, 0, 0};
  float extents[3] = {0.0f, 0.0f, 0.0f};  // (cells - 1) x spacing, m
  float spacing = 0.0f;                   // m, the same on all axes
  int32_t absorberCells = 0;
  uint64_t points = 0;
  uint64_t gpuBytes = 0;
  uint64_t hostBytes = 0;
};

// Throws std::invalid_argument (std::runtime_error for a too small axis) with the sentence that
// tells the user what to change.
VolumeGridPlan planVolumeGrid(const VolumeStudySettings& settings);

// The three standard variations of a study box; each returns new settings and leaves the given
// ones alone. Each side gains 16 cells at the same spacing and absorber width.
VolumeStudySettings enlargeVolumeBoundary(const VolumeStudySettings& settings);
// Each face gains 8 absorber cells (16 more cells per axis); interior and spacing stay.
VolumeStudySettings thickenVolumeAbsorber(const VolumeStudySettings& settings);
// A box larger by `factor` in (1, 2] at the same spacing and absorber width.
VolumeStudySettings expandVolumeRegion(const VolumeStudySettings& settings, float factor);

}  // namespace pelk
