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

// The emitter's ideal-dipole field fitted over the material of a source-free CPML grid whose
// first node lies at the world point `origin`, the support being the material's cells widened by
// one cell. Tries no option, then the wide one, then the decaying modes, and returns the last
// result, resolved or not. Throws std::invalid_argument, and the fit's and the dipole's refusals;
// a stop request ends it at the next field evaluation with "Field preparation cancelled".
VolumeWavefrontFit fitSourceVolumeWavefront(const VolumeGrid& grid, const glm::dvec3& origin,
                                            const Source& source, std::stop_token stop = {});

}  // namespace pelk
