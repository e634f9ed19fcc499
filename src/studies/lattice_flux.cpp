/*
 * Lists the points where a closed box of lattice cells must be read, then sums the weighted field
 * products at them into outward power. Samples, phasors and values are matched by index alone, so
 * the order in which latticeFluxSamples emits them is the contract between all the functions here.
 * The caller reads the field at the listed positions in between, and has to pass the same box or
 * surfaces and spacing to both steps.
 */
#include "studies/lattice_flux.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {

namespace {

constexpr double kNodeTolerance = 1e-6;  // cells

// Rounding absorbs division error: 0.3 / 0.1 comes out just below 3 and still gives node 3. The
// tolerance grows with the node index, so 1e-3 cells are allowed at node 1000. The finiteness test
// also catches a zero spacing.
int32_t nodeOf(double metres, double spacing) {
  const double cells = metres / spacing;
  const double node = std::round(cells);
  if (!std::isfinite(cells) ||
      std::fabs(cells - node) > kNodeTolerance * std::max(1.0, std::fabs(node)))
    throw std::logic_error("Lattice flux needs a surface on lattice nodes");
  return int32_t(node);
}

}  // namespace

// Emits by axis, low face before high, then edge family, row and edge. A box of one cell gives 4
// samples per face, 24 in all.
std::vector<LatticeFluxSample> latticeFluxSamples(const LatticeBox& box) {
  for (int a = 0; a < 3; ++a)
    if (!(box.low[a] < box.high[a]) || !std::isfinite(box.spacing[a]) || !(box.spacing[a] > 0.0))
      throw std::runtime_error("Invalid volume surface bounds");
  std::vector<LatticeFluxSample> samples;
  for (int a = 0; a < 3; ++a) {
    // Cyclic order keeps (a, u, v) right-handed, which the signs of the two families rely on.
    const int u = (a + 1) % 3, v = (a + 2) % 3;
    // The factor of two is the time average of peak phasors; the impedance undoes the scaling of
    // the magnetic field.
    const double area = box.spacing[u] * box.spacing[v] / kTwiceFreeSpaceImpedanceOhm;
    for (int side = 0; side < 2; ++side) {
      const double normal = side == 0 ? -1.0 : 1.0;
      const int32_t plane = side == 0 ? box.low[a] : box.high[a];
      // n . (E x H) = Eu Hv - Ev Hu: the edges along c pair with the magnetic field along w.
      const struct {
        int c, w;
        double sign;
      } families[] = {{u, v, 1.0}, {v, u, -1.0}};
      for (const auto& f : families)
        for (int32_t j = box.low[f.w]; j <= box.high[f.w]; ++j) {
          // Half weights at both ends make the rows add up to the face: two cells across give 0.5
          // + 1 + 0.5 = 2 cell widths.
          const double share = j == box.low[f.w] || j == box.high[f.w] ? 0.5 : 1.0;
          // Stops before the high node because n cells have n edges along c but n + 1 rows across.
          for (int32_t i = box.low[f.c]; i < box.high[f.c]; ++i) {
            LatticeFluxSample s;
            s.position[a] = double(plane) * box.spacing[a];
            s.position[f.c] = (double(i) + 0.5) * box.spacing[f.c];
            s.position[f.w] = double(j) * box.spacing[f.w];
            s.electric = f.c;
            s.magnetic = f.w;
            // On a low face the outward normal is negative, so power flowing in through it counts
            // as negative.
            s.weight = share * normal * f.sign * area;
            samples.push_back(s);
          }
        }
    }
  }
  return samples;
}

glm::dvec3 latticeSpacing(const VolumeGrid& grid) {
  return {grid.spacing[0], grid.spacing[1], grid.spacing[2]};
}

LatticeBox latticeBoxOf(const VolumeSurface& surface, const glm::dvec3& spacing) {
  LatticeBox box;
  box.spacing = spacing;
  for (int a = 0; a < 3; ++a) {
    box.low[a] = nodeOf(surface.low[a], spacing[a]);
    box.high[a] = nodeOf(surface.high[a], spacing[a]);
  }
  return box;
}

std::vector<LatticeFluxValue> latticeFluxValues(std::span<const LatticeFluxSample> samples,
                                                std::span<const VolumePhasor> phasors) {
  if (phasors.size() != samples.size())
    throw std::runtime_error("Closed volume surface field count mismatch");
  std::vector<LatticeFluxValue> values(phasors.size());
  for (std::size_t i = 0; i < phasors.size(); ++i)
    values[i] = {phasors[i].electric[samples[i].electric],
                 phasors[i].magnetic[samples[i].magnetic]};
  return values;
}

// Only the part of the electric field in phase with the magnetic one carries average power. A
// value that is not finite throws before it can enter the sum.
double latticeFluxPower(std::span<const LatticeFluxSample> samples,
                        std::span<const LatticeFluxValue> values) {
  if (values.size() != samples.size())
    throw std::runtime_error("Closed volume surface field count mismatch");
  double power = 0.0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const LatticeFluxValue& v = values[i];
    if (!std::isfinite(v.electric.real()) || !std::isfinite(v.electric.imag()) ||
        !std::isfinite(v.magnetic.real()) || !std::isfinite(v.magnetic.imag()))
      throw std::runtime_error("Nonfinite surface phasor");
    power += samples[i].weight * std::real(v.electric * std::conj(v.magnetic));
  }
  return power;
}

double latticeFluxPower(const LatticeBox& box, std::span<const LatticeFluxValue> values) {
  return latticeFluxPower(latticeFluxSamples(box), values);
}

// surfaces[1] is not read, since its power is taken from the box of surfaces[0].
std::vector<LatticeFluxSample> auditFluxSamples(const std::array<VolumeSurface, 3>& surfaces,
                                                const glm::dvec3& spacing) {
  std::vector<LatticeFluxSample> samples = latticeFluxSamples(latticeBoxOf(surfaces[0], spacing));
  const std::vector<LatticeFluxSample> placement =
      latticeFluxSamples(latticeBoxOf(surfaces[2], spacing));
  samples.insert(samples.end(), placement.begin(), placement.end());
  return samples;
}

std::array<double, 3> auditFluxPowers(const std::array<VolumeSurface, 3>& surfaces,
                                      const glm::dvec3& spacing,
                                      std::span<const VolumePhasor> phasors) {
  const std::vector<LatticeFluxSample> reference =
      latticeFluxSamples(latticeBoxOf(surfaces[0], spacing));
  const std::vector<LatticeFluxSample> placement =
      latticeFluxSamples(latticeBoxOf(surfaces[2], spacing));
  // Checked before the split, as first and subspan require their count to lie within the span.
  if (phasors.size() != reference.size() + placement.size())
    throw std::runtime_error("Closed volume surface field count mismatch");
  const std::span<const VolumePhasor> inner = phasors.first(reference.size());
  const std::span<const VolumePhasor> outer = phasors.subspan(reference.size());
  // Computed once and returned twice, so the first two powers are identical to the last bit.
  const double p = latticeFluxPower(reference, latticeFluxValues(reference, inner));
  return {p, p, latticeFluxPower(placement, latticeFluxValues(placement, outer))};
}

}  // namespace pelk
