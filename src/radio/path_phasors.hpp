#pragma once
#include <complex>
#include <vector>

#include "radio/ray_paths.hpp"

namespace pelk {

// The phasor sum of the coherent form: sqrt(mW) e^(i phase) of each path above -299 dBm.
std::complex<double> coherentPathSum(const std::vector<RadioPath>& paths, bool skipDirect);

// Sets the phase from the path's complex amplitude and length under the coherent condition.
void setPathPhase(RadioPath& path, const Project& project, std::complex<float> amplitude,
                  double lengthM);

}  // namespace pelk
