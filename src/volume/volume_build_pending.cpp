/*
 * Three passes of the volume build with empty bodies: the scene and the structure cells come back
 * unchanged, and a stop request is not looked at.
 */
#include "volume/volume_build_pending.hpp"

namespace pelk {

void smoothHorizontalInterfacesPending(VolumeScene&, VolumeStructureCells&,
                                       const VolumeStudySettings&, std::stop_token) {}

void buildInterfaceCellsPending(const Project&, VolumeScene&, VolumeStructureCells&,
                                const VolumeStudySettings&) {}

void placeTensorObjectsPending(VolumeScene&, const Project&, const VolumeStructureCells&, bool,
                               bool) {}

}  // namespace pelk
