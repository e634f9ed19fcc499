#pragma once
// The current sources of a local volume as ports with one current mode each: the loaded network
// of their mode impedance matrix, and a grid driven by given mode currents.
#include <complex>
#include <vector>

#include "volume/volume_grid.hpp"

namespace pelk {

constexpr size_t kMaxModeNetworkSize = 8;

// The mode currents of a loaded network with the powers that check it.
struct ModeNetworkSolution {
  std::vector<std::complex<double>> currents;  // A
  double sourcePower = 0.0;   // W, delivered by the voltages
  double networkPower = 0.0;  // W, accepted by the modes
  double loadPower = 0.0;     // W, dissipated in the loads
  double residual = 0.0;      // relative, of (Z + diag(loads)) I = V
};

// Solves (Z + diag(loads)) I = voltages for n = loads.size() modes, Z row-major n x n (row =
// receiving mode). Refuses a matrix whose Hermitian part is not positive semidefinite, active
// loads and a singular network. Throws std::invalid_argument or std::runtime_error.
ModeNetworkSolution solveModeNetwork(const std::vector<std::complex<double>>& impedance,
                                     const std::vector<std::complex<double>>& loads,
                                     const std::vector<std::complex<double>>& voltages);

// A copy of `grid` whose source i is driven continuously so that its sine drive has the phasor
// currents[i] x lengths[i] (the current moment). Throws std::invalid_argument, or the grid
// validation's std::runtime_error.
VolumeGrid applyModeCurrents(const VolumeGrid& grid, const std::vector<double>& lengths,
                             const std::vector<std::complex<double>>& currents);

// The length that turns the current of the source's mode into its moment: twice the radius of a
// Gaussian profile, the spanned cells of a finite box along its axis. std::runtime_error for a
// finite box that lies along no grid axis.
double currentModeLength(const VolumeGrid& grid, const VolumeSource& source);

}  // namespace pelk
