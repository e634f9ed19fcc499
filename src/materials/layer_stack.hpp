#pragma once
#include <complex>
#include <vector>

#include "model/elements.hpp"

namespace pelk {

// Plane-wave response of a wall assembly between two half-spaces of air, for time dependence
// exp(+j omega t): TE is the s polarisation (field normal to the plane of incidence), TM the p.
struct LayerStackResponse {
  std::complex<float> reflectionTE{0.0f, 0.0f};
  std::complex<float> reflectionTM{0.0f, 0.0f};
  std::complex<float> transmissionTE{1.0f, 0.0f};
  std::complex<float> transmissionTM{1.0f, 0.0f};
};

constexpr int kMaxStackLayers = 8;

// An in-plane permittivity is set and differs from the layer's own: the stack's plane-wave
// coefficients do not hold for it.
inline bool isDirectionalLayer(const WallLayer& layer) {
  return (layer.epsilonX != 0.0f && layer.epsilonX != layer.epsilon) ||
         (layer.epsilonY != 0.0f && layer.epsilonY != layer.epsilon);
}

// Reflection and transmission of at most eight isotropic, possibly lossy and Debye-dispersive
// layers at `frequencyGHz` and the incidence cosine (0..1, measured from the wall normal).
// `reverse` makes the wave enter through the last layer. Throws std::runtime_error on bad input.
LayerStackResponse layerStackTransmission(const std::vector<WallLayer>& layers, float frequencyGHz,
                                          float incidenceCosine, bool reverse);

}  // namespace pelk
