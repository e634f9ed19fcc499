#pragma once
#include <cstdint>

namespace pelk {

// The electric field's component that a view shows, or its magnitude. The field kernels and the
// files keep its number.
enum class FieldComponent : int32_t { ex = 0, ey = 1, ez = 2, magnitude = 3 };

}  // namespace pelk
