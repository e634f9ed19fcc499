// The records and commands the 3D view and the local volume's view take, bound to the App.
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_exchange_slice.hpp"
#include "app/app_live_field.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_selection.hpp"
#include "app/app_selection_edit.hpp"
#include "app/preference_commands.hpp"
#include "ui/main_views.hpp"
#include "ui/view_panels.hpp"

namespace pelk {

// Builds the records through which the views reach the App: its state objects, and lambdas that
// forward to free functions on the same App. The lambdas capture the App by reference, so it must
// outlive the records. `sceneViewRecords` nests the result of `localVolumeViewRecords`.
LocalVolumeViewRecords localVolumeViewRecords(App& app) {
  LocalVolumeViewCommands c;
  c.tick = [&app] { tickLocalVolume(app); };
  c.build = [&app] { buildLiveField(app); };
  c.invalidate = [&app](const std::string& message) { invalidateLiveField(app, message); };
  return {.localVolume = app.localVolume,
          .liveFieldDisplay = app.liveFieldDisplay,
          .renderer = app.renderer,
          .document = app.document,
          .volumeSettings = app.volumeSettings,
          .volumetricOpen = app.volumetricOpen,
          .commands = std::move(c)};
}

SceneViewRecords sceneViewRecords(App& app) {
  SceneViewCommands c;
  // Like the other commands, this one holds a reference to the App and acts on its state at the
  // time of the call.
  c.tickExchangeSlice = [&app] { tickExchangeSlice(app); };
  c.savePreferences = [&app] { return savePreferences(app); };
  c.select = [&app](ElementKind kind, int32_t index, const std::string& id) {
    select(app, kind, index, id);
  };
  c.placeObject = [&app](PlanPoint q) { placeObject(app, q); };
  // The caller supplies both projects. The list of created elements is required by the call but
  // dropped here, and only the return value is passed back.
  c.moveSelection = [&app](const Project& source, Project& result, PlanPoint offset) {
    std::vector<ElementRef> created;
    return applySelectionEdit(app, source, result, offset, SelectionEditMode::move, created);
  };
  // The offset is fixed at zero, since the view passes only the mode. A move with an offset goes
  // through moveSelection.
  c.editSelection = [&app](SelectionEditMode mode) { editSelection(app, mode, {0.0f, 0.0f}); };
  // Designated initializers must follow the order in which the record declares its members, so a
  // new member has to be inserted at its declared place.
  return {.document = app.document,
          .selection = app.selection,
          .selector = app.selector,
          .plan = app.plan,
          .mainWindow = app.mainWindow,
          .sceneView = app.sceneView,
          .viewTools = app.viewTools,
          .viewSettings = app.viewSettings,
          .renderer = app.renderer,
          .coverage = app.coverage,
          .waveField = app.waveField,
          .localVolume = app.localVolume,
          .liveFieldDisplay = app.liveFieldDisplay,
          .volumeSettings = app.volumeSettings,
          .exploration = app.exploration,
          .reception = app.reception,
          .input = app.input,
          .preferences = app.preferences,
          .video = app.video,
          .volumetricOpen = app.volumetricOpen,
          .fieldViewSwitch = fieldViewSwitchRecords(app),
          .viewToolsPanel = viewToolsPanelRecords(app),
          .radioMapPanel = radioMapPanelRecords(app),
          .localVolumeView = localVolumeViewRecords(app),
          .commands = std::move(c)};
}

}  // namespace pelk
