#pragma once
#include <imgui.h>

#include "render/scene_render.hpp"

namespace pelk {

struct App;

// Stand-ins for what the 3D view calls of the local volume, which has not arrived yet. Each does
// the least it honestly can (draws nothing, takes no mouse, holds nothing) and is replaced by the
// real call when its topic lands.

// The local volumetric field: it cannot be built in this build, so its view cannot be chosen,
// there is no live run to stop or resume, nothing to step and nothing to draw.
bool localFieldAvailableStandIn(const App& app);
void stopLiveLocalFieldStandIn(App& app);
void resumeLiveLocalFieldStandIn(App& app);
void tickLocalVolumeStandIn(App& app);
void renderLocalVolumeStandIn(App& app);
void localVolumeOverlayStandIn(App& app, ImDrawList* drawList, ImVec2 imageMin, ImVec2 imageSize);

}  // namespace pelk
