#include "app/local_volume_state.hpp"

#include <algorithm>

namespace pelk {

uint32_t stepsPerFrame(uint64_t cells, uint32_t limit) {
  const uint64_t budget = 2097152ull / std::max<uint64_t>(1, cells);
  if (limit < budget) return limit;
  return static_cast<uint32_t>(std::max<uint64_t>(1, budget));
}

double volumeTime(uint64_t stepCount, float dt) {
  return static_cast<double>(stepCount) * static_cast<double>(dt);
}

}  // namespace pelk
