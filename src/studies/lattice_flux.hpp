#pragma once
#include <glm/vec3.hpp>

#include <array>
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "studies/surface_quadrature.hpp"
#include "volume/volume_grid.hpp"

// The power that crosses a closed box of the Yee lattice as the lattice itself carries it. On a
// box whose faces lie on planes of lattice nodes, the tangential electric edges of a face pair
// with the tangential magnetic field half a cell inside and half a cell outside it; summed over
// the faces, a settled field then delivers through any such box in vacuum exactly what its
// sources work minus what the materials inside absorb. Products of fields interpolated to common
// points fall short of that at second order in the cell size, which the far-field projection may
// afford and an energy balance may not.
namespace pelk {

// A box of whole cells: corners on lattice nodes.
struct LatticeBox {
  std::array<int32_t, 3> low{};   // node index per axis
  std::array<int32_t, 3> high{};  // node index per axis, > low
  glm::dvec3 spacing{0.0, 0.0, 0.0};  // m
};

// Where the flux reads the field, which component of each field it keeps there, and the weight
// of their product: W per (V/m)^2, the magnetic field scaled as in VolumePhasor.
struct LatticeFluxSample {
  glm::dvec3 position{0.0, 0.0, 0.0};  // m, grid frame
  int electric = 0;  // axis of the electric component kept
  int magnetic = 0;  // axis of the magnetic component kept
  double weight = 0.0;
};

// The kept components at one sample, phasors in the units of VolumePhasor.
struct LatticeFluxValue {
  std::complex<double> electric;
  std::complex<double> magnetic;
};

// The samples of a box: each tangential electric edge of each face, read at its midpoint, where
// the trilinear samples of the volume give the edge value itself and the mean of the two magnetic
// nodes across the face. An edge on a box edge belongs to two faces and weighs half on each; any
// other pairing of it differs by the work of the curl of H at that edge, none in vacuum.
// Throws std::runtime_error for a box that is empty on some axis or has no finite positive
// spacing.
std::vector<LatticeFluxSample> latticeFluxSamples(const LatticeBox& box);

// The cell size of a grid's lattice, m.
glm::dvec3 latticeSpacing(const VolumeGrid& grid);

// The box of a surface whose corners lie on the nodes of a lattice of `spacing`. Throws
// std::logic_error for a surface off the lattice.
LatticeBox latticeBoxOf(const VolumeSurface& surface, const glm::dvec3& spacing);

// The kept components of full phasors read at the samples, in sample order; throws
// std::runtime_error unless there is one phasor per sample.
std::vector<LatticeFluxValue> latticeFluxValues(std::span<const LatticeFluxSample> samples,
                                                std::span<const VolumePhasor> phasors);

// Outward time-averaged power, W. Throws std::runtime_error unless there is one finite value per
// sample, as checkSurfaceFields does.
double latticeFluxPower(std::span<const LatticeFluxSample> samples,
                        std::span<const LatticeFluxValue> values);
double latticeFluxPower(const LatticeBox& box, std::span<const LatticeFluxValue> values);

// The samples of the three surfaces of an energy audit (reference, doubled, placement) on a
// lattice of `spacing`: the reference and the doubled surface are one box, read once, then the
// placement surface's box. Throws as latticeBoxOf and latticeFluxSamples do.
std::vector<LatticeFluxSample> auditFluxSamples(const std::array<VolumeSurface, 3>& surfaces,
                                                const glm::dvec3& spacing);
// The outward powers through the three surfaces, W, from full phasors read at those samples; the
// first two are equal. Throws std::runtime_error unless there is one finite phasor per sample.
std::array<double, 3> auditFluxPowers(const std::array<VolumeSurface, 3>& surfaces,
                                      const glm::dvec3& spacing,
                                      std::span<const VolumePhasor> phasors);

}  // namespace pelk
