#include "files/workspace_limits.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {

void validateWorkspaceJson(const nlohmann::json& value, int depth) {
  if (depth > kMaxWorkspaceDepth) throw std::runtime_error("Workspace nesting exceeds limit.");
  if (value.is_number_float() && !std::isfinite(value.get<double>()))
    throw std::runtime_error("Workspace contains nonfinite values.");
  if (value.is_string() && value.get_ref<const std::string&>().size() > kMaxWorkspaceTextBytes)
    throw std::runtime_error("Workspace text exceeds limit.");
  if (value.is_object()) {
    for (const auto& [key, element] : value.items()) {
      if (key.size() > kMaxWorkspaceTextBytes)
        throw std::runtime_error("Workspace text exceeds limit.");
      validateWorkspaceJson(element, depth + 1);
    }
  } else if (value.is_array()) {
    for (const auto& element : value) validateWorkspaceJson(element, depth + 1);
  }
}

float clampSliceHeight(float height, float top) {
  top = std::isfinite(top) ? std::clamp(top, 0.1f, 10.0f) : 10.0f;
  if (!std::isfinite(height)) height = 1.2f;
  return std::clamp(height, 0.1f, top);
}

}  // namespace pelk
