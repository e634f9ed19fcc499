// "--ui-test-skins", frames 0 to 241: each of the six skins is set, saved to and read back from
// a preferences file, chosen again through the palette menu with the mouse and captured, in
// French and then in English; an unknown skin name falls back to "color-accents".
#include <fmt/format.h>

#include "app/app.hpp"
#include "app/app_selection.hpp"
#include "app/furniture_editing_state.hpp"
#include "app/preference_commands.hpp"
#include "app/preferences_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/shell_state.hpp"
#include "app/view_mode.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "model/elements.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/topics.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Twelve cycles of 20 frames fill frames 0 to 239: six skins in one language, then the same six
// from frame 120 in the other. Frame 140 opens cycle 7, which is skin 1 in the second language.
constexpr std::int32_t kCycle = 20;
constexpr std::int32_t kLastCycleFrame = 240;
constexpr std::int32_t kFallbackFrame = 241;

void openWindows(App& app, bool open) {
  app.furnitureEditing.furnitureLibraryOpen = open;
  app.selector.sceneSelectorOpen = open;
}

// Writes the skin into a preferences file of the run and reads it back.
void preferenceRoundTrip(App& app, Skin skin) {
  // The skin must already be current on entry, because saving writes the current one. Switching to
  // another name before loading means that the file, not the leftover state, has to bring it back.
  // The path is cleared at the end so that it does not outlive the check.
  app.preferences.preferencesPath = validationPath("skins-preferences.json");
  expect(savePreferences(app), "Skin preference write failed");
  setSkinByName("color-accents");
  loadPreferences(app, app.preferences.preferencesPath);
  expect(currentSkin == skin, "Skin preference did not round trip");
  clearPreferencesPath(app.preferences);
}

// The skin after the cycle's own, so that a menu click has a visible effect to check. It wraps
// round: frame 108 is in cycle 5, and (5 + 1) % 6 gives skin 0.
Skin menuSkin(std::int32_t frame) { return Skin((frame / kCycle + 1) % kSkinCount); }

}  // namespace

void skinsStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  if (frame == 0) {
    app.mainWindow.viewMode = ViewMode::split;
    // A project without furniture keeps its selection, since there is no first element to take an
    // id from.
    if (!app.document.project.furniture.empty())
      select(app, ElementKind::furniture, 0, app.document.project.furniture[0].id);
    openWindows(app, true);
  }
  if (frame < kLastCycleFrame) {
    const Skin skin = Skin((frame / kCycle) % kSkinCount);
    if (frame % kCycle == 0) {
      openWindows(app, true);
      currentSkin = skin;
      interfaceLanguage = frame >= 120 ? 1 : 0;
      preferenceRoundTrip(app, skin);
    }
    switch (frame % kCycle) {
      case 8: pressMouseAt(app, app.mainWindow.topBarAnchors.skinButton); break;
      case 9:
      case 12:
        releaseMouse(app);
        break;
      case 11:
        // The entry's position is read two frames after the button's release, once the opened menu
        // has been drawn.
        pressMouseAt(app, app.mainWindow.topBarAnchors.skinEntries[size_t(menuSkin(frame))]);
        break;
      case 13:
        expect(currentSkin == menuSkin(frame), "Palette menu click failed");
        break;
      case 14:
        // The click left the next skin active; the captures of steps 15 and 19 are to show the
        // cycle's own skin.
        currentSkin = skin;
        break;
      case 17:
        openWindows(app, false);
        break;
      default:
        break;
    }
  }
  if (frame == kFallbackFrame) {
    setSkinByName("future-unknown-skin");
    expect(currentSkin == Skin::colorAccents, "Unknown skin fallback failed");
  }
  endInputStep(app);
}

void skinsAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  const std::int32_t step = frame % kCycle;
  // Step 10 shows the menu open, step 15 the skin with the windows open and step 19 with them
  // closed. Names use the cycle, not the skin, so the second language does not overwrite the
  // first: frame 135 gives skin-6-15.bmp.
  if (frame < kLastCycleFrame && (step == 10 || step == 15 || step == 19))
    captureScreenshot(app.renderer,
                      validationPath(fmt::format("skin-{}-{}.bmp", frame / kCycle, step)));
  if (frame == kFallbackFrame) {
    printSummaryLine(
        "PASS: six skins in French and English, their preference round trip, the palette menu "
        "by mouse and the unknown-skin fallback.");
    app.shell.loopQuitRequested = true;
  }
}

}  // namespace pelk
