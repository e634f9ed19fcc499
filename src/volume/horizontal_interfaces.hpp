#pragma once
#include <stop_token>
#include <vector>

#include "model/project.hpp"
#include "volume/interface_response.hpp"
#include "volume/structure_raster.hpp"
#include "volume/volume_scene.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

// Gives every cell that one laterally uniform horizontal interface cuts (a slab face, a table
// top, a wall top) the effective tensor of the materials below and above it instead of their
// plain average, counting what it did in `scene`. `project` is the copy the raster sliced.
// Returns the cells whose relaxation terms stay their own. Cells it cannot treat keep the average
// and are marked as fallback. Throws "Field construction cancelled." when `stop` is requested.
std::vector<InterfaceCellRecord> smoothHorizontalInterfaces(const Project& project,
                                                            VolumeScene& scene,
                                                            VolumeStructureCells& structure,
                                                            const VolumeStudySettings& settings,
                                                            std::stop_token stop);

}  // namespace pelk
