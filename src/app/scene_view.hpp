#pragma once
#include "app/view_settings.hpp"
#include "render/scene_render.hpp"

namespace pelk {

// What the scene render reads of the view settings, with the process-wide coverage palette.
SceneRenderView sceneRenderView(const ViewSettings& view);

}  // namespace pelk
