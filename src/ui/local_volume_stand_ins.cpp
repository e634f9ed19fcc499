#include "ui/local_volume_stand_ins.hpp"

#include <stdexcept>

namespace pelk {

void volumeStudyPanelsStandIn(App&) {}

void beginVolumeExportStandIn(App&) { throw std::runtime_error(kNotInBuildVolumeExport); }

}  // namespace pelk
