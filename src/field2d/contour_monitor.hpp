#pragma once
// The phasors of the 2D field on a contour at one carrier: the out-of-plane component sampled at
// one time and the two in-plane components half a step earlier (the solver's stagger), each
// fitted with a constant offset.
#include <glm/vec4.hpp>

#include <array>
#include <complex>
#include <vector>

#include "field2d/contour_flux.hpp"
#include "field2d/harmonic_fit.hpp"

namespace pelk {

// Relative residual, RMS residual, RMS deviation and condition of a monitor's fit.
using MonitorQuality = std::array<double, 4>;

struct ContourMonitor {
  HarmonicFit outOfPlane;  // one location per sample
  HarmonicFit inPlane;     // x then y of each sample

  ContourMonitor(size_t samples, double frequencyGHz);
  // Each gathered record is (w, 0, in-plane x, in-plane y), w at `outOfPlaneNs`, the in-plane
  // pair at `inPlaneNs`. Throws std::invalid_argument; a refused sample adds nothing.
  void addSamples(double outOfPlaneNs, double inPlaneNs, const std::vector<glm::vec4>& gathered);
};

// The fitted phasors with the monitor's exp(+i w t) amplitudes, one per sample, and its quality.
// Throws std::runtime_error.
std::vector<ContourPhasor> fitContourMonitor(const ContourMonitor& monitor, MonitorQuality* quality);

}  // namespace pelk
