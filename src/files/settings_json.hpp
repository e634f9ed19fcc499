#pragma once
#include <nlohmann/json.hpp>

#include "field2d/field_settings.hpp"
#include "files/tracing_layer.hpp"
#include "volume/volume_study_settings.hpp"

// The settings records that travel in the workspace and in study snapshots. Every writer emits
// every member, so the same record always gives the same text; the readers start from the
// defaults and take each present member.
namespace pelk {

nlohmann::json fieldSettingsToJson(const FieldSettings& settings);
FieldSettings fieldSettingsFromJson(const nlohmann::json& value);

nlohmann::json volumeStudySettingsToJson(const VolumeStudySettings& settings);
VolumeStudySettings volumeStudySettingsFromJson(const nlohmann::json& value);

// The nine saved members; the window flag stays closed on reading.
nlohmann::json tracingLayerToJson(const TracingLayer& layer);
TracingLayer tracingLayerFromJson(const nlohmann::json& value);

}  // namespace pelk
