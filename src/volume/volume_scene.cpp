#include "volume/volume_scene.hpp"

namespace pelk {

BoundaryFaceSummary summarizeBoundaryFaces(const std::array<VolumeBoundaryFace, 6>& faces) {
  BoundaryFaceSummary summary;
  for (const VolumeBoundaryFace& face : faces) {
    if (face.absorbing == 0) continue;
    ++summary.absorbing;
    summary.changing += face.changing;
    summary.directional += face.directional;
    summary.dispersive += face.dispersive;
    summary.metal += face.metal;
  }
  return summary;
}

}  // namespace pelk
