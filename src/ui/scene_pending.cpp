#include "ui/scene_pending.hpp"

namespace pelk {

void viewToolsWindowPending(App&) {}
void heightSliceControlsPending(App&) {}
bool heightSliceHandlePending(App&, ImVec2, ImVec2, bool) { return false; }
bool sectionProbePending(App&, ImVec2, ImVec2, bool) { return false; }

bool localFieldAvailablePending(const App&) { return false; }
void stopLiveLocalFieldPending(App&) {}
void resumeLiveLocalFieldPending(App&) {}
void tickLocalVolumePending(App&) {}
void renderLocalVolumePending(App&) {}
void localVolumeOverlayPending(App&, ImDrawList*, ImVec2, ImVec2) {}


}  // namespace pelk
