// The reference step's plane-wave injection: every difference across the total-field surface
// gains the incident field of the neighbour on the other side.
#include "volume/illumination.hpp"
#include "volume_engine/reference_rows.hpp"

namespace pelk {

float referenceInjection(const VolumeGrid& g, const ReferenceCell& q, bool electric, int c, int u,
                         int w, double time, float d) {
  if (!g.illuminationEnabled) return d;
  return float(d + tfsfCorrection(g, q, electric, c, u, w, time));
}

}  // namespace pelk
