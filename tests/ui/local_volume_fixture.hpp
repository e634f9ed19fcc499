#pragma once
// What the interface tests of the Local 3D window share: waiting for a build, and the window
// placed tall enough for its study sections below the field image.
#include <imgui.h>

#include <chrono>
#include <thread>

#include "app/app.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {

// Frames until the build task has delivered.
inline void framesUntilBuilt(UiHarness& ui) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (ui.app().localVolume.constructing && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ui.frame();
  }
  ui.frame();
}

inline void drawTallVolumeWindow(App& app) {
  ImGui::SetWindowPos("Local 3D electric field###Local 3D electric field", ImVec2(760, 4));
  ImGui::SetWindowSize("Local 3D electric field###Local 3D electric field", ImVec2(690, 990));
  app.volumeWindow();
}

}  // namespace pelk::testing
