#pragma once
#include <nlohmann/json_fwd.hpp>

#include "radio/radio_map_settings.hpp"

namespace pelk {

// Every member written; floats widened to double.
nlohmann::json radioMapSettingsToJson(const RadioMapSettings& settings);

// Missing members keep their defaults; a member of the wrong type raises the JSON library's type
// error. No range check: callers apply isValid.
RadioMapSettings radioMapSettingsFromJson(const nlohmann::json& value);

}  // namespace pelk
