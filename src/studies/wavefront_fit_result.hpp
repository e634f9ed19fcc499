#pragma once
// A fitted set of plane waves standing for a curved incident field; fitting and installing one
// is studies/wavefront_fit.hpp. Points are grid-local metres from the grid's first node.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "volume/volume_grid.hpp"

namespace pelk {

struct VolumeWavefrontFit {
  std::vector<VolumeIllumination> components;  // one per direction; 8 or 32 once fitted
  glm::dvec3 supportMin{0.0, 0.0, 0.0};
  glm::dvec3 supportMax{0.0, 0.0, 0.0};
  std::array<int32_t, 3> gridCells{0, 0, 0};  // of the grid the fit was made for
  std::array<float, 3> gridSpacing{0.0f, 0.0f, 0.0f};
  float gridTimeStep = 0.0f;
  double residual = 0.0;  // relative least-squares residual on the sample points
  double pivotRatio = 0.0;
  double coneParameter = 0.0;  // X - 10 for the two-hemisphere sets, else max(X, 0)
  double amplification = 0.0;  // sqrt(N) x sum of the coefficient magnitudes
  double electricError = 0.0;  // largest relative error on the verification points
  double magneticError = 0.0;
  bool resolved = false;     // both errors at most 0.005
  bool evanescent = false;   // the set holds decaying modes
  bool sphere = false;       // the spiral sphere set
  bool hemispheres = false;  // a two-hemisphere set
  double decay = 0.0;        // -X for a decaying set, else 0
};

}  // namespace pelk
