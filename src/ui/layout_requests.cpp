#include <imgui.h>

#include "app/app.hpp"
#include "interface/interface_context.hpp"
#include "app/preferences.hpp"
#include "interface/remembered_sections.hpp"
#include "ui/widgets/imgui_access.hpp"

namespace pelk {

// The library's settings can only be replaced between frames, so requests made in a window
// wait for this call before the next frame begins.
void App::applyPendingLayout() {
  const bool library = ImGui::GetCurrentContext() != nullptr;
  if (textScaleChanged) {
    // Fonts drawn at their size stay sharp; without the font files the library scales them.
    if (library) ImGui::GetIO().FontGlobalScale = rebuildInterfaceFonts(textScale) ? 1.0f : textScale;
    textScaleChanged = false;
  }
  if (layoutResetRequested) {
    for (const WindowFlag& flag : windowFlags()) flag.open = false;
    sidebarWidth = kDefaultSidebarWidth;
    accordion = true;
    accordionOpenId = 0;
    viewMode = 2;
    rememberedSections.clear();
    appliedSectionKeys.clear();
    if (library) {
      clearWindowSettings();
      cascadeWindows(ImGui::GetIO().DisplaySize);
    }
    layoutResetRequested = false;
    workspaceWindowOpen = true;  // the reset is asked for from that window
    savePreferences();
  }
  if (pendingLayoutSet) {
    const nlohmann::json layout = std::move(pendingLayout);
    pendingLayout = nullptr;
    pendingLayoutSet = false;
    if (!isValidLayout(layout)) return;
    const std::string& ini = layout["ini"].get_ref<const std::string&>();
    if (library) ImGui::LoadIniSettingsFromMemory(ini.c_str(), ini.size());
    sidebarWidth = float(layout["width"].get<double>());
    accordion = layout["accordion"].get<bool>();
    accordionOpenId = 0;
    viewMode = layout["view"].get<std::int32_t>();
    rememberedSections.clear();
    for (const auto& [key, open] : layout["sections"].items()) rememberedSections[key] = open.get<bool>();
    appliedSectionKeys.clear();
    readWindowFlags(*this, layout["windows"]);  // names it lacks keep their flags
    savePreferences();
  }
}

}  // namespace pelk
