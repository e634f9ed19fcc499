#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelk {

struct JsonInputRules;

constexpr int kMaxWorkspaceDepth = 64;
constexpr std::size_t kMaxWorkspaceTextBytes = 16777216;
constexpr int32_t kWorkspaceVersion = 1;

// Bounds what a workspace can make the program hold before any of it is read: nesting, finite
// numbers, text lengths. Throws std::runtime_error with the rule's sentence.
void validateWorkspaceJson(const nlohmann::json& value, int depth = 0);

// The workspace members kept as read: the application keeps their text and writes it back as it
// was. How one of them is read (as a text of its own, one level below the workspace): the
// members the application reads of it, with their small values (arrays and objects within them
// stand as null), and the workspace's limits on everything in it.
inline constexpr std::string_view kKeptWorkspaceMembers[] = {"guide", "local"};
const JsonInputRules& keptWorkspaceRules(std::string_view member);

// A display height between 0.1 m and the ceiling `top` (itself kept within 0.1..10 m, 10 when it
// is not finite); a non-finite height becomes 1.2 m.
float clampSliceHeight(float height, float top);

}  // namespace pelk
