// The floating windows' commands bound to the App's.
#include "app/app.hpp"
#include "app/exploration_commands.hpp"
#include "app/lesson_commands.hpp"
#include "app/save_and_replace_commands.hpp"
#include "app/view_commands.hpp"
#include "ui/floating_windows.hpp"

namespace pelk {

ReceiverPathsRecords receiverPathsRecords(App& app) {
  return {app.document,
          app.mainWindow,
          app.coverage,
          app.viewSettings,
          app.waveField,
          app.renderer,
          [&app] { updateField(app); }};
}

SampleWindowCommands sampleWindowCommands(App& app) {
  return {.explorationBusy = [&app] { return explorationBusy(app); },
          .openSample = [&app](int32_t index) { openSample(app, index); }};
}

ActivityChooserCommands activityChooserCommands(App& app) {
  return {.chooseActivity = [&app](int32_t activity) { chooseActivity(app, activity); },
          .openProject = [&app] { loadFile(app); }};
}

}  // namespace pelk
