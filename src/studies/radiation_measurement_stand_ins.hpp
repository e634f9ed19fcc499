#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "studies/radiation_settings.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

struct GlContext;

inline constexpr const char* kNotInBuildRadiationMeasurement =
    "The radiation measurement of the local volume is not available in this build.";

// Stand in for starting and advancing the settled harmonic measurement of a driven grid with
// extra probes: both refuse with the sentence above.
[[noreturn]] void beginRadiationMeasurementStandIn(GlContext* device, const VolumeGrid& grid,
                                                   const RadiationSettings& settings,
                                                   const std::vector<std::array<float, 3>>& probes);
[[noreturn]] void tickRadiationMeasurementStandIn(uint32_t steps);

}  // namespace pelk
