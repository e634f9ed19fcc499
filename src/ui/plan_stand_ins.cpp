/*
 * Reports no live local grid extent, whatever state the application holds.
 */
#include "ui/plan_stand_ins.hpp"

#include "app/app.hpp"
#include "ui/plan_layers.hpp"

namespace pelk {

std::optional<PlanRect> liveLocalGridExtentStandIn(const App&) { return std::nullopt; }

}  // namespace pelk
