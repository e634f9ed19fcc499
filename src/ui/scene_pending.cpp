/*
 * Gives the local field and local volume hooks empty bodies; availability reports false and App
 * stays untouched.
 */
#include "ui/scene_pending.hpp"

namespace pelk {


bool localFieldAvailablePending(const App&) { return false; }
void stopLiveLocalFieldPending(App&) {}
void resumeLiveLocalFieldPending(App&) {}
void tickLocalVolumePending(App&) {}
void renderLocalVolumePending(App&) {}
void localVolumeOverlayPending(App&, ImDrawList*, ImVec2, ImVec2) {}


}  // namespace pelk
