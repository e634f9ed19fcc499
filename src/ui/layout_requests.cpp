#include <imgui.h>

#include "app/main_window_state.hpp"
#include "app/preference_commands.hpp"
#include "app/preferences.hpp"
#include "app/preferences_state.hpp"
#include "interface/interface_context.hpp"
#include "interface/remembered_sections.hpp"
#include "ui/main_views.hpp"
#include "ui/panel_records.hpp"
#include "ui/widgets/imgui_access.hpp"

namespace pelk {

// The library's settings can only be replaced between frames, so requests made in a window
// wait for this call before the next frame begins.
void applyPendingLayout(const PanelRecords& panel) {
  const bool library = ImGui::GetCurrentContext() != nullptr;
  if (panel.preferences.textScaleChanged) {
    // Fonts drawn at their size stay sharp; without the font files the library scales them.
    if (library)
      ImGui::GetIO().FontGlobalScale =
          rebuildInterfaceFonts(panel.preferences.textScale) ? 1.0f : panel.preferences.textScale;
    panel.preferences.textScaleChanged = false;
  }
  if (panel.preferences.layoutResetRequested) {
    for (const WindowFlag& flag : windowFlags(panel.app)) flag.open = false;
    panel.mainWindow.sidebarWidth = kDefaultSidebarWidth;
    accordion = true;
    accordionOpenId = 0;
    panel.mainWindow.viewMode = ViewMode::split;
    rememberedSections.clear();
    appliedSectionKeys.clear();
    if (library) {
      clearWindowSettings();
      cascadeWindows(ImGui::GetIO().DisplaySize);
    }
    panel.preferences.layoutResetRequested = false;
    panel.mainWindow.workspaceWindowOpen = true;  // the reset is asked for from that window
    savePreferences(panel.app);
  }
  if (panel.preferences.pendingLayoutSet) {
    const nlohmann::json layout = std::move(*panel.preferences.pendingLayout);
    *panel.preferences.pendingLayout = nullptr;
    panel.preferences.pendingLayoutSet = false;
    if (!isValidLayout(layout)) return;
    const std::string& ini = layout["ini"].get_ref<const std::string&>();
    if (library) ImGui::LoadIniSettingsFromMemory(ini.c_str(), ini.size());
    panel.mainWindow.sidebarWidth = float(layout["width"].get<double>());
    accordion = layout["accordion"].get<bool>();
    accordionOpenId = 0;
    panel.mainWindow.viewMode = ViewMode(layout["view"].get<std::int32_t>());  // 0..2, checked
    rememberedSections.clear();
    for (const auto& [key, open] : layout["sections"].items()) rememberedSections[key] = open.get<bool>();
    appliedSectionKeys.clear();
    readWindowFlags(panel.app, layout["windows"]);  // names it lacks keep their flags
    savePreferences(panel.app);
  }
}

}  // namespace pelk
