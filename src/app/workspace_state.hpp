#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/exploration_state.hpp"
#include "files/tracing_layer.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "render/orbit_camera.hpp"
#include "studies/exchange_domain.hpp"
#include "studies/exchange_slice.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

constexpr std::size_t kMaxViewpointNameBytes = 160;
constexpr std::size_t kMaxViewpoints = 16;

// The view part of the workspace.
struct WorkspaceView {
  std::vector<Viewpoint> viewpoints;
  float tourSeconds = 12.0f;
  ViewMode view = ViewMode::split;
  int32_t selectedPath = 1;
  int32_t coverageSide = 0;  // 0 keeps the current coverage resolution
  glm::vec3 cameraPan{0.0f, 0.0f, 0.0f};
  bool volumetric = false;
  float volumeOpacity = 0.65f;
  float volumeIntensity = 400.0f;
  int32_t volumeQuality = 1;
  int32_t volumeComponent = 2;
  bool walls = true;
  bool furnishings = true;
  bool furnitureLabels = true;
  bool coverage = true;
  bool grid = true;
  bool roomTags = true;
  bool animateAllPaths = true;
  bool resolutionOverlay = false;
  bool fieldLoop = false;
  bool advanced = false;
  float scale = 48.0f;  // px per m
  float yaw = 0.75f;
  float pitch = 0.8f;
  float zoom = 20.0f;
  float playbackSpeed = 15.0f;
  float loopStart = 15.0f;
  float loopEnd = 55.0f;
  glm::vec2 pan{55.0f, 65.0f};  // px
  ViewSettings style;
};

// A workspace member kept as read (the guide, the saved local regions): its compact text,
// shared, never copied and written back unchanged, and its top-level members with their small
// values (arrays and objects within them stand as null) for what the App reads of it, shared too.
struct KeptJson {
  std::shared_ptr<const std::string> text;  // none: nothing read
  std::shared_ptr<const nlohmann::json> members;
};
// The read members; null when none were read.
const nlohmann::json& keptMembers(const KeptJson& kept);

// What a project file's "workspace" member holds. The guided field and the saved local regions
// keep their JSON as read, so opening and saving never drops them; the local regions and the
// combined field are also read into their records.
struct WorkspaceState {
  TracingLayer tracing;
  WorkspaceView view;
  ExplorationState explore;
  VolumeStudySettings volumeSettings;
  KeptJson guide;
  KeptJson local;
  std::vector<SharedExchangeDomain> domains;
  std::vector<HybridRegion> regions;  // one per domain
  std::optional<ExchangeSlice> field;
  std::string identity;  // compact project JSON the field was computed for
};

// The live local-field display that the workspace view carries.
struct VolumeFieldDisplay {
  bool volumetric = false;
  float opacity = 0.65f;
  float intensity = 400.0f;
  int32_t quality = 1;
  int32_t component = 2;
  std::string staleCheck;
  std::string status = "Build the local field to begin.";
};

}  // namespace pelk
