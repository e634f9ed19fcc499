#pragma once
#include <glm/vec3.hpp>
#include <memory>

#include "volume/volume_grid.hpp"

namespace pelk {

// One saved local region of a coupled study: its frozen grid and the world position of its first
// cell corner. Its grid box on axis a runs from origin to origin + (size - 1) x spacing.
struct VolumeExchangeDomain {
  VolumeGrid grid;
  glm::dvec3 origin{0.0, 0.0, 0.0};
};

// Saved regions are never changed once made: replacing one replaces its pointer, so a running
// exchange keeps reading the regions it began with.
using SharedExchangeDomain = std::shared_ptr<const VolumeExchangeDomain>;

inline SharedExchangeDomain shareExchangeDomain(VolumeExchangeDomain domain) {
  return std::make_shared<const VolumeExchangeDomain>(std::move(domain));
}

// The high corner of the domain's grid box, in double precision.
glm::dvec3 exchangeDomainHigh(const VolumeExchangeDomain& domain);

}  // namespace pelk
