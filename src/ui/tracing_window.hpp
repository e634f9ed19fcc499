#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>

#include "app/document_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/tracing_state.hpp"

namespace pelk {

struct App;

// What the tracing window's buttons ask of the program.
struct TracingWindowCommands {
  std::function<void()> chooseFile;                                   // "Import image or PDF"
  std::function<void(const std::filesystem::path&, int32_t)> loadPage;  // "Load page"
  // "Apply scale" with the known distance in m; a refusal says why in the status line.
  std::function<bool(float)> applyScale;
};

// "Trace a floor plan", drawn every frame while `tracing.tracingLayer.windowOpen` is set.
void tracingWindow(TracingState& tracing, DocumentState& document, PlanViewState& plan,
                   MainWindowState& mainWindow, const TracingWindowCommands& commands);
// The App's commands behind its buttons (src/ui/plan_view_wiring.cpp).
TracingWindowCommands tracingWindowCommands(App& app);

}  // namespace pelk
