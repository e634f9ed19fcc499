#include <imgui.h>

#include "app/main_window_state.hpp"
#include "app/preference_commands.hpp"
#include "app/preferences.hpp"
#include "app/preferences_state.hpp"
#include "interface/interface_context.hpp"
#include "interface/remembered_sections.hpp"
#include "ui/main_views.hpp"
#include "ui/widgets/imgui_access.hpp"

namespace pelk {

LayoutCommands layoutCommands(App& app) {
  return {.closeWindows = [&app] {
            for (const WindowFlag& flag : windowFlags(app)) flag.open = false;
          },
          .readWindows = [&app](const nlohmann::json& windows) { readWindowFlags(app, windows); },
          .savePreferences = [&app] { savePreferences(app); }};
}

// The library's settings can only be replaced between frames, so requests made in a window
// wait for this call before the next frame begins.
void applyPendingLayout(PreferencesState& preferences, MainWindowState& mainWindow,
                        const LayoutCommands& commands) {
  const bool library = ImGui::GetCurrentContext() != nullptr;
  if (preferences.textScaleChanged) {
    // Fonts drawn at their size stay sharp; without the font files the library scales them.
    if (library)
      ImGui::GetIO().FontGlobalScale =
          rebuildInterfaceFonts(preferences.textScale) ? 1.0f : preferences.textScale;
    preferences.textScaleChanged = false;
  }
  if (preferences.layoutResetRequested) {
    commands.closeWindows();
    mainWindow.sidebarWidth = kDefaultSidebarWidth;
    accordion = true;
    accordionOpenId = 0;
    mainWindow.viewMode = ViewMode::split;
    rememberedSections.clear();
    appliedSectionKeys.clear();
    if (library) {
      clearWindowSettings();
      cascadeWindows(ImGui::GetIO().DisplaySize);
    }
    preferences.layoutResetRequested = false;
    mainWindow.workspaceWindowOpen = true;  // the reset is asked for from that window
    commands.savePreferences();
  }
  if (preferences.pendingLayoutSet) {
    const nlohmann::json layout = std::move(*preferences.pendingLayout);
    *preferences.pendingLayout = nullptr;
    preferences.pendingLayoutSet = false;
    if (!isValidLayout(layout)) return;
    const std::string& ini = layout["ini"].get_ref<const std::string&>();
    if (library) ImGui::LoadIniSettingsFromMemory(ini.c_str(), ini.size());
    mainWindow.sidebarWidth = float(layout["width"].get<double>());
    accordion = layout["accordion"].get<bool>();
    accordionOpenId = 0;
    mainWindow.viewMode = ViewMode(layout["view"].get<std::int32_t>());  // 0..2, checked
    rememberedSections.clear();
    for (const auto& [key, open] : layout["sections"].items()) rememberedSections[key] = open.get<bool>();
    appliedSectionKeys.clear();
    commands.readWindows(layout["windows"]);
    commands.savePreferences();
  }
}

}  // namespace pelk
