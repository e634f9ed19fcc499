#include "ui/plan_stand_ins.hpp"

#include "app/app.hpp"
#include "ui/plan_layers.hpp"

namespace pelk {

PlanCombinedField planCombinedFieldStandIn(const App&) { return {}; }
void setCombinedFieldActiveStandIn(App&, bool) {}
void openFieldControlsStandIn(App&) {}
void drawPlanCombinedFieldStandIn(App&, ImDrawList*, const PlanTransform&) {}

std::optional<PlanRect> liveLocalGridExtentStandIn(const App&) { return std::nullopt; }

}  // namespace pelk
