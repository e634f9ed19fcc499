/*
 * Carries the open state of collapsible sections between the widgets and the remembered map:
 * sectionKey may set the state before the widget runs, and rememberSection stores what the widget
 * returned.
 */
#include "ui/widgets/sections.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include "interface/remembered_sections.hpp"
#include "ui/widgets/imgui_access.hpp"

namespace pelk {

std::map<std::string, bool> sectionStateRequests;

std::string sectionKey(const char* translatedLabel) {
  if (sectionsForcedOpen) ImGui::SetNextItemOpen(true, ImGuiCond_Always);
  // GetID depends on the ID stack, so this must run at the level where the widget is drawn.
  std::string key = fmt::format("{}:{}", currentWindowId(), ImGui::GetID(translatedLabel));
  // A key first met while sections are forced open is not inserted, so its remembered state is
  // still applied once the forcing ends.
  if (!sectionsForcedOpen && appliedSectionKeys.insert(key).second) {
    if (const auto found = rememberedSections.find(key); found != rememberedSections.end())
      ImGui::SetNextItemOpen(found->second, ImGuiCond_Always);
  }
  // Last, so that the request wins over the remembered state.
  if (const auto request = sectionStateRequests.find(translatedLabel);
      request != sectionStateRequests.end())
    ImGui::SetNextItemOpen(request->second, ImGuiCond_Always);
  return key;
}

bool rememberSection(const std::string& key, bool open) {
  if (sectionsForcedOpen) return open;
  const auto found = rememberedSections.find(key);
  if (found == rememberedSections.end() || found->second != open) {
    rememberedSections[key] = open;
    rememberedSectionsChanged = true;
  }
  return open;
}

}  // namespace pelk
