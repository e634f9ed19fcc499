/*
 * Computes a region's far corner: 5 nodes at 2 m spacing reach 8 m.
 */
#include "studies/exchange_domain.hpp"

namespace pelk {

glm::dvec3 exchangeDomainHigh(const VolumeExchangeDomain& domain) {
  glm::dvec3 high = domain.origin;
  for (int a = 0; a < 3; ++a)
    high[a] += double(domain.grid.spacing[a]) * double(domain.grid.size[a] - 1);
  return high;
}

}  // namespace pelk
