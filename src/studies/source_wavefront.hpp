#pragma once
#include <stop_token>
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "model/elements.hpp"
#include "studies/wavefront_fit.hpp"

namespace pelk {

constexpr int32_t kMinCurvedAbsorberCells = 4;

// The lowest and highest index per axis of the grid's material cells; nothing in vacuum.
struct MaterialCellBounds {
  std::array<int32_t, 3> low{0, 0, 0};
  std::array<int32_t, 3> high{0, 0, 0};
};
std::optional<MaterialCellBounds> materialCellBounds(const VolumeGrid& grid);

// The emitter's ideal-dipole field as a region's grid carries it: exact at the support centre,
// its phase advancing across the support at the grid's numerical wavenumber along the arrival
// direction rather than the free-space one. The plane waves a fit injects travel at that
// wavenumber; at 25 to 35 cells per wavelength the difference between the two alone exceeds the
// fit's tolerance over an object of a fifth of a metre, and the solver's own waves carry it anyway.
struct GridCarriedDipole {
  Source source;
  glm::dvec3 centre{0.0, 0.0, 0.0};  // world m, the support centre
  double centreDistance = 0.0;       // m, from the emitter
  double wavenumberExcess = 0.0;     // rad/m, numerical less free-space
};

// Throws std::invalid_argument for a centre on the emitter, and the illumination's refusals.
GridCarriedDipole gridCarriedDipole(const VolumeGrid& grid, const Source& source,
                                    const glm::dvec3& worldCentre);
// E and impedance-scaled H at a world point; the dipole's refusals.
VolumePhasor gridCarriedPhasor(const GridCarriedDipole& dipole, const glm::dvec3& point);

// The emitter's grid-carried field fitted over the material of a source-free CPML grid whose
// first node lies at the world point `origin`, the support being the material's cells widened by
// one cell. Tries no option, then the wide one, then the decaying modes, and returns the last
// result, resolved or not. Throws std::invalid_argument, and the fit's and the dipole's refusals;
// a stop request ends it at the next field evaluation with "Field preparation cancelled".
VolumeWavefrontFit fitSourceVolumeWavefront(const VolumeGrid& grid, const glm::dvec3& origin,
                                            const Source& source, std::stop_token stop = {});

}  // namespace pelk
