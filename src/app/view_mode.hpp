#pragma once
#include <cstdint>

namespace pelk {

// What the main window shows between the sidebar and the controls: the 2D plan, the 3D view, or
// both side by side. Files and layouts keep its number.
enum class ViewMode : int32_t { plan = 0, scene = 1, split = 2 };

}  // namespace pelk
