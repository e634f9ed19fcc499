// The reference step's absorbers: set-up (the profiles along each axis, the CPML memory) and step
// (the CPML stretch of a difference, the magnetic and electric losses).
#include <stdexcept>

#include "volume/absorber_profiles.hpp"
#include "volume_engine/reference_rows.hpp"
#include "volume_engine/volume_formulas.hpp"

namespace pelk {

// In each table the first index is the axis, the second picks the sample set (the split electric
// loss reads 0, the magnetic one 1) and the third is the cell coordinate. Without CPML its table
// stays empty, so referenceStretch needs grid.cpml.
ReferenceAbsorber referenceAbsorber(const VolumeGrid& grid) {
  ReferenceAbsorber t;
  for (int a = 0; a < 3; ++a)
    for (int h = 0; h < 2; ++h)
      for (int32_t j = 0; j < grid.size[a]; ++j) {
        if (grid.cpml) t.cpml[a][h].push_back(cpmlCoefficients(grid, j, a, h == 1));
        t.split[a][h].push_back(pmlConductivityProfile(grid, j, a, h == 1));
        t.adiabatic[a][h].push_back(adiabaticAbsorberProfile(grid, j, a, h == 1));
      }
  return t;
}

// Gives the step a copy to advance; stepVolumeCpu moves it back at its end, so a throw midway
// leaves the caller's values alone. An empty memory starts from zero records.
std::vector<VolumeCpmlMemory> referenceCpmlScratch(const VolumeGrid& grid,
                                                   const std::vector<VolumeCpmlMemory>* memory) {
  if (!grid.cpml) return {};
  if (!memory) throw std::runtime_error("CPML requires persistent auxiliary memory");
  std::vector<VolumeCpmlMemory> psi =
      memory->empty() ? std::vector<VolumeCpmlMemory>(grid.cells.size()) : *memory;
  if (psi.size() != grid.cells.size()) throw std::runtime_error("Invalid CPML memory size");
  return psi;
}

// Advances psi before using it, so a difference must pass through once per step. With k = {-0.2,
// 0.5, 1}, psi = 0.4 and d = 2, psi becomes -0.2 and the result 1.8.
float referenceStretch(const ReferenceAbsorber& absorber, int u, int half, int32_t index, float d,
                       float& psi) {
  const std::array<float, 3>& k = absorber.cpml[u][half][size_t(index)];
  psi = k[1] * psi + k[0] * d;
  return d * k[2] + psi;
}

float referenceMagneticLoss(const VolumeGrid& g, const ReferenceAbsorber& absorber,
                            const ReferenceCell& q, int c, int u, float dt) {
  float m = g.cpml ? 0.0f : absorber.split[u][1][size_t(q[u])] * dt * 0.5f;
  // The adiabatic loss replaces the split one. It sums all three axes and ignores u, so both parts
  // of a component decay alike.
  if (g.adiabatic != 0.0f) {
    float sum = 0.0f;
    for (int a = 0; a < 3; ++a) sum += absorber.adiabatic[a][a != c][size_t(q[a])];
    m = dt * 0.5f * sum;
  }
  return m;
}

float referenceElectricGrade(const VolumeGrid& g, const ReferenceAbsorber& absorber,
                             const ReferenceCell& q, int u) {
  return g.cpml ? 0.0f : absorber.split[u][0][size_t(q[u])];
}

float referenceElectricLoss(const ReferenceContext& s, const VolumeCellMaterial& m,
                            const ReferenceCell& q, int c, int u) {
  const float grade = referenceElectricGrade(s.grid, s.absorber, q, u);
  return (m.sigma[c] * kInverseEpsilon0F / m.epsilon[c] + grade) * s.dt * 0.5f;
}

}  // namespace pelk
