#pragma once
#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/rooms.hpp"
#include "radio/coverage_snapshot.hpp"
#include "radio/placement_search.hpp"
#include "radio/reception.hpp"

namespace pelk {

// The studies of the "Explore and improve" window, as `startExploration` takes them.
enum class ExplorationStudy : int32_t {
  none = 0,
  captureBefore = 1,
  captureAfter = 2,
  routeWalk = 3,
  materialScenarios = 4,
  routerPlacement = 5,
  roomReport = 6,
};

// The tools of the window, one tab each; files keep the number.
enum class ExplorationTab : int32_t {
  compare = 0,
  walkthrough = 1,
  lessons = 2,
  uncertainty = 3,
  placement = 4,
  rooms = 5,
};

// The maps of a comparison and of material scenarios that the window shows.
enum class ComparisonMap : int32_t { sideBySide = 0, before = 1, difference = 2, after = 3 };
enum class ScenarioMap : int32_t { minimum = 0, maximum = 1, spread = 2 };

inline constexpr const char* kExplorationIdleStatus =
    "Choose a tool. Studies use the selected transmitter and GPU RF coverage.";

// Every setting, intermediate and result of the exploration tools: what the workspace saves of
// them, what is recomputed from it, and the window's marking modes. The running study, the maps
// of the ranked candidates and the images of the maps are apart (ExplorationViewState), so the
// workspace neither copies nor writes them.
struct ExplorationState {
  bool visible = false;
  bool drawingRoute = false;
  bool addingTargets = false;
  bool walking = false;
  bool placementSettings = true;
  bool uncertaintySettings = true;
  bool markingLocations = false;
  bool limitRoom = false;
  PlanPoint placementRoomPoint{0.0f, 0.0f};
  std::vector<PlanPoint> installationPoints;
  std::map<std::string, ReceiverPriority> receiverPriority;
  std::vector<std::string> protectedReceivers;
  float allowedLoss = 0.0f;  // dB
  bool drawingSearchArea = false;
  int32_t searchCornerClicks = 0;
  float roomThreshold = -67.0f;  // dBm
  float roomHeight = 1.2f;       // m
  int32_t selectedRoom = -1;
  std::vector<std::string> targetReceiverIds;
  std::vector<ReceiverSignal> beforeReceivers;
  std::vector<ReceiverSignal> afterReceivers;
  std::vector<ReceiverSignal> reportReceivers;
  std::optional<CoverageSnapshot> roomsMap;
  std::vector<RoomCoverage> rooms;
  ExplorationTab tab = ExplorationTab::compare;
  ComparisonMap mapMode = ComparisonMap::difference;
  ScenarioMap uncertaintyMode = ScenarioMap::spread;
  int32_t wall = 0;
  int32_t candidateSide = 4;
  int32_t selectedCandidate = 0;
  float variation = 0.2f;
  float threshold = -67.0f;  // dBm
  float walkDistance = 0.0f;  // m
  float walkSpeed = 1.0f;     // m/s
  PlanPoint searchLow{0.0f, 0.0f};
  PlanPoint searchHigh{10.0f, 8.0f};
  std::array<bool, 5> presets = {true, true, true, false, false};
  std::vector<PlanPoint> route;
  std::vector<PlanPoint> targets;
  std::vector<PlanPoint> scoredTargets;
  std::vector<PlanPoint> candidates;
  std::vector<RouteSample> routeSamples;
  bool walkAllSources = true;
  std::vector<CoverageSnapshot> walkSources;
  std::optional<CoverageSnapshot> before;
  std::optional<CoverageSnapshot> after;
  std::optional<CoverageSnapshot> walk;
  std::optional<CoverageSnapshot> placementMap;
  std::vector<float> difference;  // after minus before, NaN where either cell is invalid
  std::vector<CoverageSnapshot> uncertainty;
  CoverageEnvelope envelope;
  std::vector<TargetReception> ranking;
  TargetReception originalScore;
  std::string placementIdentity;
  std::string status = kExplorationIdleStatus;
  glm::vec2 mapImageMin{0.0f, 0.0f};
  glm::vec2 mapImageSize{0.0f, 0.0f};
  bool mapImageHovered = false;
  // For the validation scripts: "Explore and improve", "Capture Before / A", "Draw route", the
  // walker meter's corner and size, the walk graph's corner, "Play walk", the distance slider.
  std::array<glm::vec2, 8> uiAnchors{};
};

}  // namespace pelk
