#include <imgui.h>

#include "app/app.hpp"
#include "app/preference_commands.hpp"
#include "app/preferences.hpp"
#include "interface/interface_context.hpp"
#include "interface/remembered_sections.hpp"
#include "ui/main_views.hpp"
#include "ui/widgets/imgui_access.hpp"

namespace pelk {

// The library's settings can only be replaced between frames, so requests made in a window
// wait for this call before the next frame begins.
void applyPendingLayout(App& app) {
  const bool library = ImGui::GetCurrentContext() != nullptr;
  if (app.preferences.textScaleChanged) {
    // Fonts drawn at their size stay sharp; without the font files the library scales them.
    if (library)
      ImGui::GetIO().FontGlobalScale =
          rebuildInterfaceFonts(app.preferences.textScale) ? 1.0f : app.preferences.textScale;
    app.preferences.textScaleChanged = false;
  }
  if (app.preferences.layoutResetRequested) {
    for (const WindowFlag& flag : windowFlags(app)) flag.open = false;
    app.mainWindow.sidebarWidth = kDefaultSidebarWidth;
    accordion = true;
    accordionOpenId = 0;
    app.mainWindow.viewMode = 2;
    rememberedSections.clear();
    appliedSectionKeys.clear();
    if (library) {
      clearWindowSettings();
      cascadeWindows(ImGui::GetIO().DisplaySize);
    }
    app.preferences.layoutResetRequested = false;
    app.mainWindow.workspaceWindowOpen = true;  // the reset is asked for from that window
    savePreferences(app);
  }
  if (app.preferences.pendingLayoutSet) {
    const nlohmann::json layout = std::move(*app.preferences.pendingLayout);
    *app.preferences.pendingLayout = nullptr;
    app.preferences.pendingLayoutSet = false;
    if (!isValidLayout(layout)) return;
    const std::string& ini = layout["ini"].get_ref<const std::string&>();
    if (library) ImGui::LoadIniSettingsFromMemory(ini.c_str(), ini.size());
    app.mainWindow.sidebarWidth = float(layout["width"].get<double>());
    accordion = layout["accordion"].get<bool>();
    accordionOpenId = 0;
    app.mainWindow.viewMode = layout["view"].get<std::int32_t>();
    rememberedSections.clear();
    for (const auto& [key, open] : layout["sections"].items()) rememberedSections[key] = open.get<bool>();
    appliedSectionKeys.clear();
    readWindowFlags(app, layout["windows"]);  // names it lacks keep their flags
    savePreferences(app);
  }
}

}  // namespace pelk
