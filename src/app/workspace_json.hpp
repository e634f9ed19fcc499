#pragma once
#include <nlohmann/json.hpp>

#include "app/workspace_state.hpp"
#include "platform/json_input.hpp"

namespace pelk {

nlohmann::json viewpointToJson(const Viewpoint& viewpoint);
Viewpoint viewpointFromJson(const nlohmann::json& value);
// A viewpoint a saved workspace may hold: finite, pitch and zoom within the camera's ranges.
bool viewpointValid(const Viewpoint& viewpoint);
// Every member, always: the same view gives the same text.
nlohmann::json viewStateToJson(const WorkspaceView& view);
WorkspaceView viewStateFromJson(const nlohmann::json& value);

// The state of a project file's "workspace" member (null: the file has none, the default state),
// whose members kept as read may come as their texts instead (`kept`, as the project reader
// takes them). Builds a new record only; throws std::runtime_error with the sentence of the
// first rule the value breaks, or the JSON library's error for a missing required member or a
// wrong type.
WorkspaceState workspaceFromJson(const nlohmann::json& value, JsonCaptures kept = {});

// The kept member's value: its text parsed, or the default when nothing was read.
nlohmann::json keptValue(const KeptJson& kept, nlohmann::json (*makeDefault)());

// The tour and cutaway rules that both the reader and applying a workspace check.
bool tourAndCutawayValid(const WorkspaceView& view);
inline constexpr const char* kInvalid3DView =
    "The saved 3D view settings are invalid. Restore a previous project copy.";

// What the writer puts where the App holds nothing read: readable by the workspace reader.
nlohmann::json defaultGuideJson();
nlohmann::json defaultLocalJson();

}  // namespace pelk
