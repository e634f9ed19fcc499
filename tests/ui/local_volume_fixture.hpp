#pragma once
// What the interface tests of the Local 3D window share: waiting for a build, and the window
// placed tall enough for its study sections below the field image.
#include <imgui.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "app/app.hpp"
#include "app/app_local_volume.hpp"
#include "app/study_batch.hpp"
#include "ui/floating_windows.hpp"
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

// Asks the study's running batch for the record and waits for it to stop after its tick: the
// study's record may then be read until the next frame starts the next batch.
inline void stopStudyBatch(LocalVolumeState& localVolume) {
  StudyBatch& batch = *localVolume.studyBatch;
  askStudyRecord(batch, 0.0);
  while (batch.runner.busy() && !batch.runner.finished()) std::this_thread::yield();
}

// Scrolls the window under `at` down a notch at a time until the item's bottom edge lies above
// `bottom`: the study sections stack up, so a later one starts below the window's edge.
inline void scrollIntoView(UiHarness& ui, std::string_view key, std::string_view window,
                           ImVec2 at = ImVec2(1100, 500), float bottom = 975.0f) {
  for (int notch = 0; notch < 60; ++notch) {
    const RecordedItem* item = ui.findItem(key, window);
    if (item && item->max.y <= bottom) return;
    ui.wheel(at, -1.0f);
    ui.frame();
  }
}

inline void drawTallVolumeWindow(App& app) {
  ImGui::SetWindowPos("Local 3D electric field###Local 3D electric field", ImVec2(760, 4));
  ImGui::SetWindowSize("Local 3D electric field###Local 3D electric field", ImVec2(690, 990));
  volumeWindow(volumeWindowRecords(app));
}

// Builds the loaded project's local volume on the CPU engine in the tall window, cubes of
// `resolution` cells across `span` m, and waits for it.
inline void buildCpuVolume(UiHarness& ui, int32_t resolution, float span) {
  App& app = ui.app();
  app.renderer.setComputeEngine(ComputeEngine::cpu);
  app.volumeSettings.resolution = resolution;
  app.volumeSettings.span = span;
  app.local3DOpen = true;
  ui.draw = drawTallVolumeWindow;
  beginVolumeStudy(app);
  framesUntilBuilt(ui);
}

}  // namespace pelk::testing
