#pragma once
// The reference step's units, for its step function (reference_step.cpp): the lattice of cells,
// the context one step shares, and each unit's set-up and its pass over the whole grid. One cell
// at a time, in the order the physics is written.
#include <array>
#include <cstdint>
#include <vector>

#include "volume/local_relaxation.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_value.hpp"
#include "volume_engine/absorber_model.hpp"
#include "volume_engine/debye_model.hpp"
#include "volume_engine/injection_model.hpp"
#include "volume_engine/reference_step.hpp"

namespace pelk {

struct ReferenceLattice {
  ReferenceCell n{};
  std::array<bool, 3> periodic{};

  size_t index(const ReferenceCell& c) const {
    return (size_t(c[2]) * size_t(n[1]) + size_t(c[1])) * size_t(n[0]) + size_t(c[0]);
  }
  // The neighbour one cell along `axis` (delta +1 or -1), wrapped on a periodic axis; -1 outside.
  int64_t neighbour(ReferenceCell c, int axis, int delta) const {
    c[axis] += delta;
    if (c[axis] < 0 || c[axis] >= n[axis]) {
      if (!periodic[axis]) return -1;
      c[axis] = (c[axis] + n[axis]) % n[axis];
    }
    return int64_t(index(c));
  }
  bool last(const ReferenceCell& c, int axis) const {
    return !periodic[axis] && c[axis] == n[axis] - 1;
  }
  bool face(const ReferenceCell& c, int axis) const {
    return !periodic[axis] && (c[axis] == 0 || c[axis] == n[axis] - 1);
  }
  bool magneticZero(const ReferenceCell& c, int comp) const {
    return last(c, (comp + 1) % 3) || last(c, (comp + 2) % 3);
  }
};

// fn(cell, index) for every cell, x fastest.
template <typename Fn>
void forEachReferenceCell(const ReferenceLattice& L, Fn&& fn) {
  ReferenceCell q{};
  for (q[2] = 0; q[2] < L.n[2]; ++q[2])
    for (q[1] = 0; q[1] < L.n[1]; ++q[1])
      for (q[0] = 0; q[0] < L.n[0]; ++q[0]) fn(q, L.index(q));
}

inline float electricSum(const VolumeValue& v, int comp) {
  return v.electricA[comp] + v.electricB[comp];
}
inline float magneticSum(const VolumeValue& v, int comp) {
  return v.magneticA[comp] + v.magneticB[comp];
}

// What one step shares.
struct ReferenceContext {
  const VolumeGrid& grid;
  ReferenceLattice lattice;
  ReferenceAbsorber absorber;
  std::vector<VolumeCpmlMemory>* psi = nullptr;  // the scratch copy, or null without CPML
  float dt = 0.0f;
  bool plain = false;
  uint64_t step = 0;
};

// The electric loss L of part u of component c of a cell: material and split absorber.
float referenceElectricLoss(const ReferenceContext& s, const VolumeCellMaterial& m,
                            const ReferenceCell& q, int c, int u);

// The curl updates (reference_yee.cpp): the magnetic half with its zero rule and the plain-grid
// merge; the electric half's parts before currents, zero rule and merge.
void referenceMagneticCurl(const ReferenceContext& s, const std::vector<VolumeValue>& in,
                           std::vector<VolumeValue>& out);
void referenceElectricCurl(const ReferenceContext& s, const std::vector<VolumeValue>& in,
                           std::vector<VolumeValue>& out);
// On a plain grid, cells outside the split absorber keep their electric field in part 1.
void referenceElectricMerge(const ReferenceContext& s, std::vector<VolumeValue>& out);

// The current sources (reference_currents.cpp): each part loses its share of the sources'
// currents at this step.
void referenceCurrents(const ReferenceContext& s, std::vector<VolumeValue>& out);

// The conductors (reference_conductors.cpp): the closed faces and the perfectly conducting edges
// hold a zero electric field.
bool referenceElectricZero(const ReferenceLattice& lattice, const ReferenceCell& q, int c,
                           uint32_t conductor);
void referenceConductors(const ReferenceContext& s, std::vector<VolumeValue>& out);

// The tensor stage (reference_tensor.cpp): the semi-implicit electric update of a grid with
// permittivity tensors, with the Debye and local memories.
void referenceTensorStage(const VolumeGrid& grid, const std::vector<VolumeValue>& in,
                          std::vector<VolumeValue>& out, VolumeDebyeMemory* memory);

// The local relaxation terms (reference_local_poles.cpp): their memory's size check, their
// current into the tensor stage's right-hand side, and their advance after its solve.
void checkReferenceLocalPoles(const VolumeGrid& grid, uint64_t step, VolumeDebyeMemory* memory);
void addReferenceLocalCurrent(const VolumeGrid& grid, const VolumeDebyeMemory& memory,
                              const EdgeFlags3D& active, EdgeField3D& rhs);
void advanceReferenceLocalPoles(const VolumeGrid& grid, VolumeDebyeMemory& memory,
                                const EdgeField3D& oldField, const EdgeField3D& newField,
                                const EdgeFlags3D& active);

}  // namespace pelk
