#include "app/app.hpp"

namespace pelk {

bool helpWindowOpen = false;

std::vector<WindowFlag> App::windowFlags() {
  return {
      {"furnitureLibrary", furnitureLibraryOpen},
      {"sceneSelector", sceneSelectorOpen},
      {"help", helpWindowOpen},
      {"activity", activityChooserOpen},
      {"samples", samplesOpen},
      {"explore", exploration.visible},
      {"receiverPaths", receiverPathsOpen},
      {"reception", receptionOpen},
      {"renderTools", viewToolsOpen},
      {"radioPoint", radioPointOpen},
      {"export", exportWindowOpen},
      {"waveGuide", guidedFieldOpen},
      {"waveProbes", viewSettings.probes},
      {"energy", energyDiagnosticsOpen},
      {"convergence", convergence.windowOpen},
      {"scattering", fieldScattering.windowOpen},
      {"local3D", local3DOpen},
      {"volumetric", volumetricOpen},
      {"combinedField", combinedFieldOpen},
      {"tracing", tracingLayer.windowOpen},
      {"workspace", workspaceWindowOpen},
      {"history", historyWindowOpen},
  };
}

void App::clearPreferencesPath() { preferencesPath.clear(); }

}  // namespace pelk
