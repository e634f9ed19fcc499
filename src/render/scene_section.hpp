#pragma once
#include <cstdint>

namespace pelk {

// The plane that cuts the 3D view's scene and radio map: none, horizontal (across the height), or
// vertical across plan x or plan y. Files keep its number; the map's compositing constant holds
// it as a float.
enum class SceneSection : int32_t { off = 0, horizontal = 1, verticalX = 2, verticalY = 3 };

}  // namespace pelk
