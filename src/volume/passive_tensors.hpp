#pragma once
#include <vector>

#include "volume/tensor_operator_3d.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

// The operator of I + T for a passive (conductivity or susceptibility) tensor list, with the
// grid's conductor masks and periodic axes. Throws std::runtime_error for a list of another
// length or a tensor that is not positive semidefinite.
TensorOperator3D passiveTensorOperator(const VolumeGrid& grid,
                                       const std::vector<CellTensor>& passive);

}  // namespace pelk
