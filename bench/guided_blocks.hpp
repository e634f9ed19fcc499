#pragma once
// The guided chapter's two small dielectric blocks a metre apart, lit from 2 m away, as the
// guided-field benchmarks run them.
#include "app/guided_field_state.hpp"
#include "model/project.hpp"

namespace pelk {

// A field-enabled dielectric block of 6.25 cm on a side, 12.5 cm high, standing at `pos`.
inline FurnitureObject guidedBlock(const char* id, PlanPoint pos) {
  FurnitureObject o;
  o.id = id;
  o.name = id;
  o.pos = pos;
  o.size = {0.0625f, 0.0625f};
  o.height = 0.125f;
  o.epsilon = 3.0f;
  o.sigma = 0.003f;
  o.fieldEnabled = true;
  return o;
}

inline Project guidedBlocksProject() {
  Project blocks = blankProject();
  blocks.hasEmitter = true;
  blocks.primarySource = Source{};
  blocks.primarySource.id = "tx";
  blocks.primarySource.pos = {-2.0f, 0.0f};
  blocks.primarySource.height = 0.1f;
  blocks.primarySource.frequency = 2.4f;
  blocks.primarySource.antennaAzimuth = 90.0f;
  blocks.primarySource.antennaElevation = 0.0f;
  blocks.primarySource.halfWaveDipole = false;
  blocks.furniture = {guidedBlock("guide-0", {-0.03125f, -0.03125f}),
                      guidedBlock("guide-1", {1.0f - 0.03125f, -0.03125f})};
  return blocks;
}

// The guide's study area over both blocks, its detail and its object cubes' intervals.
inline void guideOverBlocks(GuidedFieldState& g, GuideDetail quality, int32_t intervals) {
  g.hasArea = true;
  g.low = {-0.3f, -0.3f};
  g.high = {1.3f, 1.3f};
  g.base = 0.1f;
  g.resultView = ViewMode::split;
  g.quality = quality;
  g.cubeIntervals = intervals;
}

}  // namespace pelk
