/*
 * Throws the kIlluminationMissing message on every call, whatever grid or wave is passed.
 */
#include "volume/illumination_pending.hpp"

#include <stdexcept>

namespace pelk {

void validateIlluminationPending(const VolumeGrid&, const VolumeIllumination&, bool) {
  throw std::runtime_error(kIlluminationMissing);
}

}  // namespace pelk
