#pragma once
#include <cstddef>
#include <filesystem>

namespace pelk {

// Limits of what the preferences and a workspace layout hold.
inline constexpr std::size_t kMaxRememberedSections = 4096;
inline constexpr std::size_t kMaxLayoutTextBytes = 1048576;  // the library's window settings
inline constexpr std::size_t kMaxWorkspaceLayouts = 8;
inline constexpr float kDefaultSidebarWidth = 380.0f;

inline constexpr const char* kLayoutTooLarge =
    "This window layout is too large to be saved. Reset the window layout, then save it again.";

}  // namespace pelk
