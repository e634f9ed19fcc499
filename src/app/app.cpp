/*
 * Creates the application object on the heap and gathers the open flags of its windows, which are
 * spread over many state records, into one list of named entries.
 */
#include "app/app.hpp"
#include "app/new_app.hpp"
#include "app/preference_commands.hpp"

namespace pelk {

// An App cannot be copied or assigned, so it is built in place and shared through the pointer.
std::shared_ptr<App> makeApp() { return std::make_shared<App>(); }

// Names need not match the members behind them: "explore" stands for exploration.visible and
// "waveProbes" for viewSettings.probes. The list is built anew on each call.
std::vector<WindowFlag> windowFlags(App& app) {
  return {
      {"furnitureLibrary", app.furnitureEditing.furnitureLibraryOpen},
      {"sceneSelector", app.selector.sceneSelectorOpen},
      {"help", app.help.helpWindowOpen},
      {"activity", app.mainWindow.activityChooserOpen},
      {"samples", app.sampleLibrary.samplesOpen},
      {"explore", app.exploration.visible},
      {"receiverPaths", app.coverage.receiverPathsOpen},
      {"reception", app.reception.receptionOpen},
      {"renderTools", app.viewTools.viewToolsOpen},
      {"radioPoint", app.radioMap.radioPointOpen},
      {"export", app.video.exportWindowOpen},
      {"waveGuide", app.guidedField.open},
      {"waveProbes", app.viewSettings.probes},
      {"energy", app.waveField.energyDiagnosticsOpen},
      {"convergence", app.waveField.convergence.windowOpen},
      {"scattering", app.waveField.fieldScattering.windowOpen},
      {"local3D", app.local3DOpen},
      {"volumetric", app.volumetricOpen},
      {"combinedField", app.waveField.combinedFieldOpen},
      {"tracing", app.tracing.tracingLayer.windowOpen},
      {"workspace", app.mainWindow.workspaceWindowOpen},
      {"history", app.mainWindow.historyWindowOpen},
  };
}

}  // namespace pelk
