#pragma once

namespace pelk {

// Symmetric in-plane permittivity tensor of one cell; the default is the identity.
struct PlanTensor {
  double xx = 1.0;
  double xy = 0.0;
  double yy = 1.0;
};

}  // namespace pelk
