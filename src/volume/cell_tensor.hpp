#pragma once
#include "materials/symmetric_tensor.hpp"

namespace pelk {

// A cell's symmetric 3 x 3 material tensor is the materials' symmetric tensor (identity default).
using CellTensor = SymmetricTensor;

inline constexpr CellTensor kZeroCellTensor = kZeroTensor;

}  // namespace pelk
