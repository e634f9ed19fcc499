/*
 * Answers every call with a fixed idle result: a default combined field, no grid extent and no
 * gesture; the other functions do nothing and leave their arguments, the `bool&` of the region
 * function included, unchanged.
 */
#include "ui/plan_pending.hpp"

#include "app/app.hpp"
#include "ui/plan_layers.hpp"

namespace pelk {

PlanCombinedField planCombinedFieldPending(const App&) { return {}; }
void setCombinedFieldActivePending(App&, bool) {}
void openFieldControlsPending(App&) {}
void tickExchangeSlicePending(App&) {}
void drawPlanCombinedFieldPending(App&, ImDrawList*, const PlanTransform&) {}

std::optional<PlanRect> liveLocalGridExtentPending(const App&) { return std::nullopt; }

void planLocalVolumeRegionPending(App&, ImDrawList*, const PlanTransform&, PlanPoint, bool&) {}
bool guidedAreaGesturePending(const App&) { return false; }
void planStudyAreaPending(App&, ImDrawList*, const PlanTransform&, bool, PlanPoint) {}

}  // namespace pelk
