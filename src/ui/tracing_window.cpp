#include <imgui.h>

#include <chrono>

#include "app/app.hpp"
#include "files/tracing_layer.hpp"
#include "i18n/translation.hpp"
#include "model/physical_constants.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {


bool importRunning(std::future<TracingImage>& task) {
  return task.valid() && task.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

}  // namespace

void App::tracingWindow() {
  if (!tracingLayer.windowOpen) return;
  ImGui::SetNextWindowSize(ImVec2(440.0f, 420.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Trace a floor plan", &tracingLayer.windowOpen);
  if (!window) return;
  if (actionButton("Import image or PDF")) floorPlanDialog();
  if (importRunning(tracingImport)) wrappedText(translate("Loading floor plan..."));
  if (tracingLayer.encoded.empty()) return;

  wrappedText(tracingLayer.name);
  if (tracingPageCount > 1) {
    ui::SliderInt("PDF page", &tracingPage, 1, tracingPageCount, "%d");
    if (ui::Button("Load page")) importTracing(tracingSource, tracingPage);
  }
  // The workspace snapshot leaves the tracing layer out, so its changes mark the project here.
  bool changed = ui::Checkbox("Show background", &tracingLayer.visible);
  changed |= ui::Checkbox("Lock background", &tracingLayer.locked);
  changed |= ui::SliderFloat("Background opacity", &tracingLayer.opacity, 0.05f, 1.0f, "%.2f");

  if (actionButton("Set scale from two points")) {
    tracingCalibration = 1;
    viewMode = 0;
    tool = 0;
  }
  if (tracingCalibration == 1) {
    wrappedText(translate("Click the first end of a known distance on the plan."));
  } else if (tracingCalibration == 2) {
    wrappedText(translate("Click the other end of the known distance."));
  } else if (tracingCalibration == 3) {
    ui::InputFloat(project.imperial ? "Known distance / ft" : "Known distance / m",
                   &tracingKnownDistance, 0.0f, 0.0f, "%.3f");
    const float knownMetres =
        project.imperial ? tracingKnownDistance * kMetresPerFoot : tracingKnownDistance;
    // A refusal says why in the status line and changes nothing.
    if (actionButton("Apply scale")) applyTracingScale(knownMetres);
  }
  if (actionButton("Remove background")) {
    tracingLayer.encoded.clear();
    tracingTexture = GlTexture{};
    tracingCalibration = 0;
    changed = true;
  }
  if (changed) modified = true;
}

}  // namespace pelk
