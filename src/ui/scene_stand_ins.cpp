/*
 * Reports the local field as unavailable and gives the other five local volume calls empty bodies.
 */
#include "ui/scene_stand_ins.hpp"

namespace pelk {


bool localFieldAvailableStandIn(const App&) { return false; }
void stopLiveLocalFieldStandIn(App&) {}
void resumeLiveLocalFieldStandIn(App&) {}
void tickLocalVolumeStandIn(App&) {}
void renderLocalVolumeStandIn(App&) {}
void localVolumeOverlayStandIn(App&, ImDrawList*, ImVec2, ImVec2) {}


}  // namespace pelk
