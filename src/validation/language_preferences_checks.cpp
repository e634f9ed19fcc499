// The first frame of the language run: one preferences file carries the language, the 3D
// interaction mode, the sidebar, the open windows and the window geometry, and each of them
// falls back safely when the file is missing or damaged. Then: identifiers stay the same in
// both languages, and generated and recently added texts are translated.
#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/preference_commands.hpp"
#include "app/preferences_state.hpp"
#include "app/scene_view_state.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/remembered_sections.hpp"
#include "ui/widgets/sections.hpp"
#include "ui/widgets/wrappers.hpp"
#include "validation/language_run.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSceneSelectorSettings =
    "[Window][###Scene selector]\nPos=123,145\nSize=610,470\nCollapsed=0\n\n";

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  expect(bool(out), "Cannot write the temporary preferences file");
}

void saveOrFail(App& app, const char* message) { expect(savePreferences(app), message); }

void setAllWindows(App& app, bool open) {
  for (const WindowFlag& flag : windowFlags(app)) flag.open = open;
}

bool allWindows(App& app, bool open) {
  for (const WindowFlag& flag : windowFlags(app))
    if (flag.open != open) return false;
  return true;
}

// savePreferences takes no path, so the round trips here depend on an earlier load having made
// this file the place to save to. Before the later loads the language is set to the opposite of
// the expected value, so a load that changes nothing is caught.
void languageFallbacks(App& app, const fs::path& file) {
  loadPreferences(app, file);
  expect(interfaceLanguage == 0, "Missing preferences must default to French");
  writeText(file, R"({"language":"en","otherPreference":42})");
  loadPreferences(app, file);
  expect(interfaceLanguage == 1, "Saved English preference not restored");
  interfaceLanguage = 0;
  saveOrFail(app, "French preference save failed");
  interfaceLanguage = 1;
  loadPreferences(app, file);
  expect(interfaceLanguage == 0, "Saved French preference not restored");
  std::ifstream in(file, std::ios::binary);
  const nlohmann::json saved = nlohmann::json::parse(in, nullptr, false);
  expect(saved.is_object() && saved.value("otherPreference", 0) == 42,
         "Language save erased other preferences");
  // Four kinds of damage: text that is not JSON, a language of the wrong type, an unknown
  // language, and a root that is not an object.
  for (const char* text : {"{broken", R"({"language":42})", R"({"language":"unknown"})", "[]"}) {
    writeText(file, text);
    interfaceLanguage = 1;
    loadPreferences(app, file);
    expect(interfaceLanguage == 0, "Invalid preferences did not fall back safely");
  }
}

void interactionModeFallbacks(App& app, const fs::path& file) {
  bool& move = app.sceneView.moveObjectsMode;
  // Both values make the round trip, with the flag inverted before the load so that only the file
  // can bring it back.
  for (const bool mode : {true, false}) {
    move = mode;
    saveOrFail(app, "3D interaction preference save failed");
    move = !mode;
    loadPreferences(app, file);
    expect(move == mode, "3D interaction mode was not restored");
  }
  for (const char* text : {"{}", R"({"sceneInteractionMode":"unknown"})",
                           R"({"sceneInteractionMode":true})", R"({"sceneInteractionMode":null})"}) {
    writeText(file, text);
    move = true;
    loadPreferences(app, file);
    expect(!move, "Missing or invalid 3D interaction mode must default to Camera");
  }
}

// Saves a layout with all windows open, then one with all closed, because either trip alone would
// also pass with a loader that sets every window the same way. The open flags found at the start
// are put back by position, which needs windowFlags to list the windows in the same order each
// time.
void layoutPreferences(App& app, const fs::path& file) {
  std::vector<bool> before;
  for (const WindowFlag& flag : windowFlags(app)) before.push_back(flag.open);
  setAllWindows(app, true);
  app.mainWindow.sidebarWidth = 612.0f;
  accordion = true;
  ImGui::LoadIniSettingsFromMemory(kSceneSelectorSettings);
  saveOrFail(app, "Layout preference save failed");

  app.mainWindow.sidebarWidth = 380.0f;
  accordion = false;
  setAllWindows(app, false);
  loadPreferences(app, file);
  expect(app.mainWindow.sidebarWidth == 612.0f && accordion, "Sidebar preferences not restored");
  expect(allWindows(app, true), "Open floating window not restored");

  setAllWindows(app, false);
  saveOrFail(app, "Closed window preferences not saved");
  setAllWindows(app, true);
  loadPreferences(app, file);
  expect(allWindows(app, false), "Closed floating window reopened");
  std::size_t i = 0;
  for (const WindowFlag& flag : windowFlags(app)) flag.open = before[i++];

  // ImGui's own settings are emptied first, so the geometry found below can only come from
  // layoutText.
  ImGui::ClearIniSettings();
  ImGui::LoadIniSettingsFromMemory(app.preferences.layoutText.c_str());
  const ImGuiWindowSettings* placed = ImGui::FindWindowSettings(ImHashStr("###Scene selector"));
  expect(placed && placed->Pos.x == 123 && placed->Pos.y == 145 && placed->Size.x == 610 &&
             placed->Size.y == 470,
         "Window geometry not restored");
  // The hash starts over at ###, so an ID depends only on what follows it, and a translated
  // caption in front cannot detach the saved geometry.
  interfaceLanguage = 1;
  expect(ImHashStr(translateLabel("Scene selector")) == placed->ID,
         "Window layout depends on language");
}

bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// Expects French on entry and leaves French behind; only the caption loop switches to English for
// a moment.
void identifiersAndTranslations() {
  expect(ImHashStr(translateLabel("Save")) == ImHashStr("Save###Save"), "Translated widget ID changed");
  expect(ImHashStr(translateLabel("Name##source")) == ImHashStr("Name##source###Name##source"),
         "Translated scoped ID changed");
  expect(startsWith(translate("Grid 96: 2.0 / 8.0 ns"), "Grille ") &&
             startsWith(std::string_view(translate("Grid 96: 2.0 / 8.0 ns")).substr(7), "96"),
         "Dynamic status translation failed");
  // Only the absence of the English fragment is tested, so the French wording may change freely.
  expect(std::string_view(translate("The grid is too coarse around the emitter. Set Grid resolution "
                                    "to at least 144, or reduce Region size to 1.132 m or less."))
                 .find("Set Grid") == std::string_view::npos,
         "Sampling guidance did not translate");
  for (const char* caption :
       {"Undo history", "Workspace & accessibility", "Trace a floor plan", "Duplicate selection",
        "Delete room and contents", "Rename room", "No matching furniture", "Bathtub", "Ceramic",
        "Click to place furniture", "Local field settings", "Hinge on right",
        "Reverse swing (in/out)"}) {
    expect(std::string_view(translate(caption)) != caption,
           "French caption missing from a recently added panel");
    // The French ID is taken before the switch and then compared with the English one; a
    // difference would make ImGui treat the two as separate widgets and lose their state.
    const ImGuiID french = ImHashStr(translateLabel(caption));
    interfaceLanguage = 1;
    expect(std::string_view(translate(caption)) == caption,
           "English caption changed during French translation");
    expect(ImHashStr(translateLabel(caption)) == french, "New panel ID changed across languages");
    interfaceLanguage = 0;
  }
  expect(startsWith(translateLabel("Position / ft"), "Position / pi"),
         "Generated imperial label remained in English");
  expect(std::string_view(translate("Concrete / 0.18 m")) == "Béton / 0.18 m",
         "Dynamic material study remained in English");
  expect(std::string_view(translate("Dielectric contrast x1.1 / conductivity x0.9"))
                 .find("conductivity") == std::string_view::npos,
         "Layered material study remained in English");
  const std::vector<FileDialogFilter>& filters =
      translateFilterList({{"Floor plan / Plan", "*.png"}});
  expect(!filters.empty() && filters.front().label == "Plan du bâtiment",
         "Native file picker remained in English");
  expect(std::string_view(translateWide("Pelk error")) == "Erreur PELK",
         "Native error title remained in English");
  // A text without a translation must come back whole; 5000 characters would show a cut made by a
  // small fixed-size buffer.
  const std::string longText(5000, 'x');
  expect(translate(longText.c_str()) == longText, "Long unknown text was altered");
}

}  // namespace

// languageFallbacks must come first, as it needs the file to be missing. The sidebar values are
// kept here because layoutPreferences overwrites them.
void checkLanguagePreferences(App& app, const fs::path& preferences) {
  const float sidebarWidth = app.mainWindow.sidebarWidth;
  const bool accordionBefore = accordion;
  languageFallbacks(app, preferences);
  interactionModeFallbacks(app, preferences);
  layoutPreferences(app, preferences);
  interfaceLanguage = 0;
  // The test geometry of the scene selector is dropped from ImGui and from layoutText, so that it
  // does not place the real window later in the run.
  ImGui::ClearIniSettings();
  app.preferences.layoutText.clear();
  app.mainWindow.sidebarWidth = sidebarWidth;
  accordion = accordionBefore;
  expect(interfaceLanguage == 0, "French must be the startup language");
  identifiersAndTranslations();
}

// Called first with false, which sets the three sections by request, and after a save and load
// with true, when only remembered states can explain the result.
void preferencesTestWindow(bool remembered) {
  struct Section {
    const char* label;
    bool open;
    const char* lost;
  };
  // The expected states oppose the defaults: Search settings is drawn with DefaultOpen and must be
  // closed, the other two start closed and must be open. A lost state therefore shows.
  static constexpr Section kSections[] = {
      {"Search settings", false, "Closed section preference lost"},
      {"Advanced settings", true, "Open section preference lost"},
      {"Choose rooms and receivers", true, "Tree section preference lost"},
  };
  // The main context is current again, and no request stands, however the frame ends.
  struct OwnContext {
    // Declared first, so the current context is read before the new one is created. The new
    // context shares the font atlas but starts without any section states, so none can leak in
    // from the main interface.
    ImGuiContext* main = ImGui::GetCurrentContext();
    ImGuiContext* own = ImGui::CreateContext(ImGui::GetIO().Fonts);
    OwnContext() { ImGui::SetCurrentContext(own); }
    ~OwnContext() {
      // The keys are translated labels, so the language must not change between setting and
      // erasing them. The main context is made current last, since destroying the current context
      // leaves none.
      for (const Section& s : kSections) sectionStateRequests.erase(translateLabel(s.label));
      ImGui::DestroyContext(own);
      ImGui::SetCurrentContext(main);
    }
  };
  bool states[3] = {};
  {
    const OwnContext context;
    ImGuiIO& io = ImGui::GetIO();
    // NewFrame needs a display size and a positive time step, which no platform backend supplies
    // here. The null IniFilename keeps this context from reading or writing a settings file.
    io.DisplaySize = ImVec2(1200.0f, 800.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    if (!remembered)
      for (const Section& s : kSections) sectionStateRequests[translateLabel(s.label)] = s.open;
    ImGui::NewFrame();
    {
      // The inner scope ends the window before EndFrame, which is called without Render because
      // only the returned states matter.
      ui::Window window("Preferences test");
      states[0] = ui::CollapsingHeader("Search settings", ImGuiTreeNodeFlags_DefaultOpen);
      states[1] = ui::CollapsingHeader("Advanced settings");
      states[2] = ui::TreeNode("Choose rooms and receivers");
      if (states[2]) ImGui::TreePop();
    }
    ImGui::EndFrame();
  }
  for (int i = 0; i < 3; ++i) expect(states[i] == kSections[i].open, kSections[i].lost);
}

}  // namespace pelk
