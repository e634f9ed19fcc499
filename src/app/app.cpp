#include "app/app.hpp"

namespace pelk {

std::vector<WindowFlag> App::windowFlags() {
  return {
      {"furnitureLibrary", furnitureEditing.furnitureLibraryOpen},
      {"sceneSelector", selector.sceneSelectorOpen},
      {"help", help.helpWindowOpen},
      {"activity", mainWindow.activityChooserOpen},
      {"samples", sampleLibrary.samplesOpen},
      {"explore", exploration.visible},
      {"receiverPaths", coverage.receiverPathsOpen},
      {"reception", reception.receptionOpen},
      {"renderTools", viewTools.viewToolsOpen},
      {"radioPoint", radioMap.radioPointOpen},
      {"export", video.exportWindowOpen},
      {"waveGuide", guidedField.open},
      {"waveProbes", viewSettings.probes},
      {"energy", waveField.energyDiagnosticsOpen},
      {"convergence", waveField.convergence.windowOpen},
      {"scattering", waveField.fieldScattering.windowOpen},
      {"local3D", local3DOpen},
      {"volumetric", volumetricOpen},
      {"combinedField", waveField.combinedFieldOpen},
      {"tracing", tracing.tracingLayer.windowOpen},
      {"workspace", mainWindow.workspaceWindowOpen},
      {"history", mainWindow.historyWindowOpen},
  };
}

}  // namespace pelk
