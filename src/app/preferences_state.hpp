#pragma once
#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>

#include "platform/held_json.hpp"

namespace pelk {

// Preferences and named workspace layouts (src/app/preferences.cpp, workspace_layouts.cpp); the
// sidebar width saved with them is `mainWindow.sidebarWidth`.
struct PreferencesState {
  std::filesystem::path preferencesPath;  // empty: preferences are neither read nor written
  bool preferencesKeptAside = false;      // an unreadable preferences file was kept as ".bak"
  std::string layoutText;                 // the interface library's window settings
  float smoothZoomSensitivity = 1.0f;
  float textScale = 1.0f;
  bool textScaleChanged = false;  // the text scale is applied before the next frame
  HeldJson workspaceLayouts = emptyJsonObject();  // name to layout, at most 8
  HeldJson pendingLayout;  // chosen with "Restore", applied before the next frame
  bool pendingLayoutSet = false;
  bool layoutResetRequested = false;
};

// Saving preferences then writes nothing and reports success.
void clearPreferencesPath(PreferencesState& preferences);
// The values of a preferences document that live in this record and the coverage palette; what
// is missing or out of range gives the default (src/app/preferences.cpp).
void readPreferenceValues(PreferencesState& preferences, const nlohmann::json& value);
// A saved layout that a restore can apply as it is (src/app/workspace_layouts.cpp).
bool isValidLayout(const nlohmann::json& value);

}  // namespace pelk
