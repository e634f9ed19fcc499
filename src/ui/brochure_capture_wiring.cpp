// The brochure capture bound to the App: its commands and its records.
#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "app/app_coverage.hpp"
#include "app/app_edit.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_exploration.hpp"
#include "app/app_tracing.hpp"
#include "app/app_workspace.hpp"
#include "app/edit_commands.hpp"
#include "app/preference_commands.hpp"
#include "model/project.hpp"
#include "ui/brochure_capture.hpp"

namespace pelk {

// Each command holds a reference to the App, not a copy, so the App must outlive the returned
// object.
BrochureCommands brochureCommands(App& app) {
  return {
      .replaceProject = [&app](Project replacement) {
        // The project arrives by value and is moved on, which spares a second copy. The false is
        // what leaves the workspace out.
        resetProject(app, std::move(replacement), false);
      },
      .closeWindows = [&app] {
        // Clears every flag windowFlags lists, so a window missing from that list stays open
        // during the capture.
        for (WindowFlag& window : windowFlags(app)) window.open = false;
      },
      .changed = [&app] { changed(app); },
      .updateField = [&app] { updateField(app); },
      .startExploration = [&app](ExplorationStudy kind) { startExploration(app, kind); },
      .captureLayout = [&app] { return captureLayout(app); },
      .setElementsLocked = [&app](const std::vector<ElementRef>& elements,
                                  bool lock) { setElementsLocked(app, elements, lock); },
      .tickTracing = [&app] { tickTracing(app); }};
}

// The records are references only and own nothing. Because `commands` is kept by reference too, it
// must be a named object that lives as long as the records: the result of brochureCommands passed
// in directly would be gone after the statement.
BrochureCaptureRecords brochureCaptureRecords(App& app, const BrochureCommands& commands) {
  // The initialisers must keep the order in which the struct declares its members.
  return {.brochure = app.brochure,
          .document = app.document,
          .selection = app.selection,
          .plan = app.plan,
          .mainWindow = app.mainWindow,
          .tracing = app.tracing,
          .viewSettings = app.viewSettings,
          .renderer = app.renderer,
          .reception = app.reception,
          .exploration = app.exploration,
          .explorationView = app.explorationView,
          .inspector = app.inspector,
          .coverage = app.coverage,
          .waveField = app.waveField,
          .selector = app.selector,
          .sceneView = app.sceneView,
          .viewTools = app.viewTools,
          .preferences = app.preferences,
          .commands = commands};
}

}  // namespace pelk
