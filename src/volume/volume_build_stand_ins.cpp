/*
 * The volume build passes as functions that do nothing: they return at once, write to neither
 * scene nor cells, and read none of their settings.
 */
#include "volume/volume_build_stand_ins.hpp"

namespace pelk {

void smoothHorizontalInterfacesStandIn(VolumeScene&, VolumeStructureCells&,
                                       const VolumeStudySettings&, std::stop_token) {}

void buildInterfaceCellsStandIn(const Project&, VolumeScene&, VolumeStructureCells&,
                                const VolumeStudySettings&) {}

void placeTensorObjectsStandIn(VolumeScene&, const Project&, const VolumeStructureCells&, bool,
                               bool) {}

}  // namespace pelk
