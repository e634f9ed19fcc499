/*
 * Reads the preferences JSON into the App and some shared interface variables, and writes them
 * back. Loading sets a group of defaults first and then overwrites them with members of the right
 * type, so a missing or damaged file still leaves usable settings. Saving reads the file again,
 * replaces the known members and keeps the rest. A file that is there but gives no object is kept
 * aside, at load or else by the next save; `preferencesKeptAside` carries that between the two.
 * Language and skin changes save at once and report a failure in the status line.
 */
#include "app/preferences.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "app/app.hpp"
#include "app/preference_commands.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/remembered_sections.hpp"
#include "interface/skin.hpp"
#include "platform/folders.hpp"
#include "platform/json_input.hpp"
#include "platform/safe_file.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Bounds the reads and the copy kept aside alike: 64 * 2^20 = 67108864 bytes.
constexpr std::size_t kMaxPreferencesFileBytes = 64u << 20;
constexpr std::size_t kMaxLayoutNameBytes = 96;            // shorter names only

json parsePreferences(const std::string& bytes) {
  JsonInputRules rules;
  rules.maxDepth = 64;
  rules.depthMessage = "Preferences nesting is too deep.";
  // The allowance for the parsed value grows with the file: a 1 MiB file may take 64 + 4 = 68 MiB.
  // The 64-bit cast keeps the product from wrapping where size_t is narrower.
  rules.maxValueBytes = (64u << 20) + 4 * std::uint64_t(bytes.size());
  rules.memoryMessage = "Preferences are too large.";
  return parseJsonInput(bytes, rules);
}

// The file's value; throws when it cannot be read or parsed.
json readPreferencesFile(const fs::path& path) {
  const FileBytes file = readRegularFile(path, kMaxPreferencesFileBytes);
  if (file.failure != ReadFailure::none) throw std::runtime_error("Preferences cannot be read.");
  return parsePreferences(file.bytes);
}

// What a save starts from: the file's object, whose members the program does not know stay in
// the file. A file there that gives none (one bad token is enough) must not be lost to the save.
struct PreviousPreferences {
  json value = json::object();
  bool unreadable = false;
};

// Does not report failures by throwing on a bad parse: the caller learns of them from `unreadable`
// and gets an empty object it can fill.
PreviousPreferences previousPreferences(const fs::path& path) {
  const FileBytes file = readRegularFile(path, kMaxPreferencesFileBytes);
  // Counts as no previous file: the save starts from an empty object and nothing is kept aside.
  // Other read failures fall through to the unreadable result.
  if (file.failure == ReadFailure::cannotOpen) return {};
  try {
    if (file.failure == ReadFailure::none) {
      json value = parsePreferences(file.bytes);
      // An array or a bare number parses well but has no named members, and assigning
      // file["language"] on it would throw, so it counts as unreadable too.
      if (value.is_object()) return {std::move(value), false};
    }
  } catch (const std::exception&) {
    // Kept aside by the caller.
  }
  return {json::object(), true};
}

// The suffix is appended and the extension stays: preferences.json becomes preferences.json.bak,
// the name the status text gives.
fs::path asideName(const fs::path& path) { return path.string() + ".bak"; }

// The pointer leads into `value`, so it holds only while that document lives and is not changed.
// Null stands for both a missing key and a value that is no object, which lets callers chain their
// type test.
const json* member(const json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// A number of the file within [low, high]; a missing, non-numeric or non-finite value leaves
// the setting as it is.
void readClamped(const json& value, const char* key, float& setting, double low, double high) {
  const json* number = member(value, key);
  if (!number || !number->is_number()) return;
  // Read as double first: a value no float can hold is as unusable as a non-finite one.
  const double read = number->get<double>();
  // 1e300 is a finite double but beyond float, so it is ignored; 1e30 fits and is clamped to
  // `high`.
  if (!std::isfinite(read) || std::abs(read) > double(std::numeric_limits<float>::max())) return;
  setting = float(std::clamp(read, low, high));
}

}  // namespace

// `open` is a reference into the App, so assigning through the const WindowFlag changes the window
// state itself.
void readWindowFlags(App& app, const json& windows) {
  for (const WindowFlag& flag : windowFlags(app)) {
    const auto found = windows.find(flag.name);
    if (found != windows.end() && found->is_boolean()) flag.open = found->get<bool>();
  }
}

json windowFlagsJson(App& app) {
  json windows = json::object();
  for (const WindowFlag& flag : windowFlags(app)) windows[std::string(flag.name)] = flag.open;
  return windows;
}

json rememberedSectionsJson() {
  json sections = json::object();
  for (const auto& [key, open] : rememberedSections) sections[key] = open;
  return sections;
}

// Throws when over a limit, so callers must be ready to catch. Without an ImGui context the window
// text is empty and the other members are still captured.
json captureLayout(App& app) {
  const std::string ini = ImGui::GetCurrentContext() ? ImGui::SaveIniSettingsToMemory() : "";
  // Stored, such a layout could never be restored, and the preferences would drop it.
  if (rememberedSections.size() > kMaxRememberedSections || ini.size() > kMaxLayoutTextBytes)
    throw std::runtime_error(kLayoutTooLarge);
  return {{"ini", ini},
          {"width", double(app.mainWindow.sidebarWidth)},
          {"accordion", accordion},
          {"view", std::int32_t(app.mainWindow.viewMode)},
          {"sections", rememberedSectionsJson()},
          {"windows", windowFlagsJson(app)}};
}

// The sidebar width, the accordion flag and the window flags get no default here: they keep their
// present value unless the file holds a usable one.
void loadPreferences(App& app, const fs::path& path) {
  app.preferences.preferencesPath = path;
  currentSkin = Skin::colorAccents;
  app.sceneView.moveObjectsMode = false;
  app.preferences.smoothZoomSensitivity = 1.0f;
  app.preferences.layoutText.clear();
  rememberedSections.clear();
  appliedSectionKeys.clear();
  rememberedSectionsChanged = false;
  interfaceLanguage = 0;
  app.preferences.preferencesKeptAside = false;
  // A file that is there but gives no settings is kept before anything writes a new one.
  if (previousPreferences(path).unreadable) {
    // A failed copy must not stop the start. The flag then stays false, which makes
    // savePreferences ask for a backup when it replaces the file.
    try {
      copyFileSafely(path, asideName(path), kMaxPreferencesFileBytes);
      app.preferences.preferencesKeptAside = true;
      app.mainWindow.status = kPreferencesKeptAside;
    } catch (const std::exception&) {
      // The next save tries again before it writes.
    }
  }
  // The members are tested for type one by one, so a wrong type costs that setting and not those
  // after it.
  try {
    const json value = readPreferencesFile(path);
    if (const json* windows = member(value, "openWindows"); windows && windows->is_object())
      readWindowFlags(app, *windows);
    if (const json* sections = member(value, "sections"); sections && sections->is_object()) {
      for (const auto& [key, open] : sections->items()) {
        // Stops at 4096 entries. The JSON object iterates in key order, so the first keys in that
        // order are the ones kept.
        if (rememberedSections.size() >= kMaxRememberedSections) break;
        if (open.is_boolean() && key.size() < kMaxRememberedSectionKeyBytes)
          rememberedSections[key] = open.get<bool>();
      }
    }
    if (const json* mode = member(value, "sceneInteractionMode"); mode && mode->is_string())
      app.sceneView.moveObjectsMode = mode->get<std::string>() == "move";
    readPreferenceValues(app.preferences, value);
    if (const json* skin = member(value, "skin"); skin && skin->is_string())
      setSkinByName(skin->get<std::string>());
    // A language that is present but not "en" selects 0, the value a save writes as "fr".
    if (const json* language = member(value, "language"))
      interfaceLanguage = language->is_string() && language->get<std::string>() == "en" ? 1 : 0;
    readClamped(value, "sidebarWidth", app.mainWindow.sidebarWidth, 250.0, 4000.0);
    if (const json* mode = member(value, "accordion"); mode && mode->is_boolean())
      accordion = mode->get<bool>();
    // An oversized text is dropped whole, since a cut one could end in the middle of a window's
    // entry; `layoutText` then stays empty from the reset above.
    if (const json* text = member(value, "windowLayout");
        text && text->is_string() && text->get_ref<const std::string&>().size() <= kMaxLayoutTextBytes)
      app.preferences.layoutText = text->get<std::string>();
  } catch (const std::exception&) {
    // A missing, unreadable or damaged file gives the defaults; whatever was read stays.
  }
}

void clearPreferencesPath(PreferencesState& preferences) { preferences.preferencesPath.clear(); }

// Sets the defaults before reading, because readClamped leaves a setting untouched when its value
// is unusable; otherwise values of an earlier document would survive.
void readPreferenceValues(PreferencesState& preferences, const json& value) {
  preferences.smoothZoomSensitivity = 1.0f;
  readClamped(value, "smoothZoomSensitivity", preferences.smoothZoomSensitivity, 0.25, 3.0);
  preferences.textScale = 1.0f;
  coveragePalette = 0;
  *preferences.workspaceLayouts = json::object();
  // Raised even when the scale turns out the same, so that it is applied before the next frame in
  // any case.
  preferences.textScaleChanged = true;
  readClamped(value, "textScale", preferences.textScale, 0.85, 1.4);
  if (const json* palette = member(value, "coveragePalette")) {
    // Large unsigned values are tested first: 18446744073709551615 read as a signed number would
    // be -1 and give 0 instead of 2. So 5 gives 2, -3 gives 0, and 1.5 is no integer and leaves 0.
    if (palette->is_number_unsigned()) {
      coveragePalette = std::int32_t(std::min<std::uint64_t>(palette->get<std::uint64_t>(), 2));
    } else if (palette->is_number_integer()) {
      coveragePalette = std::int32_t(std::clamp<std::int64_t>(palette->get<std::int64_t>(), 0, 2));
    }
  }
  if (const json* layouts = member(value, "workspaceLayouts"); layouts && layouts->is_object()) {
    for (const auto& [name, layout] : layouts->items()) {
      // Counts accepted layouts, so an invalid one or one with too long a name takes up none of
      // the 8 places.
      if (preferences.workspaceLayouts->size() >= kMaxWorkspaceLayouts) break;
      if (name.size() < kMaxLayoutNameBytes && isValidLayout(layout))
        (*preferences.workspaceLayouts)[name] = layout;
    }
  }
}

// Reads the file anew at each save, so members it gained since the load survive. The members set
// below are replaced whole: a layout that loading rejected is gone from the file afterwards.
bool savePreferences(App& app) {
  if (app.preferences.preferencesPath.empty()) return true;
  try {
    PreviousPreferences previous = previousPreferences(app.preferences.preferencesPath);
    json& file = previous.value;
    file["language"] = interfaceLanguage == 1 ? "en" : "fr";
    file["skin"] = skinPreferenceName(currentSkin);
    file["sceneInteractionMode"] = app.sceneView.moveObjectsMode ? "move" : "camera";
    file["textScale"] = double(app.preferences.textScale);
    file["coveragePalette"] = coveragePalette;
    file["smoothZoomSensitivity"] = double(app.preferences.smoothZoomSensitivity);
    file["sidebarWidth"] = double(app.mainWindow.sidebarWidth);
    file["accordion"] = accordion;
    file["workspaceLayouts"] = *app.preferences.workspaceLayouts;
    // Without an ImGui context the text from the load is written back instead of being lost.
    if (ImGui::GetCurrentContext()) app.preferences.layoutText = ImGui::SaveIniSettingsToMemory();
    file["windowLayout"] = app.preferences.layoutText;
    file["sections"] = rememberedSectionsJson();
    file["openWindows"] = windowFlagsJson(app);
    // A stray byte in a window title must not make every later save fail.
    const std::string text = file.dump(2, ' ', false, json::error_handler_t::replace);
    if (app.preferences.preferencesPath.has_parent_path())
      createPrivateFolders(app.preferences.preferencesPath.parent_path());
    // False once a copy has been kept, by the load or an earlier save, so the backup is not
    // requested again.
    const bool keepAside = previous.unreadable && !app.preferences.preferencesKeptAside;
    replaceFileSafely(app.preferences.preferencesPath, text,
                      {.keepBackup = keepAside, .newFilePermissions = 0600});
    // Set after the replacement returned: if it throws, the flag stays false and the next save
    // asks for the backup again.
    if (keepAside) {
      app.preferences.preferencesKeptAside = true;
      app.mainWindow.status = kPreferencesKeptAside;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Expects the language to have been switched already. The project, the state before a pending
// edit, both history stacks and the last valid project are all renamed, since any of them can
// become the shown project.
void applyLanguageSwitch(App& app) {
  // Undo must not bring back names in the language just left.
  app.document.project.refreshAutomaticNames(translate);
  if (app.document.editPending) app.document.editBefore.refreshAutomaticNames(translate);
  for (Project& snapshot : app.document.undoStack) snapshot.refreshAutomaticNames(translate);
  for (Project& snapshot : app.document.redoStack) snapshot.refreshAutomaticNames(translate);
  app.document.lastValidProject.refreshAutomaticNames(translate);
  app.mainWindow.sidebarContentWidth = 0.0f;  // the labels have other widths now
  // ImGui keeps its own table of interface strings, which has to be filled again for the new
  // language.
  registerImGuiLocalization();
  if (!savePreferences(app))
    app.mainWindow.status = "Language changed, but the preference could not be saved.";
}

void chooseSkin(App& app, int32_t skin) {
  // Clamped before the cast so that the value names a skin in the list: -1 gives the first,
  // `kSkinCount` the last. The skin stays chosen even when the save fails.
  currentSkin = static_cast<Skin>(std::clamp(skin, 0, kSkinCount - 1));
  if (!savePreferences(app))
    app.mainWindow.status = "Skin changed, but the preference could not be saved.";
}

}  // namespace pelk
