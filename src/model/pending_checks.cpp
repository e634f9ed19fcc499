/*
 * Throws `std::runtime_error` for any region it is given; a non-empty `environmentState` only
 * selects which message is raised.
 */
#include "model/pending_checks.hpp"

#include <stdexcept>

namespace pelk {

void checkLocalRegionPending(const HybridRegion& region) {
  if (!region.environmentState.empty())
    throw std::runtime_error(
        "Building geometry or materials changed: remove or rebuild the feedback RF pattern");
  throw std::runtime_error("Local geometry changed: remove or rebuild the captured RF pattern");
}

}  // namespace pelk
