#include "model/pending_checks.hpp"

#include <stdexcept>

namespace pelk {

void checkCapturedGroupsPending(const Project& project) {
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const HybridRegion* region = project.emitter(i).localRegion.get();
    if (!region) continue;
    if (region->sourceMembers.empty()) {
      if (!region->sourceState.empty()) throw std::runtime_error("Invalid captured source binding");
      continue;
    }
    throw std::runtime_error("Invalid captured source group");
  }
}

void checkLocalRegionPending(const HybridRegion& region) {
  if (!region.environmentState.empty())
    throw std::runtime_error(
        "Building geometry or materials changed: remove or rebuild the feedback RF pattern");
  throw std::runtime_error("Local geometry changed: remove or rebuild the captured RF pattern");
}

void checkPatternCarrierPending(const Source&) {
  throw std::runtime_error("Antenna patterns require polarized paths at the captured carrier");
}

}  // namespace pelk
