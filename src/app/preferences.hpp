#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>

namespace pelk {

struct App;

// Limits of what the preferences and a workspace layout hold.
inline constexpr std::size_t kMaxRememberedSections = 4096;
inline constexpr std::size_t kMaxRememberedSectionKeyBytes = 80;  // shorter keys only
inline constexpr std::size_t kMaxLayoutTextBytes = 1048576;  // the library's window settings
inline constexpr std::size_t kMaxWorkspaceLayouts = 8;
inline constexpr float kDefaultSidebarWidth = 380.0f;

// The remembered sections and the 22 window flags as the preferences and the layouts keep
// them; reading sets the flags the object holds as booleans and leaves the others.
nlohmann::json rememberedSectionsJson();
nlohmann::json windowFlagsJson(App& app);
void readWindowFlags(App& app, const nlohmann::json& windows);

// The status once a preferences file that could not be read was kept beside, before a new one is
// written.
inline constexpr const char* kPreferencesKeptAside =
    "The preferences file could not be read. It was kept as preferences.json.bak.";

inline constexpr const char* kLayoutTooLarge =
    "This window layout is too large to be saved. Reset the window layout, then save it again.";

}  // namespace pelk
