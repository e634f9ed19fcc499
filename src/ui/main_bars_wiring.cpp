// The records and commands of the top bar and the simulation controls, bound to the App.
#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_guided_field.hpp"
#include "app/app_tracing.hpp"
#include "app/app_volume_exchange.hpp"
#include "app/preference_commands.hpp"
#include "ui/main_views.hpp"

namespace pelk {

// The three commands capture the App by reference, so the App has to outlive these records and
// whatever keeps a copy of a command.
TopBarRecords topBarRecords(App& app) {
  // Designated initializers have to follow the order in which the struct declares its members; a
  // new record goes in at its declared place, not simply at the end.
  return {.mainWindow = app.mainWindow,
          .shell = app.shell,
          .exploration = app.exploration,
          .explorationView = app.explorationView,
          .sampleLibrary = app.sampleLibrary,
          .help = app.help,
          .commands = {.actionsDisabled = [&app] { return globalActionsDisabled(app); },
                       .languageSwitched = [&app] { applyLanguageSwitch(app); },
                       .chooseSkin = [&app](int32_t skin) { chooseSkin(app, skin); }}};
}

// The commands are filled in one by one in a local first, which keeps the long record list below
// readable. They hold a reference to the App as well, under the same lifetime rule.
SimulationControlsRecords simulationControlsRecords(App& app) {
  SimulationControlsCommands c;
  c.actionsDisabled = [&app] { return globalActionsDisabled(app); };
  c.importPattern = [&app] { importPatternDialog(app); };
  c.openExchangeControls = [&app] { openExchangeControls(app); };
  c.openGuide = [&app] { openGuide(app); };
  // The local is moved out in the last initializer and not read afterwards.
  return {.document = app.document,
          .mainWindow = app.mainWindow,
          .coverage = app.coverage,
          .viewSettings = app.viewSettings,
          .plan = app.plan,
          .renderer = app.renderer,
          .waveField = app.waveField,
          .localVolume = app.localVolume,
          .radioMap = app.radioMap,
          .sceneView = app.sceneView,
          .video = app.video,
          .liveFieldDisplay = app.liveFieldDisplay,
          .guidedField = app.guidedField,
          .localVolumeView = localVolumeViewRecords(app),
          .commands = std::move(c)};
}

}  // namespace pelk
