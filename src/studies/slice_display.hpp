#pragma once
#include <cstdint>

namespace pelk {

// The section of a stack of sampled layers that is shown: a horizontal layer (XY), a vertical
// section along x at one row (XZ), or along y at one column (YZ). Files keep its number.
enum class SlicePlane : int32_t { xy = 0, xz = 1, yz = 2 };

// What the combined field shows; files keep the number.
enum class SliceMode : int32_t { signalStrength = 0, waveOscillation = 1, energyFlow = 2 };

}  // namespace pelk
