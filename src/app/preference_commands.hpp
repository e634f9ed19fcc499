#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace pelk {

struct App;

// One named window-open flag of `windowFlags`; the name is the key of the preferences'
// "openWindows" object and of a layout's "windows" object.
struct WindowFlag {
  std::string_view name;
  bool& open;
};

// Preferences and named workspace layouts (src/app/preferences.cpp).
// Never fails: whatever cannot be read leaves the defaults.
void loadPreferences(App& app, const std::filesystem::path& path);
// True when the file was replaced, or when there is no path (nothing is written).
bool savePreferences(App& app);
nlohmann::json captureLayout(App& app);
// The 22 flags in their fixed order; the references live as long as the App.
std::vector<WindowFlag> windowFlags(App& app);
// After the language flag toggled the language: automatic names follow it everywhere, also in
// the history, and the preference is saved.
void applyLanguageSwitch(App& app);
void chooseSkin(App& app, int32_t skin);

}  // namespace pelk
