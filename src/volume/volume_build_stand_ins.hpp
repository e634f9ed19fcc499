#pragma once
// The passes of the volume build that are not built yet. Each leaves the cells as the structure
// raster made them.
#include <stop_token>

#include "model/project.hpp"
#include "volume/structure_raster.hpp"
#include "volume/volume_scene.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

// Cells cut by one horizontal interface keep their plain average.
void smoothHorizontalInterfacesStandIn(VolumeScene& scene, VolumeStructureCells& structure,
                                       const VolumeStudySettings& settings, std::stop_token stop);

// Cells cut by one vertical planar interface keep their plain average; no interface records.
void buildInterfaceCellsStandIn(const Project& project, VolumeScene& scene,
                                VolumeStructureCells& structure,
                                const VolumeStudySettings& settings);

// Furniture with a tensor material is not placed: its cells stay as the raster left them.
void placeTensorObjectsStandIn(VolumeScene& scene, const Project& project,
                               const VolumeStructureCells& structure, bool dielectricContact,
                               bool tensorObjectInterfaces);

}  // namespace pelk
