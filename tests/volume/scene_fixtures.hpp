#pragma once
// The small plan and box the volume build's tests share.
#include "builders.hpp"
#include "model/project.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

// 17 cells of 0.125 m per axis around (1, 1, 0.75): cell 0 starts at (0, 0, -0.25), and the
// 3-cell absorber leaves the emitter at (1, 0.75, 0.75) in the interior.
inline VolumeStudySettings boxSettings() {
  VolumeStudySettings s;
  s.resolution = 17;
  s.span = 2.0f;
  s.radius = 0.02f;
  s.customCenter = true;
  s.center = {1.0f, 1.0f, 0.75f};
  return s;
}

inline Project boxEmitterPlan() {
  Project p;
  p.primarySource.pos = {1.0f, 0.75f};
  p.primarySource.height = 0.75f;
  return p;
}

// A concrete wall along x through the box from the floor plane, its faces on the cell planes
// y = 1 and 1.375.
inline Wall crossingWall(float height = 1.5f) {
  return test::wall("w", {-1.0f, 1.1875f}, {3.0f, 1.1875f},
                    {.thickness = 0.375f, .height = height, .material = 2});
}

}  // namespace pelk
