#pragma once
#include <cstdint>
#include <vector>

#include "model/elements.hpp"
#include "field2d/field_settings.hpp"
#include "radio/radio_map_settings.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

// Everything a sample's recipe gives, read and checked before anything of the current project
// changes: a bad entry leaves the project as it was.
struct SampleRecipe {
  FieldSettings waveSettings;
  bool pulse = false;
  bool cutaway = false;
  float lowDbm = -95.0f;
  float highDbm = -30.0f;
  float cameraDistance = 20.0f;
  float height = 1.2f;
  int32_t wall = 0;
  std::vector<PlanPoint> route;
  std::vector<PlanPoint> targets;
  PlanPoint searchLow{0.0f, 0.0f};
  PlanPoint searchHigh{0.0f, 0.0f};
  PlanPoint studyLow{0.0f, 0.0f};
  PlanPoint studyHigh{0.0f, 0.0f};
  RadioMapSettings radioMap;
  VolumeStudySettings volume;
  VolumeGridPlan volumeGrid;
};

}  // namespace pelk
