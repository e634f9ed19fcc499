// The records and commands the sidebar and 3D view panels take, bound to the App.
#include <utility>

#include "app/app.hpp"
#include "app/app_convergence.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_scattering.hpp"
#include "app/app_selection.hpp"
#include "app/app_selection_edit.hpp"
#include "app/app_wave_field.hpp"
#include "app/app_workspace.hpp"
#include "app/preference_commands.hpp"
#include "model/elements.hpp"
#include "model/selection_edit.hpp"
#include "ui/floating_windows.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/view_panels.hpp"

namespace pelk {

// Binds the sidebar and view panels to the App: each function gathers the parts of the App that
// one panel takes and returns them as one record. Records nest, since the inspector's holds those
// of the selection panel and the display settings, and the latter holds the radio map's, so one
// call to inspectorPanelRecords builds four. Work that needs the whole App goes in as callbacks,
// which capture it by reference and run only when called. A record and its callbacks must
// therefore not outlive the App they were made from.
RadioMapPanelRecords radioMapPanelRecords(App& app) {
  return {.radioMap = app.radioMap,
          .document = app.document,
          .viewSettings = app.viewSettings,
          .renderer = app.renderer,
          .mainWindow = app.mainWindow,
          .plan = app.plan,
          .coverage = app.coverage,
          .sceneView = app.sceneView,
          .video = app.video};
}

ViewToolsPanelRecords viewToolsPanelRecords(App& app) {
  return {.viewTools = app.viewTools,
          .document = app.document,
          .viewSettings = app.viewSettings,
          .renderer = app.renderer,
          .coverage = app.coverage,
          .localVolume = app.localVolume,
          .plan = app.plan,
          .liveFieldDisplay = app.liveFieldDisplay,
          .waveField = app.waveField,
          .mainWindow = app.mainWindow,
          .radioMap = app.radioMap,
          .video = app.video};
}

FieldViewSwitchRecords fieldViewSwitchRecords(App& app) {
  return {.viewSettings = app.viewSettings,
          .document = app.document,
          .coverage = app.coverage,
          .plan = app.plan,
          .waveField = app.waveField,
          .localVolume = app.localVolume,
          .liveFieldDisplay = app.liveFieldDisplay,
          .volumetricOpen = app.volumetricOpen,
          .local3DOpen = app.local3DOpen};
}

DisplaySettingsRecords displaySettingsRecords(App& app) {
  DisplaySettingsCommands c;
  // Passes the answer of scatteringStartRefusal straight back and starts nothing; beginScattering
  // below takes the same two flags, so a panel can ask about exactly the run it would start.
  c.scatteringRefusal = [&app](bool allEmitters, bool wholeScene) {
    return scatteringStartRefusal(app, allEmitters, wholeScene);
  };
  c.beginScattering = [&app](bool allEmitters, bool wholeScene) {
    beginScattering(app, allEmitters, wholeScene);
  };
  c.setContinuousField = [&app](bool on) { setContinuousField(app, on); };
  c.beginConvergence = [&app] { beginConvergence(app); };
  c.refineStructures = [&app] { refine2DFieldStructures(app); };
  // The callbacks are complete before the record is built, because `c` is moved into it and is not
  // used again.
  return {.viewSettings = app.viewSettings,
          .document = app.document,
          .mainWindow = app.mainWindow,
          .coverage = app.coverage,
          .inspector = app.inspector,
          .plan = app.plan,
          .waveField = app.waveField,
          .renderer = app.renderer,
          .localVolume = app.localVolume,
          .liveFieldDisplay = app.liveFieldDisplay,
          .volumetricOpen = app.volumetricOpen,
          .local3DOpen = app.local3DOpen,
          .radioMapPanel = radioMapPanelRecords(app),
          .commands = std::move(c)};
}

// The members are named in the order in which the struct declares them, as designated initializers
// require. A member added to the struct belongs at the same place here; a reference left out does
// not compile.
FurnitureEditorRecords furnitureEditorRecords(App& app) {
  return {.document = app.document,
          .selection = app.selection,
          .plan = app.plan,
          .furnitureEditing = app.furnitureEditing,
          .mainWindow = app.mainWindow,
          .coverage = app.coverage};
}

// The record refers to the App's own state, so what the panel changes through it is changed in the
// App at once. Only the commands are held by value.
SelectionPanelRecords selectionPanelRecords(App& app) {
  SelectionCommands c;
  c.addEmitter = [&app] { addEmitter(app); };
  c.removeEmitter = [&app] { removeEmitter(app); };
  c.removeReceiver = [&app] { removeReceiver(app); };
  c.deleteSelection = [&app] { deleteSelection(app); };
  c.focusSelection = [&app] { focusSelection(app); };
  // The panel chooses just the mode; the last argument of editSelection is left at its default
  // value.
  c.editSelection = [&app](SelectionEditMode mode) { editSelection(app, mode, {}); };
  c.resizeWall = [&app](const Wall& wall, float length) { resizeWall(app, wall, length); };
  c.renameElement = [&app](ElementKind kind, const std::string& id, std::string_view text) {
    renameElement(app, kind, id, text);
  };
  return {.document = app.document,
          .selection = app.selection,
          .plan = app.plan,
          .mainWindow = app.mainWindow,
          .coverage = app.coverage,
          .inspector = app.inspector,
          .viewSettings = app.viewSettings,
          .reception = app.reception,
          .exploration = app.exploration,
          .explorationView = app.explorationView,
          .furnitureEditing = app.furnitureEditing,
          .renderer = app.renderer,
          .commands = std::move(c)};
}

InspectorPanelRecords inspectorPanelRecords(App& app) {
  InspectorCommands c;
  // Two steps: the outer callback only asks, and the reset is handed over as a second callback for
  // confirmReplaceProject to run. The blank project is made inside that second callback, so
  // nothing is built or replaced before it runs. Both capture the App itself, so the inner one
  // stays valid after the outer one has returned.
  c.newProject = [&app] {
    confirmReplaceProject(app, [&app] { resetProject(app, blankProject(), false); });
  };
  c.openProject = [&app] { loadFile(app); };
  c.saveProject = [&app](bool saveAs) { saveFile(app, saveAs); };
  c.savePreferences = [&app] { savePreferences(app); };
  // The records of the experiments panel are made anew at each call, so none are stored in the
  // inspector's record.
  c.experimentsPanel = [&app] { experimentsPanel(lessonsPanelRecords(app)); };
  return {.document = app.document,
          .selection = app.selection,
          .plan = app.plan,
          .mainWindow = app.mainWindow,
          .coverage = app.coverage,
          .inspector = app.inspector,
          .viewSettings = app.viewSettings,
          .furnitureEditing = app.furnitureEditing,
          .tracing = app.tracing,
          .reception = app.reception,
          .exploration = app.exploration,
          .recovery = app.recovery,
          .selector = app.selector,
          .video = app.video,
          .localVolume = app.localVolume,
          .waveField = app.waveField,
          .volumetricOpen = app.volumetricOpen,
          .selectionPanel = selectionPanelRecords(app),
          .displaySettings = displaySettingsRecords(app),
          .commands = std::move(c)};
}

}  // namespace pelk
