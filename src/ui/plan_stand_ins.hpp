#pragma once
#include <imgui.h>

#include <optional>

#include "app/plan_transform.hpp"

namespace pelk {

struct App;
struct LabelLayer;

// Stand-ins for what the plan canvas calls of topics that have not arrived yet. Each does the
// least it honestly can and is replaced by the real call when its topic lands.

// The horizontal extent of the built live local field while the finite-wall experiment runs:
// none until that experiment arrives.
std::optional<PlanRect> liveLocalGridExtentStandIn(const App& app);

}  // namespace pelk
