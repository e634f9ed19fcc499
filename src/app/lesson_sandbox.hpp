#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "model/project.hpp"
#include "app/view_settings.hpp"
#include "app/workspace_state.hpp"

namespace pelk {

// The user's own work, set aside while a lesson runs on a scene of its own.
struct LessonSandbox {
  Project project;
  ViewSettings viewSettings;
  std::vector<Project> undoStack;
  std::vector<Project> redoStack;
  std::filesystem::path projectPath;
  bool modified = false;
  ViewMode viewMode = ViewMode::split;
  int32_t activeExperiment = -1;
  bool showCoverage = true;
  bool fieldPlaying = false;
  float fieldTime = 0.0f;
  bool fieldLoop = false;
  float loopStart = 15.0f;
  float loopEnd = 55.0f;
  KeptJson local;  // the combined-field slice and its view flags
  float cameraYaw = 0.75f;
  float cameraPitch = 0.8f;
  float cameraZoom = 20.0f;
  float playbackSpeed = 15.0f;
  bool showStructure = true;
  bool showFurniture = true;
  bool showRoomLabels = true;
  bool showFurnitureLabels = true;
  bool resolutionOverlay = false;
  bool local3DOpen = false;
  bool combinedFieldOpen = false;
};

}  // namespace pelk
