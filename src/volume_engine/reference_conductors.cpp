// The reference step's conductors: on a closed axis the tangential electric field of the outer
// faces, and every edge with its perfect-conductor bit, hold zero.
#include "volume_engine/reference_rows.hpp"

namespace pelk {

bool referenceElectricZero(const ReferenceLattice& L, const ReferenceCell& q, int c,
                           uint32_t conductor) {
  return L.last(q, c) || L.face(q, (c + 1) % 3) || L.face(q, (c + 2) % 3) ||
         ((conductor >> c) & 1u) != 0;
}

void referenceConductors(const ReferenceContext& s, std::vector<VolumeValue>& out) {
  forEachReferenceCell(s.lattice, [&](const ReferenceCell& q, size_t i) {
    VolumeValue& v = out[i];
    for (int c = 0; c < 3; ++c)
      if (referenceElectricZero(s.lattice, q, c, s.grid.cells[i].conductor)) {
        v.electricA[c] = 0.0f;
        v.electricB[c] = 0.0f;
      }
  });
}

}  // namespace pelk
