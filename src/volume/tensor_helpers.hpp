#pragma once
#include <array>

#include "volume/cell_tensor.hpp"

namespace pelk {

// R diag(values) R^T with R the rotation by `angleDeg` about `axis` (any length).
CellTensor rotatePrincipalTensor(const std::array<double, 3>& values,
                                 const std::array<double, 3>& axis, double angleDeg);

// The effective permittivity of a cell holding `fraction` of `first` and the rest of `second`,
// separated by a plane of normal `normal` (any length): the normal component of D and the
// tangential components of E stay continuous across it.
CellTensor averageInterfaceTensor(const CellTensor& first, const CellTensor& second,
                                  const std::array<double, 3>& normal, double fraction);

}  // namespace pelk
