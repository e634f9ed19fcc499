// Frame 376 and frames 864 to 903 of the close-camera run: the smooth-zoom sensitivity survives
// disk round trips and opening a project, bad or old preference files give the default or the
// clamped value without losing unrelated settings, and the settings slider saves at once, in
// English and in French.
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "app/app_workspace.hpp"
#include "app/preference_commands.hpp"
#include "app/preferences_state.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::int32_t kFileFrame = 376;
constexpr std::int32_t kSliderFrame = 864;
// The English pass covers frames 864 to 883 and the French one 884 to 903; sliderStep uses steps 0
// to 15 of the 20.
constexpr std::int32_t kSliderPassFrames = 20;
constexpr std::string_view kResultFile = "zoom-sensitivity.txt";
constexpr std::string_view kFileName = "zoom-preferences.json";
constexpr const char* kWindow = "Workspace & accessibility";

// Missing and malformed files both give nullopt. Parsing runs with exceptions off, so bad text
// comes back as a discarded value instead of a throw.
std::optional<json> readJson(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const json value = json::parse(std::istreambuf_iterator<char>(in), {}, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// fileChecks has already pointed preferencesPath at this file. The three values are the two limits
// and the default, and each is exact in binary, so plain equality holds after the trip through
// text.
void checkFileRoundTrips(App& app, const fs::path& file) {
  float& sensitivity = app.preferences.smoothZoomSensitivity;
  for (const float s : {0.25f, 1.0f, 3.0f}) {
    sensitivity = s;
    expect(savePreferences(app), "Cannot save zoom preferences");
    // A value outside the tested set, so the check passes only if the load really puts the saved
    // one back.
    sensitivity = 2.0f;
    loadPreferences(app, file);
    expect(sensitivity == s, "Zoom sensitivity was not restored from disk");
    resetProject(app, blankProject(), false);
    expect(sensitivity == s, "Opening a project resets zoom sensitivity");
  }
}

void checkBadValues(App& app, const fs::path& file) {
  struct Case {
    json value;
    float expected;
  };
  // Text and null give the default 1, while -1 and 9 are clamped to 0.25 and 3. The number 1e300
  // is finite as a double but beyond the range of float, and it is expected to give the default,
  // not the upper limit.
  const Case cases[] = {{"invalid", 1.0f}, {nullptr, 1.0f}, {-1, 0.25f}, {9, 3.0f}, {1e300, 1.0f}};
  for (const Case& c : cases) {
    writeResultFile(kFileName, json{{"smoothZoomSensitivity", c.value}, {"unrelatedSetting", 42}}.dump());
    loadPreferences(app, file);
    expect(app.preferences.smoothZoomSensitivity == c.expected,
           "Invalid zoom preference was not defaulted or clamped");
  }
}

void checkOlderAndDamagedFiles(App& app, const fs::path& file) {
  float& sensitivity = app.preferences.smoothZoomSensitivity;
  writeResultFile(kFileName, R"({"unrelatedSetting":42})");
  loadPreferences(app, file);
  expect(sensitivity == 1.0f, "Older preferences no longer use default zoom sensitivity");
  // The file just loaded has no zoom entry. Saving must add to it and not replace it, so the
  // unrelated 42 has to survive, still as an integer.
  expect(savePreferences(app), "Cannot update older preferences");
  const std::optional<json> saved = readJson(file);
  expect(saved && saved->contains("unrelatedSetting") &&
             (*saved)["unrelatedSetting"].is_number_integer() &&
             (*saved)["unrelatedSetting"].get<std::int64_t>() == 42,
         "Saving zoom erased unrelated preferences");
  fs::remove(file);
  // Moved away from the default first; otherwise a load that did nothing for a missing file would
  // pass as well.
  sensitivity = 3.0f;
  loadPreferences(app, file);
  expect(sensitivity == 1.0f, "Missing preferences do not reset sensitivity to default");
  writeResultFile(kFileName, "{");
  loadPreferences(app, file);
  expect(sensitivity == 1.0f, "Malformed preferences changed default sensitivity");
  fs::remove(file);  // a failure throws the file system's error, which names "remove"
  fs::remove(fs::path(file.string() + ".bak"));  // the damaged file, which the load kept aside
}

// The three groups run on a scratch file. The remembered path is a copy and goes back at the end,
// so later saves do not land in the scratch file.
void fileChecks(App& app) {
  const fs::path remembered = app.preferences.preferencesPath;
  const fs::path file = validationPath(kFileName);
  app.preferences.preferencesPath = file;
  checkFileRoundTrips(app, file);
  checkBadValues(app, file);
  checkOlderAndDamagedFiles(app, file);
  app.preferences.preferencesPath = remembered;
  writeSummaryFile(kResultFile,
                   "PASS: on-disk round trip at 0.25x/1x/3x, project independence, "
                   "missing/malformed/non-numeric/non-finite preferences, bounds, unrelated "
                   "settings preserved.\n");
}

float sensitivityBefore = 1.0f;

// One step of a pass, with k from 0 to 19. Opening, moving, clicking and checking are frames
// apart, because the window must be laid out at its new place before the slider is clicked.
void sliderStep(App& app, int pass, int k) {
  const bool english = pass == 0;
  const fs::path file = validationPath("zoom-ui-preferences.json");
  switch (k) {
    case 0:
      app.preferences.preferencesPath = file;
      app.mainWindow.workspaceWindowOpen = true;
      // Both passes start from 1, which is what step 9 compares against to see that the click
      // moved the slider.
      app.preferences.smoothZoomSensitivity = 1.0f;
      interfaceLanguage = english ? 1 : 0;
      break;
    case 3:
      // The window is looked up by its translated title, so the language set at step 0 decides
      // which name is found.
      expect(ImGui::FindWindowByName(translateLabel(kWindow)) != nullptr,
             "Workspace settings missing");
      ImGui::SetWindowPos(translateLabel(kWindow), ImVec2(500.0f, 90.0f));
      ImGui::SetWindowSize(translateLabel(kWindow), ImVec2(580.0f, 470.0f));
      break;
    case 6: pressMouseAt(app, app.mainWindow.zoomSensitivityPoint); break;
    case 7:
      releaseMouse(app);
      break;
    case 9: {
      // The screenshot of this frame is taken once it is drawn (zoomSettingsAfterFrame).
      const float sensitivity = app.preferences.smoothZoomSensitivity;
      expect(sensitivity != 1.0f, "Zoom sensitivity slider did not respond");
      const std::optional<json> saved = readJson(file);
      // The type is tested before the value is read. The file's number is read as a double and
      // narrowed to float, so it can be compared exactly with the live setting.
      expect(saved && saved->contains("smoothZoomSensitivity") &&
                 (*saved)["smoothZoomSensitivity"].is_number() &&
                 float((*saved)["smoothZoomSensitivity"].get<double>()) == sensitivity,
             "Slider did not save its preference");
      break;
    }
    case 11:
      sensitivityBefore = app.preferences.smoothZoomSensitivity;
      loadPreferences(app, app.preferences.preferencesPath);
      expect(app.preferences.smoothZoomSensitivity == sensitivityBefore,
             "UI zoom preference did not reload");
      app.mainWindow.workspaceWindowOpen = false;
      break;
    case 15:
      // Leaves no file, path or changed value behind, so the French pass starts just as the
      // English one did.
      fs::remove(file);
      app.preferences.preferencesPath.clear();
      app.preferences.smoothZoomSensitivity = 1.0f;
      appendSummaryLine(kResultFile,
                        fmt::format("PASS: {} settings slider changes sensitivity, saves "
                                    "immediately and reloads.\n",
                                    english ? "English" : "French"));
      break;
    default:
      break;
  }
}

}  // namespace

void driveZoomPreferencesTest(App& app, std::int32_t frame) {
  if (frame == kFileFrame) fileChecks(app);
  // The range ends before 864 + 2 * 20 = 904. Frame 890, for example, is 26 frames in: pass 1,
  // step 6, the mouse press in French.
  if (frame < kSliderFrame || frame >= kSliderFrame + 2 * kSliderPassFrames) return;
  beginInputStep(app);
  sliderStep(app, (frame - kSliderFrame) / kSliderPassFrames,
             (frame - kSliderFrame) % kSliderPassFrames);
  endInputStep(app);
}

void captureZoomSettingsFrame(App& app, std::int32_t frame) {
  // Frames 873 and 893 are step 9 of each pass, two frames after the mouse is released and before
  // step 11 closes the window.
  for (const auto& [capture, name] : {std::pair{kSliderFrame + 9, "zoom-settings-en.bmp"},
                                      std::pair{kSliderFrame + kSliderPassFrames + 9,
                                                "zoom-settings-fr.bmp"}})
    if (frame == capture) captureScreenshot(app.renderer, validationPath(name));
}

}  // namespace pelk
