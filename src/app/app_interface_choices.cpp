/*
 * Puts a newly chosen language or skin into effect in the running program and then saves the
 * preferences. The choice stays in force for the session even when saving fails; the status line
 * then reports it.
 */
#include <algorithm>

#include "app/app.hpp"
#include "app/preference_commands.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"

namespace pelk {

// Nothing here selects the language, so translate must already answer in the new one when this is
// called.
void applyLanguageSwitch(App& app) {
  // Undo must not bring back names in the language just left.
  app.document.project.refreshAutomaticNames(translate);
  if (app.document.editPending) app.document.editBefore.refreshAutomaticNames(translate);
  for (Project& snapshot : app.document.undoStack) snapshot.refreshAutomaticNames(translate);
  for (Project& snapshot : app.document.redoStack) snapshot.refreshAutomaticNames(translate);
  app.document.lastValidProject.refreshAutomaticNames(translate);
  app.mainWindow.sidebarContentWidth = 0.0f;  // the labels have other widths now
  registerImGuiLocalization();
  if (!savePreferences(app))
    app.mainWindow.status = "Language changed, but the preference could not be saved.";
}

void chooseSkin(App& app, int32_t skin) {
  // An index out of range goes to the nearest end, so -1 gives skin 0.
  currentSkin = static_cast<Skin>(std::clamp(skin, 0, kSkinCount - 1));
  if (!savePreferences(app))
    app.mainWindow.status = "Skin changed, but the preference could not be saved.";
}

}  // namespace pelk
