#pragma once
#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <string>

#include "app/view_mode.hpp"

namespace pelk {

// Screen points the top bar records for the validation scripts.
struct TopBarAnchors {
  glm::vec2 exploreButton{0.0f, 0.0f};
  glm::vec2 samplesButton{0.0f, 0.0f};
  glm::vec2 helpButton{0.0f, 0.0f};
  glm::vec2 skinButton{0.0f, 0.0f};
  std::array<glm::vec2, 6> skinEntries{};
  std::array<glm::vec2, 3> viewButtons{};  // centres of "2D plan", "3D view", "Split view"
};

// Screen points of the simulation controls bar, for the validation scripts.
struct ControlsBarAnchors {
  glm::vec2 restartButton{0.0f, 0.0f};
  glm::vec2 stepButton{0.0f, 0.0f};  // "+1 ns"
  glm::vec2 repeatSwitch{0.0f, 0.0f};
  glm::vec2 reflectionsSwitch{0.0f, 0.0f};
  glm::vec2 inspectPathsButton{0.0f, 0.0f};
};

// The main window (src/ui): the status line, the view mode, the top bar, the sidebar's width,
// the middle-button capture between the two canvases, the small windows of the top bar and the
// screen points kept for the validation scripts.
struct MainWindowState {
  TopBarAnchors topBarAnchors;
  float sidebarContentWidth = 0.0f;  // widest content the inspector needed, px
  float controlsHeight = 0.0f;       // simulation controls bar in the last frame, px
  std::string status = "Ready";
  ViewMode viewMode = ViewMode::split;
  int32_t middleCaptureOwner = -1;     // canvas holding the middle-button drag, -1 none
  ViewMode middleCaptureViewMode = ViewMode::split;  // view mode when the capture began
  bool closeRequested = false;         // the window was asked to close; the frame decides
  float sidebarWidth = 380.0f;         // px
  bool advancedMode = false;
  bool activityChooserOpen = false;
  bool workspaceWindowOpen = false;
  bool historyWindowOpen = false;
  bool paletteOpen = false;
  glm::vec2 middleCapturePress{0.0f, 0.0f};  // mouse position when the middle capture began
  bool paletteFocusRequested = false;        // the command search takes the keyboard when it opens
  std::array<char, 256> commandFilter{};     // the command search text
  std::array<char, 96> layoutName{};
  glm::vec2 zoomSensitivityPoint{0.0f, 0.0f};  // the zoom slider's left edge + 20, centre
  ControlsBarAnchors barAnchors;
};

}  // namespace pelk
