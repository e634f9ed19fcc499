// The Debye poles of the CPU engine: set-up (each material's drives and each pole's decay) and
// step (the field of the single electric part from its curl update and the polarizations).
#include <algorithm>

#include "volume_engine/cpu_rows.hpp"
#include "volume_engine/volume_formulas.hpp"

namespace pelk {
namespace {

// The loops of the Debye update, each over cells [i0, i1) of a row.
[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void addReleased(
    float* __restrict released, const float* __restrict polarization, float release, int32_t i0,
    int32_t i1) {
  // Adds one pole's share to whatever the buffer already holds, so the caller zeroes the range
  // before the first pole.
  for (int32_t i = i0; i < i1; ++i) released[i] = released[i] + release * polarization[i];
}

[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void poleFields(
    float* __restrict next, const float* __restrict updated, const float* __restrict old,
    const float* __restrict released, float w, float sumDrive, int32_t i0, int32_t i1) {
  // The result goes to a buffer of its own because advancePoles still needs the old field beside
  // the new one.
  for (int32_t i = i0; i < i1; ++i) next[i] = debyeField(w, updated[i], old[i], sumDrive, released[i]);
}

[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void advancePoles(
    float* __restrict polarization, const float* __restrict old, const float* __restrict next,
    float kappa, float drive, int32_t i0, int32_t i1) {
  // Overwrites the polarization in place, so a pole may advance only after addReleased has read
  // its previous value.
  for (int32_t i = i0; i < i1; ++i)
    polarization[i] = debyePolarization(kappa, polarization[i], drive, old[i], next[i]);
}

// One pole: the passes above in one loop, each value formed as they form it.
[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void onePole(
    float* __restrict field, float* __restrict polarization, const float* __restrict updated,
    float w, float sumDrive, float release, float kappa, float drive, int32_t i0, int32_t i1) {
  for (int32_t i = i0; i < i1; ++i) {
    // The leading 0.0f stands for the zeroed buffer of the multi-pass path: a product of -0.0
    // becomes +0.0 in both, so the two paths form the same value.
    const float released = 0.0f + release * polarization[i];
    const float old = field[i];
    const float next = debyeField(w, updated[i], old, sumDrive, released);
    polarization[i] = debyePolarization(kappa, polarization[i], drive, old, next);
    field[i] = next;
  }
}

// A material no pole drives keeps its polarizations at zero, so they release nothing.
[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void undrivenFields(
    float* __restrict field, const float* __restrict updated, float w, float sumDrive, int32_t i0,
    int32_t i1) {
  // Works in place: each cell reads its own old field before overwriting it, and no polarization
  // is read or written.
  for (int32_t i = i0; i < i1; ++i) field[i] = debyeField(w, updated[i], field[i], sumDrive, 0.0f);
}

}  // namespace

VolumeCpuPoleTerms volumeCpuPoleTerms(const VolumeGrid& g, const VolumeCellMaterial& cell) {
  VolumeCpuPoleTerms t;
  for (int c = 0; c < 3; ++c) {
    t.weight[c] = debyeWeight(cell.epsilon[c], cell.sigma[c], g.dt);
    float sum = 0.0f;
    for (uint32_t k = 0; k < g.poles; ++k) {
      t.drive[k][c] = debyeBeta(cell.debye[k][c], g.tau[k], g.dt);
      sum += t.drive[k][c];
      // Tests each drive rather than their sum. Without poles the flag stays false and the sum
      // stays 0, which sends the component through undrivenFields.
      t.dispersive[c] = t.dispersive[c] || t.drive[k][c] != 0.0f;
    }
    t.sumDrive[c] = sum;
  }
  return t;
}

VolumeCpuPoles makeVolumeCpuPoles(const VolumeGrid& g) {
  VolumeCpuPoles p;
  // A count of 0 also leaves the polarization list empty, since clearVolumeCpuPoles sizes it from
  // the count.
  p.count = g.tensors.empty() ? g.poles : 0;
  for (uint32_t k = 0; k < p.count; ++k) p.kappa[k] = debyeKappa(g.tau[k], g.dt);
  return p;
}

void clearVolumeCpuPoles(VolumeCpuPoles& p, size_t cells) {
  // Emptying the list first keeps a repeated clear from appending a second set. The push order
  // fixes the index the row step uses, pole * 3 + component: pole 1, component 2 is array 5.
  p.polarization.clear();
  for (uint32_t k = 0; k < 3 * p.count; ++k) p.polarization.push_back(zeroVolumeFloats(cells));
}

// Most cells of a grid lie outside its dispersive objects and skip the polarizations.
void DebyeModel::Cpu::row(const VolumeCpuEngine& e, size_t row, const ElectricRow& updated,
                          VolumeCpuScratch& s) {
  const size_t base = row * size_t(e.size[0]);
  const VolumeCpuPoles& poles = e.dispersion.of<DebyeModel>();
  for (int c = 0; c < 3; ++c) {
    const ElectricComponentRow& u = updated[size_t(c)];
    if (!u.computed) continue;
    const CellRow& cells = u.cells;
    // A piece has one material, so its coefficients are looked up once here and enter the loops as
    // constants.
    forPieces(e, row, 0, false, u.span.begin, u.span.end, [&](const Piece& p) {
      const VolumeCpuPoleTerms& m = p.material->dispersion.of<DebyeModel>();
      if (!m.dispersive[size_t(c)]) {
        undrivenFields(cells.total, cells.outSum, m.weight[size_t(c)], m.sumDrive[size_t(c)],
                       p.begin, p.end);
        return;
      }
      // For pole 0 the index pole * 3 + component is just the component, and the single pass needs
      // neither scratch buffer.
      if (poles.count == 1) {
        onePole(cells.total, poles.polarization[size_t(c)].data() + base, cells.outSum,
                m.weight[size_t(c)], m.sumDrive[size_t(c)], 1.0f - poles.kappa[0], poles.kappa[0],
                m.drive[0][size_t(c)], p.begin, p.end);
        return;
      }
      // The scratch buffer may still hold sums of an earlier piece, component or row.
      std::fill(s.released.begin() + p.begin, s.released.begin() + p.end, 0.0f);
      // All poles release before any advances, because the new field needs the complete sum. With
      // kappa 0.75 and 0.5, polarizations 4 and 2 release 0.25 * 4 + 0.5 * 2 = 2.
      for (uint32_t k = 0; k < poles.count; ++k)
        addReleased(s.released.data(), poles.polarization[k * 3 + size_t(c)].data() + base,
                    1.0f - poles.kappa[k], p.begin, p.end);
      poleFields(s.next.data(), cells.outSum, cells.total, s.released.data(), m.weight[size_t(c)],
                 m.sumDrive[size_t(c)], p.begin, p.end);
      // cells.total still holds the field from before this update; copying s.next over it any
      // earlier would hand each pole the new field as the old one too.
      for (uint32_t k = 0; k < poles.count; ++k)
        advancePoles(poles.polarization[k * 3 + size_t(c)].data() + base, cells.total,
                     s.next.data(), poles.kappa[k], m.drive[k][size_t(c)], p.begin, p.end);
      std::copy(s.next.begin() + p.begin, s.next.begin() + p.end, cells.total + p.begin);
    });
  }
}

}  // namespace pelk
