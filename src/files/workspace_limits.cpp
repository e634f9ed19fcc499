/*
 * Holds project JSON to limits on nesting, text length and finite numbers, and keeps slice heights
 * in range. The limits are applied in two ways: by walking a value already built, or as rules
 * handed to the JSON reader for the members kept as text.
 */
#include "files/workspace_limits.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

#include "platform/json_input.hpp"

namespace pelk {

// The depth is tested before descending, which also bounds the recursion: from the default 0, a
// value at depth 64 passes and one at 65 is refused.
void validateWorkspaceJson(const nlohmann::json& value, int depth) {
  if (depth > kMaxWorkspaceDepth) throw std::runtime_error("Workspace nesting exceeds limit.");
  if (value.is_number_float() && !std::isfinite(value.get<double>()))
    throw std::runtime_error("Workspace contains nonfinite values.");
  if (value.is_string() && value.get_ref<const std::string&>().size() > kMaxWorkspaceTextBytes)
    throw std::runtime_error("Workspace text exceeds limit.");
  if (value.is_object()) {
    for (const auto& [key, element] : value.items()) {
      // Keys are measured here because the recursive call sees just the element.
      if (key.size() > kMaxWorkspaceTextBytes)
        throw std::runtime_error("Workspace text exceeds limit.");
      validateWorkspaceJson(element, depth + 1);
    }
  } else if (value.is_array()) {
    for (const auto& element : value) validateWorkspaceJson(element, depth + 1);
  }
}

namespace {

constexpr std::string_view kGuideMembers[] = {"hasArea", "saved",      "low",  "high", "emitter",
                                              "quality", "resultView", "base", "depth"};
constexpr std::string_view kLocalMembers[] = {
    "domains", "regions", "sourceId", "sourceState", "mode",    "component", "side",   "height",
    "width",   "center",  "layers",   "depth",       "animate", "active",    "visible"};

JsonInputRules keptRules(std::span<const std::string_view> read) {
  JsonInputRules rules;
  // The member's own root counts as depth 0 but sits at depth 1 in the workspace, so 63 here
  // matches 64 there.
  rules.maxDepth = kMaxWorkspaceDepth - 1;
  rules.depthMessage = "Workspace nesting exceeds limit.";
  rules.maxTextBytes = kMaxWorkspaceTextBytes;
  rules.textMessage = "Workspace text exceeds limit.";
  // What is built is small: a hostile member of many values is refused like a large file.
  rules.maxValueBytes = 64ull << 20;
  rules.memoryMessage = "Project file is too large.";
  rules.keptMembers.assign(read.begin(), read.end());
  rules.maxBuiltDepth = 1;
  return rules;
}

}  // namespace

const JsonInputRules& keptWorkspaceRules(std::string_view member) {
  // Both sets are built once, on the first call, so the returned reference stays valid.
  static const JsonInputRules guide = keptRules(kGuideMembers);
  static const JsonInputRules local = keptRules(kLocalMembers);
  return member == "guide" ? guide : local;
}

float clampSliceHeight(float height, float top) {
  // `top` is settled first: at 0.1 or more, it keeps the final clamp's bounds in order. A top of
  // 0.05 becomes 0.1, and so does any height under it.
  top = std::isfinite(top) ? std::clamp(top, 0.1f, 10.0f) : 10.0f;
  if (!std::isfinite(height)) height = 1.2f;
  return std::clamp(height, 0.1f, top);
}

}  // namespace pelk
