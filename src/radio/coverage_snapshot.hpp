#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/project.hpp"

namespace pelk {

// Cells per side of every frozen coverage map.
constexpr int32_t kSnapshotSide = 256;
// A route shorter than this has no samples.
inline constexpr float kMinRouteLengthM = 0.01f;
constexpr std::size_t kSnapshotCells = std::size_t(kSnapshotSide) * std::size_t(kSnapshotSide);

// A coverage map that no longer follows the project: the levels of one project state over a
// plan rectangle, with the cells where a receiver could stand.
struct CoverageSnapshot {
  Project project;       // the project that was evaluated (a variant of the current one)
  std::string identity;  // compact JSON of the project that was current when it was made
  std::string label;
  PlanPoint low{0.0f, 0.0f};
  PlanPoint high{0.0f, 0.0f};
  int32_t side = kSnapshotSide;
  std::vector<float> dbm;           // side x side, rows from low y, each row from low x
  std::vector<std::uint8_t> valid;  // 1 where the level may be used

  // The level at a plan point; not available outside [low, high), on an invalid cell or where a
  // receiver could not stand.
  struct Level {
    float dbm = 0.0f;
    bool available = false;
  };
  Level valueAt(PlanPoint p) const;
};

// The score of one router position at the target points.
struct TargetReception {
  PlanPoint point{0.0f, 0.0f};
  float worst = -300.0f;  // weakest level, -300 when any target has none
  float mean = -300.0f;   // over the targets that have a level, -300 when none has
  float covered = 0.0f;   // fraction of all targets at or above the threshold
  int32_t valid = 0;      // targets that have a level
  int32_t total = 0;
};

// One sample of a snapshot along a route.
struct RouteSample {
  float distance = 0.0f;  // m along the route
  float x = 0.0f;
  float y = 0.0f;
  float dbm = -300.0f;
  bool available = false;
};

// Per-cell minimum, maximum and common validity of the maps of a material study.
struct CoverageEnvelope {
  std::vector<float> minimumDbm;
  std::vector<float> maximumDbm;
  std::vector<std::uint8_t> valid;
};

// The height of the plane a snapshot samples: its project's current receiver.
float snapshotHeight(const CoverageSnapshot& snapshot);

// The centre of cell (column k, row j).
PlanPoint snapshotCellCentre(const CoverageSnapshot& snapshot, int32_t k, int32_t j);

// `identity` is the project-file JSON of the project the map identifies; a cell is valid where
// its level is finite and a receiver of `evaluated` could stand at its centre. Throws
// std::invalid_argument "Invalid coverage snapshot" unless there are 65536 levels and high
// exceeds low on both axes.
CoverageSnapshot makeCoverageSnapshot(std::string identity, const Project& evaluated,
                                      PlanPoint low, PlanPoint high, std::vector<float> dbm,
                                      std::string label);

// After minus before in dB where both cells are valid, NaN elsewhere. Throws
// std::invalid_argument unless both share side, bounds, receiver height and level count.
std::vector<float> compareCoverage(const CoverageSnapshot& before, const CoverageSnapshot& after);

// The levels of `snapshot` at the targets; throws std::invalid_argument "Use 1 to 64 target
// points" for 0 or more than 64 targets or a threshold that is not finite.
TargetReception targetReception(PlanPoint position, const CoverageSnapshot& snapshot,
                                const std::vector<PlanPoint>& targets, float thresholdDbm);
// a ranks before b: more valid targets, then a larger covered fraction, a larger worst level, a
// larger mean.
bool betterTargetReception(const TargetReception& a, const TargetReception& b);

float polylineLength(const std::vector<PlanPoint>& route);
// The point `distance` m along the route (clamped to its ends); throws std::invalid_argument for
// fewer than two points or a distance that is not finite.
PlanPoint routePointAt(const std::vector<PlanPoint>& route, float distance);
// `count` samples evenly spaced from the first point to the last; throws std::invalid_argument
// "Draw a nonzero route" for a route shorter than 0.01 m or a count outside 2..4096.
std::vector<RouteSample> sampleRouteCoverage(const CoverageSnapshot& snapshot,
                                             const std::vector<PlanPoint>& route, int32_t count);

// 256 samples of the route: the first map's sample points, each with the best level that any
// map has there; empty for no map. Throws as `sampleRouteCoverage` does.
std::vector<RouteSample> routeReception(const std::vector<CoverageSnapshot>& maps,
                                        const std::vector<PlanPoint>& route);

// One map of the best available emitter from one map per emitter, labelled "Best available
// emitter": at each cell the largest valid level, -300 and invalid where no map has one. Throws
// std::runtime_error for an empty list or maps that do not share one sampling plane.
CoverageSnapshot bestEmitterMap(const std::vector<CoverageSnapshot>& maps);

}  // namespace pelk
