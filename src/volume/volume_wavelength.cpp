/*
 * Turns a grid's materials and a list of carriers into the number of cells per shortest
 * wavelength, measured at the coarsest spacing. Both public functions validate the grid, refuse an
 * empty carrier list and scan the materials once; each carrier then yields a real and an imaginary
 * permittivity, from which materialIndex makes an index. The per-cell path adds up the tensors of
 * a cell before taking eigenvalues, while the global path adds up the largest eigenvalues found
 * separately for each term. The material scan decides when the first path has to hand over to the
 * second. Both end in finishAssessment with the largest product of index and frequency.
 */
#include "volume/volume_wavelength.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "materials/interface_terms.hpp"
#include "model/physical_constants.hpp"
#include "platform/worker_pool.hpp"
#include "volume/volume_constants.hpp"

namespace pelk {
namespace {

// Cells per block when a scan is spread over the shared pool.
constexpr size_t kScanGrain = 65536;

// Folds fn(cell, part) over every cell into per-block parts that start as `init`, in blocks over
// the shared pool for large grids, then merges the parts in block order.
template <typename T, typename Fn, typename Merge>
T reduceCells(size_t count, const T& init, const Fn& fn, const Merge& merge) {
  // Rounds up, so 65537 cells make 2 blocks. With no cells there are no blocks and the result is
  // `init` itself.
  const size_t blocks = (count + kScanGrain - 1) / kScanGrain;
  std::vector<T> parts(blocks, init);
  // Each block writes only to parts[b], so the threads need no lock as long as `fn` changes
  // nothing but the part it is given.
  auto run = [&](size_t begin, size_t end) {
    for (size_t b = begin; b < end; ++b)
      for (size_t i = b * kScanGrain, last = std::min(count, (b + 1) * kScanGrain); i < last; ++i)
        fn(i, parts[b]);
  };
  if (blocks > 1)
    sharedWorkerPool().parallelFor(blocks, 1, run);
  else
    run(0, blocks);
  // `init` enters once per block and once more here, so it must be neutral under `merge`: a floor
  // for a maximum, infinity for a minimum, false for an "or". A sum starting from a nonzero value
  // would count it repeatedly.
  T all = init;
  for (const T& p : parts) merge(all, p);
  return all;
}

// The largest of value(cell) over all cells, and `floor` when it is larger.
template <typename Value>
double largestOverCells(size_t count, double floor, const Value& value) {
  return reduceCells(
      count, floor, [&](size_t i, double& m) { m = std::max(m, value(i)); },
      [](double& m, double p) { m = std::max(m, p); });
}

bool isDiagonal(const CellTensor& t) { return t.xy == 0.0 && t.xz == 0.0 && t.yz == 0.0; }

// The eigenvalues of a diagonal tensor are its diagonal entries, which spares the solve. Otherwise
// entry 0 is taken as the smallest, which relies on tensorEigenvalues returning ascending order.
double smallestEigenvalue(const CellTensor& t) {
  return isDiagonal(t) ? std::min({t.xx, t.yy, t.zz}) : tensorEigenvalues(t)[0];
}

double largestEigenvalue(const CellTensor& t) {
  return isDiagonal(t) ? std::max({t.xx, t.yy, t.zz}) : tensorEigenvalues(t)[2];
}

bool equalTriple(const std::array<float, 3>& v) { return v[0] == v[1] && v[1] == v[2]; }

// What the scan decides for the later steps: which formula materialIndex uses, the divisor in its
// anisotropic form, and whether the per-cell path can be used.
struct MaterialScan {
  bool anisotropic = false;
  double smallestPermittivity = 1.0;
  bool scalarLossWithoutTensors = false;  // a tensor grid with a loss its lists do not carry
};

MaterialScan scanMaterials(const VolumeGrid& grid) {
  const uint32_t poles = activePoles(grid);
  const bool tensors = !grid.tensors.empty();
  struct Flags {
    bool anisotropicCell = false;
    bool untrackedLoss = false;
  };
  const Flags flags = reduceCells(
      grid.cells.size(), Flags{},
      [&](size_t i, Flags& f) {
        const VolumeCellMaterial& c = grid.cells[i];
        bool isotropic = equalTriple(c.epsilon) && equalTriple(c.sigma);
        // A loss is untracked when the cell's scalar value is nonzero but the matching tensor list
        // is empty. This is gathered for any grid and only counts further down, where it is
        // combined with `tensors`.
        bool untracked = grid.conductivity.empty() && c.sigma != std::array<float, 3>{};
        for (uint32_t k = 0; k < poles; ++k) {
          isotropic = isotropic && equalTriple(c.debye[k]);
          untracked = untracked || (grid.debye[k].empty() && c.debye[k] != std::array<float, 3>{});
        }
        f.anisotropicCell = f.anisotropicCell || !isotropic;
        f.untrackedLoss = f.untrackedLoss || untracked;
      },
      [](Flags& all, const Flags& f) {
        all.anisotropicCell = all.anisotropicCell || f.anisotropicCell;
        all.untrackedLoss = all.untrackedLoss || f.untrackedLoss;
      });
  MaterialScan scan;
  // A tensor grid counts as anisotropic even if each of its tensors happens to be isotropic.
  scan.anisotropic = tensors || flags.anisotropicCell;
  scan.scalarLossWithoutTensors = tensors && flags.untrackedLoss;
  // Starts at infinity so the cells alone set the minimum. Starting at 1.0 would report 1.0 for a
  // grid whose lowest permittivity is 2.5, and so inflate the anisotropic index.
  scan.smallestPermittivity = reduceCells(
      grid.cells.size(), std::numeric_limits<double>::infinity(),
      [&](size_t i, double& m) {
        const std::array<float, 3>& e = grid.cells[i].epsilon;
        m = std::min(m, tensors ? smallestEigenvalue(grid.tensors[i])
                                : double(std::min({e[0], e[1], e[2]})));
      },
      [](double& m, double p) { m = std::min(m, p); });
  return scan;
}

void requireCarriers(const std::vector<double>& carriers) {
  if (carriers.empty()) throw std::invalid_argument("No carrier for wavelength assessment");
}

// The angular frequency of a carrier in rad/ns.
double carrierOmega(double f) {
  // The finiteness test also catches NaN, which would pass `f <= 0.0`. Later code divides by omega
  // and relies on it being positive.
  if (!std::isfinite(f) || f <= 0.0)
    throw std::invalid_argument("Invalid wavelength-assessment carrier");
  const double omega = 2.0 * std::numbers::pi * f;
  // A finite carrier can still overflow once multiplied by two pi.
  if (!std::isfinite(omega)) throw std::invalid_argument("Carrier phase exceeds numeric range");
  return omega;
}

// The in-phase and quadrature weights of a Debye relaxation at omega tau = x.
struct DebyeWeights {
  double real = 0.0;
  double imaginary = 0.0;
};

// At x = 0 the weights are 1 and 0, at x = 1 both are 0.5, and for large x both tend to 0. If x is
// finite but x * x overflows, both come out as 0 rather than NaN. `refusal` is the caller's
// message for a product that is not finite.
DebyeWeights debyeWeights(double omega, double tauNs, const char* refusal) {
  const double x = omega * tauNs;
  if (!std::isfinite(x)) throw std::invalid_argument(refusal);
  return {1.0 / (1.0 + x * x), x / (1.0 + x * x)};
}

// Entries past the active poles stay zero.
std::array<DebyeWeights, kMaxVolumePoles> poleWeights(const VolumeGrid& grid, double omega) {
  std::array<DebyeWeights, kMaxVolumePoles> w{};
  for (uint32_t k = 0; k < activePoles(grid); ++k)
    w[k] = debyeWeights(omega, grid.tau[k], "Material frequency exceeds numeric range");
  return w;
}

// The real part of the refractive index of the largest real and imaginary permittivity found.
double materialIndex(const MaterialScan& scan, double real, double imaginary) {
  // With real 3 and imaginary 4, the isotropic form gives sqrt((5 + 3) / 2) = 2. The anisotropic
  // form with a smallest permittivity of 2 gives sqrt(3 + 16 / 2), about 3.32.
  const double n = scan.anisotropic
                       ? std::sqrt(real + imaginary * imaginary / scan.smallestPermittivity)
                       : std::sqrt((std::hypot(real, imaginary) + real) / 2.0);
  if (!std::isfinite(n)) throw std::invalid_argument("Material index exceeds numeric range");
  return n;
}

VolumeWavelengthAssessment finishAssessment(const VolumeGrid& grid, double maxIndexFrequency,
                                            bool perCell) {
  if (!std::isfinite(maxIndexFrequency) || maxIndexFrequency <= 0.0)
    throw std::invalid_argument("Wavelength assessment exceeds numeric range");
  // The coarsest axis gives the fewest cells per wavelength. For an index of 2 at 1 GHz and a
  // spacing of 0.01 m, that is about 0.3 / (0.01 * 2) = 15 cells.
  const double spacing = std::max({grid.spacing[0], grid.spacing[1], grid.spacing[2]});
  const double cells = kSpeedOfLightMPerNs / (spacing * maxIndexFrequency);
  if (!std::isfinite(cells) || cells <= 0.0)
    throw std::invalid_argument("Wavelength sampling exceeds numeric range");
  return {cells, maxIndexFrequency, perCell};
}

// Each maximum may come from a different cell: a lossless cell of permittivity 4 and a lossy one
// of permittivity 2 are assessed as permittivity 4 with that loss. The maxima don't depend on
// frequency, so they are found once, ahead of the carrier loop.
VolumeWavelengthAssessment globalBound(const VolumeGrid& grid, const MaterialScan& scan,
                                       const std::vector<double>& carriers) {
  const uint32_t poles = activePoles(grid);
  const size_t count = grid.cells.size();
  auto largest = [&](double floor, auto valueOf) {
    return largestOverCells(count, floor, [&](size_t i) { return largestEigenvalue(valueOf(i)); });
  };
  const double permittivity = largest(1.0, [&](size_t i) { return permittivityOf(grid, i); });
  const double conductivity = largest(0.0, [&](size_t i) { return conductivityOf(grid, i); });
  std::array<double, kMaxVolumePoles> susceptibility{};
  for (uint32_t k = 0; k < poles; ++k)
    susceptibility[k] = largest(0.0, [&](size_t i) { return susceptibilityOf(grid, k, i); });
  // Kept in the order of each local cell's poles, since the carrier loop pairs the two by index.
  std::vector<std::vector<double>> localLargest(grid.local.size());
  for (size_t c = 0; c < grid.local.size(); ++c)
    for (const LocalRelaxationPole& p : grid.local[c].poles)
      localLargest[c].push_back(largestEigenvalue(p.susceptibility));

  double maxIndexFrequency = 0.0;
  for (const double f : carriers) {
    const double omega = carrierOmega(f);
    const std::array<DebyeWeights, kMaxVolumePoles> w = poleWeights(grid, omega);
    // Poles of one local cell act together and are summed; across cells only the larger sum
    // counts. Sums of (2, 0.1) and (1, 0.5) leave 2 and 0.5.
    double localReal = 0.0, localImaginary = 0.0;
    for (size_t c = 0; c < grid.local.size(); ++c) {
      double real = 0.0, imaginary = 0.0;
      for (size_t t = 0; t < grid.local[c].poles.size(); ++t) {
        const DebyeWeights d = debyeWeights(omega, grid.local[c].poles[t].tauNs,
                                            "Local material frequency exceeds numeric range");
        real += d.real * localLargest[c][t];
        imaginary += d.imaginary * localLargest[c][t];
      }
      localReal = std::max(localReal, real);
      localImaginary = std::max(localImaginary, imaginary);
    }
    double real = permittivity + localReal;
    double imaginary = kInverseEpsilon0PerNs * conductivity / omega + localImaginary;
    for (uint32_t k = 0; k < poles; ++k) {
      real += w[k].real * susceptibility[k];
      imaginary += w[k].imaginary * susceptibility[k];
    }
    // The highest carrier need not win, because the index changes with frequency: index 3 at 2 GHz
    // gives 6, index 2 at 2.5 GHz gives 5.
    maxIndexFrequency = std::max(maxIndexFrequency, materialIndex(scan, real, imaginary) * f);
  }
  return finishAssessment(grid, maxIndexFrequency, false);
}

}  // namespace

VolumeWavelengthAssessment assessVolumeWavelength(const VolumeGrid& grid,
                                                  const std::vector<double>& carriersGHz) {
  validateVolumeGrid(grid);
  requireCarriers(carriersGHz);
  const MaterialScan scan = scanMaterials(grid);
  // The per-cell path below would build its tensors without these losses, so such a grid gets the
  // global bound, marked by perCell = false.
  if (scan.scalarLossWithoutTensors) return globalBound(grid, scan, carriersGHz);

  const uint32_t poles = activePoles(grid);
  double maxIndexFrequency = 0.0;
  for (const double f : carriersGHz) {
    const double omega = carrierOmega(f);
    const double lossScale = kInverseEpsilon0PerNs / omega;
    const std::array<DebyeWeights, kMaxVolumePoles> w = poleWeights(grid, omega);
    // Builds a cell's permittivity at this carrier, with conductivity and the shared poles but
    // without the cell's local poles, which are added separately below.
    auto cellTensors = [&](size_t i, CellTensor& real, CellTensor& imaginary) {
      real = permittivityOf(grid, i);
      imaginary = scaledTensor(conductivityOf(grid, i), lossScale);
      for (uint32_t k = 0; k < poles; ++k) {
        const CellTensor chi = susceptibilityOf(grid, k, i);
        addScaled(real, chi, w[k].real);
        addScaled(imaginary, chi, w[k].imaginary);
      }
    };
    // Starts from the same floors as globalBound, 1 and 0. The two maxima are tracked
    // independently, so they can come from different cells.
    struct Peak {
      double real = 1.0;
      double imaginary = 0.0;

      void add(const CellTensor& re, const CellTensor& im) {
        real = std::max(real, largestEigenvalue(re));
        imaginary = std::max(imaginary, largestEigenvalue(im));
      }
    };
    Peak peak = reduceCells(
        grid.cells.size(), Peak{},
        [&](size_t i, Peak& p) {
          CellTensor real, imaginary;
          cellTensors(i, real, imaginary);
          p.add(real, imaginary);
        },
        [](Peak& all, const Peak& p) {
          all.real = std::max(all.real, p.real);
          all.imaginary = std::max(all.imaginary, p.imaginary);
        });
    // A cell's own relaxation terms are positive semidefinite, so they only raise what the scan
    // above found for that cell.
    for (const LocalRelaxationCell& cell : grid.local) {
      // The scan kept only maxima, so the cell's tensors are built again before its own poles are
      // added. Eigenvalues must be taken from the complete sum, not added term by term.
      CellTensor real, imaginary;
      cellTensors(cell.index, real, imaginary);
      for (const LocalRelaxationPole& p : cell.poles) {
        const DebyeWeights d =
            debyeWeights(omega, p.tauNs, "Material frequency exceeds numeric range");
        addScaled(real, p.susceptibility, d.real);
        addScaled(imaginary, p.susceptibility, d.imaginary);
      }
      peak.add(real, imaginary);
    }
    const double real = peak.real, imaginary = peak.imaginary;
    maxIndexFrequency = std::max(maxIndexFrequency, materialIndex(scan, real, imaginary) * f);
  }
  return finishAssessment(grid, maxIndexFrequency, true);
}

// Takes the global path whatever the scan says about untracked losses; the scan still supplies the
// formula choice and the smallest permittivity.
VolumeWavelengthAssessment volumeWavelengthBound(const VolumeGrid& grid,
                                                 const std::vector<double>& carriersGHz) {
  validateVolumeGrid(grid);
  requireCarriers(carriersGHz);
  return globalBound(grid, scanMaterials(grid), carriersGHz);
}

}  // namespace pelk
