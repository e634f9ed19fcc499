#pragma once

namespace pelk {

// A symmetric 3 x 3 material tensor of one cell; the full matrix has the rows (xx, xy, xz),
// (xy, yy, yz), (xz, yz, zz). The default is the identity.
struct CellTensor {
  double xx = 1.0;
  double yy = 1.0;
  double zz = 1.0;
  double xy = 0.0;
  double xz = 0.0;
  double yz = 0.0;

  bool operator==(const CellTensor&) const = default;
};

inline constexpr CellTensor kZeroCellTensor{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

}  // namespace pelk
