#include <algorithm>

#include "app/app.hpp"
#include "interface/skin.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"

namespace pelk {

void App::applyLanguageSwitch() {
  // Undo must not bring back names in the language just left.
  document.project.refreshAutomaticNames(translate);
  if (document.editPending) document.editBefore.refreshAutomaticNames(translate);
  for (Project& snapshot : document.undoStack) snapshot.refreshAutomaticNames(translate);
  for (Project& snapshot : document.redoStack) snapshot.refreshAutomaticNames(translate);
  document.lastValidProject.refreshAutomaticNames(translate);
  mainWindow.sidebarContentWidth = 0.0f;  // the labels have other widths now
  registerImGuiLocalization();
  if (!savePreferences())
    mainWindow.status = "Language changed, but the preference could not be saved.";
}

void App::chooseSkin(int32_t skin) {
  currentSkin = static_cast<Skin>(std::clamp(skin, 0, kSkinCount - 1));
  if (!savePreferences())
    mainWindow.status = "Skin changed, but the preference could not be saved.";
}

}  // namespace pelk
