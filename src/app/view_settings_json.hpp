#pragma once
#include <nlohmann/json.hpp>

#include "app/view_settings.hpp"

namespace pelk {

// Every saved member, always; the members that are not saved keep their defaults on reading.
nlohmann::json renderingSettingsToJson(const RenderingSettings& settings);
RenderingSettings renderingSettingsFromJson(const nlohmann::json& value);
nlohmann::json viewSettingsToJson(const ViewSettings& settings);
ViewSettings viewSettingsFromJson(const nlohmann::json& value);

}  // namespace pelk
