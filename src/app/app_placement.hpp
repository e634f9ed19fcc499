#pragma once
#include <cstdint>

#include "radio/placement_search.hpp"

namespace pelk {

struct App;
struct ExplorationState;

// The placement search's targets and constraints as the state holds them.
PlacementRules placementRules(const ExplorationState& state);

// The coverage report and the placement search's results. "Export PDF": asks for the file and
// writes the coverage report of the rooms study; the outcome is the exploration window's status
// line.
void exportCoverageReport(App& app);

// Selects ranking row `index` and shows its map, computed when none is kept and the plan still
// matches the search.
void previewPlacementCandidate(App& app, int32_t index);

// Moves the router to the selected ranked position as one edit; throws the refusal.
void applyPlacementResult(App& app);

}  // namespace pelk
