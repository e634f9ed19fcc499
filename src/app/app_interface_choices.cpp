#include <algorithm>

#include "app/app.hpp"
#include "interface/skin.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"

namespace pelk {

void App::applyLanguageSwitch() {
  // Undo must not bring back names in the language just left.
  project.refreshAutomaticNames(translate);
  if (editPending) editBefore.refreshAutomaticNames(translate);
  for (Project& snapshot : undoStack) snapshot.refreshAutomaticNames(translate);
  for (Project& snapshot : redoStack) snapshot.refreshAutomaticNames(translate);
  lastValidProject.refreshAutomaticNames(translate);
  sidebarContentWidth = 0.0f;  // the labels have other widths now
  registerImGuiLocalization();
  if (!savePreferences())
    status = "Language changed, but the preference could not be saved.";
}

void App::chooseSkin(int32_t skin) {
  currentSkin = static_cast<Skin>(std::clamp(skin, 0, kSkinCount - 1));
  if (!savePreferences()) status = "Skin changed, but the preference could not be saved.";
}

}  // namespace pelk
