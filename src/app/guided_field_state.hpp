#pragma once
#include <glm/vec2.hpp>

#include <cstdint>
#include <future>
#include <stop_token>
#include <string>
#include <vector>

#include "app/view_mode.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "studies/exchange_domain.hpp"
#include "volume/volume_scene.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

// Where a run of the guide stands.
enum class GuideStage : int32_t { idle = 0, preparingObjects = 1, solving = 2, sampling = 3 };
// How finely the guide samples the field it shows; files keep the number.
enum class GuideDetail : int32_t { quickPreview = 0, balanced = 1, fineDetail = 2 };

// The guided field, "Visualize waves here" (src/app/app_guided_field.cpp): a square study area
// on the plan, the object regions planned in it, and a run that builds them, solves their
// coupled exchange and samples the combined field over the area.
struct GuidedFieldState {
  bool open = false;      // the guide window
  bool drawing = false;   // the next plan drag draws the study area
  bool dragging = false;  // a study-area drag is in progress
  bool hasArea = false;
  bool saved = false;  // use the saved coupled regions instead of automatic object regions
  glm::vec2 low{0.0f, 0.0f};   // m
  glm::vec2 high{0.0f, 0.0f};  // m
  glm::vec2 anchor{0.0f, 0.0f};  // plan point where the current drag started
  int32_t emitter = 0;
  GuideDetail quality = GuideDetail::quickPreview;
  ViewMode resultView = ViewMode::split;  // where the result opens
  GuideStage stage = GuideStage::idle;
  float base = 0.1f;   // m, base height of the sampled field
  float depth = 0.2f;  // m, height range of the sampled volume (from "Balanced" up)
  glm::vec2 drawButtonPoint{0.0f, 0.0f};
  glm::vec2 runButtonPoint{0.0f, 0.0f};
  uint64_t prepared = 0;  // objects prepared so far in stage 1
  Project snapshot;       // the project the run was started on
  std::vector<HybridRegion> plannedRegions;
  std::vector<HybridRegion> builtRegionKeys;  // described in `snapshot`
  std::vector<VolumeStudySettings> regionSettings;
  std::vector<SharedExchangeDomain> builtRegions;
  std::string status;
  // The object volume being built on the worker in stage 1, and its stop.
  std::future<VolumeScene> build;
  std::stop_source buildStop;
  // Intervals along an object cube's side; 0 takes the product's 128 (112 with four objects).
  // Tests run the whole chain on smaller cubes.
  int32_t cubeIntervals = 0;
};

// Samples per side and layers of the combined field a run samples; `waves` when they lie close
// enough together for the picture to show the waves, not only their amplitude.
struct GuidedSampling {
  int32_t side = 32;
  int32_t layers = 1;
  bool waves = false;
};
// The grid of a display detail as its table gives it.
GuidedSampling guidedDetailSampling(GuideDetail quality);
// The grid a run samples over the guide's area: the detail's, refined within the slice's
// sample budget until the samples lie less than an eighth of a wavelength apart; the detail's
// own grid, showing amplitude only, where the budget does not reach that.
GuidedSampling guidedSampling(const GuidedFieldState& guide, double wavelengthM);

}  // namespace pelk
