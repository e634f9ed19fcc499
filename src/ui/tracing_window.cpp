/*
 * Draws the window that places a floor plan image behind the plan and sets its scale. Each frame
 * it reads the tracing state, shows the controls that suit it and hands file loading and scaling
 * to the caller's commands. Until there is image data, only the import button and the loading note
 * appear. Calibration runs through steps 1 to 3 held in the tracing state; this window starts it,
 * words each step and resets it when the background is removed.
 */
#include <imgui.h>

#include <chrono>

#include "files/tracing_layer.hpp"
#include "i18n/translation.hpp"
#include "model/physical_constants.hpp"
#include "ui/tracing_window.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// The zero wait only polls, so drawing a frame does not block on the import. `valid()` comes first
// because waiting on a future without a shared state is undefined.
bool importRunning(std::future<TracingImage>& task) {
  return task.valid() && task.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

}  // namespace

void tracingWindow(TracingState& tracing, DocumentState& document, PlanViewState& plan,
                   MainWindowState& mainWindow, const TracingWindowCommands& commands) {
  if (!tracing.tracingLayer.windowOpen) return;
  ImGui::SetNextWindowSize(ImVec2(440.0f, 420.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Trace a floor plan", &tracing.tracingLayer.windowOpen);
  if (!window) return;
  if (actionButton("Import image or PDF")) commands.chooseFile();
  if (importRunning(tracing.tracingImport)) wrappedText(translate("Loading floor plan..."));
  // "Remove background" empties `encoded`, so from the next frame on the window ends here.
  if (tracing.tracingLayer.encoded.empty()) return;

  wrappedText(tracing.tracingLayer.name);
  if (tracing.tracingPageCount > 1) {
    ui::SliderInt("PDF page", &tracing.tracingPage, 1, tracing.tracingPageCount, "%d");
    if (ui::Button("Load page")) commands.loadPage(tracing.tracingSource, tracing.tracingPage);
  }
  // The workspace snapshot leaves the tracing layer out, so its changes mark the project here.
  bool changed = ui::Checkbox("Show background", &tracing.tracingLayer.visible);
  changed |= ui::Checkbox("Lock background", &tracing.tracingLayer.locked);
  changed |=
      ui::SliderFloat("Background opacity", &tracing.tracingLayer.opacity, 0.05f, 1.0f, "%.2f");

  if (actionButton("Set scale from two points")) {
    tracing.tracingCalibration = 1;
    mainWindow.viewMode = ViewMode::plan;
    plan.tool = 0;
  }
  if (tracing.tracingCalibration == 1) {
    wrappedText(translate("Click the first end of a known distance on the plan."));
  } else if (tracing.tracingCalibration == 2) {
    wrappedText(translate("Click the other end of the known distance."));
  } else if (tracing.tracingCalibration == 3) {
    ui::InputFloat(document.project.imperial ? "Known distance / ft" : "Known distance / m",
                   &tracing.tracingKnownDistance, 0.0f, 0.0f, "%.3f");
    // The command takes metres: an entry of 10 in an imperial project is passed on as about 3.05.
    const float knownMetres = document.project.imperial
                                  ? tracing.tracingKnownDistance * kMetresPerFoot
                                  : tracing.tracingKnownDistance;
    // A refusal says why in the status line and changes nothing.
    if (actionButton("Apply scale")) commands.applyScale(knownMetres);
  }
  if (actionButton("Remove background")) {
    tracing.tracingLayer.encoded.clear();
    tracing.tracingTexture = GlTexture{};
    tracing.tracingCalibration = 0;
    changed = true;
  }
  workspaceChanged(document, changed);
}

}  // namespace pelk
