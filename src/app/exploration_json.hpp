#pragma once
#include <nlohmann/json.hpp>

#include "app/exploration_state.hpp"

namespace pelk {

// The state's own members of the workspace's "explore" object, every member every time, within
// the limits the workspace reader applies (lists cut to their length, numbers into their ranges,
// non-finite values replaced), so that what is written always reads back.
nlohmann::json explorationToJson(const ExplorationState& state);

// explorationToJson plus the saved maps: "roomsMap", "before", "after", "walk" and
// "placementMap" when present, "walkSources" and "uncertainty" always. A map the reader would
// refuse (an identity text over the workspace text limit, more maps than a list holds, an After
// map without its Before map) is left out.
nlohmann::json exploreWorkspaceJson(const ExplorationState& state);

// Reads the "explore" object from the state's defaults, checks its limits and reads its maps,
// then derives the room rows, the comparison, the route samples and the envelope from them.
// Throws std::runtime_error with the sentence of the first rule broken, or the JSON library's
// error for a wrong type or a missing required member.
ExplorationState explorationFromJson(const nlohmann::json& explore);

}  // namespace pelk
