/*
 * Decides whether an incident plane wave can run on a grid, throwing std::runtime_error with the
 * reason at the first rule broken. validateIllumination checks the scalar settings, the surface (a
 * closed box or one sheet), the wavevector and amplitude, then the discrete dispersion relation
 * and, on request, the scatterer margins. The scalar checks come first because later steps index
 * arrays with w.axis. validateCompositeIllumination applies the same checks to a primary wave and
 * to further waves on its surface.
 */
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "volume/illumination.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

using std::numbers::pi;
using Complex = std::complex<double>;

// Cycles per time step, kept under the sampling limit of 0.5.
constexpr double kMaxFrequencyTimesDt = 0.45;
constexpr double kMaxRampCycles = 1e6;
constexpr double kQuarterCell = 0.25;
constexpr double kFaceTolerance = 1e-10;  // cells
constexpr double kLeastBoxCells = 5.0;
constexpr double kLargestPhasePerCell = 1.0;  // growth, nepers per cell
constexpr double kTransversePeriodTolerance = 1e-8;
constexpr double kLargestPolarization2 = 1e12;
// The field may fall by 10^4 across the grid and reach at most 10^6.
const double kLargestDecay = std::log(1e4);
const double kLargestLogAmplitude = std::log(1e6);
constexpr double kDispersionTolerance = 1e-7;
constexpr double kScattererMargin = 2.0;  // cells

[[noreturn]] void refuse(const char* sentence) { throw std::runtime_error(sentence); }

bool finite(const Complex& z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// Accepts 12.25 but refuses 12.75, because a face is compared with the quarter point above its own
// floor.
bool onQuarterCell(double face) {
  return std::isfinite(face) &&
         std::fabs(face - (std::floor(face) + kQuarterCell)) <= kFaceTolerance;
}

void checkClosedSurface(const VolumeGrid& g, const VolumeIllumination& w) {
  if (g.periodic || g.periodicAxes != 0)
    refuse("Closed illumination requires nonperiodic boundaries");
  const double A = g.pmlCells;
  for (int a = 0; a < 3; ++a) {
    const double low = w.boxLow[a], high = w.boxHigh[a];
    // With 40 cells and an 8-cell absorber, low must exceed 10 and high stay below 29, so the
    // widest box runs from 10.25 to 28.25.
    if (!onQuarterCell(low) || !onQuarterCell(high) || !(low > A + 2.0) ||
        !(high < double(g.size[a]) - A - 3.0) || !(high - low >= kLeastBoxCells))
      refuse("Closed illumination needs quarter-cell faces and a clear absorber margin");
  }
  for (const VolumeSource& s : g.sources)
    for (int a = 0; a < 3; ++a) {
      const auto [low, high] = currentSupportInterval(g, s, a);
      const double d = g.spacing[a];
      // Box faces are held in cells and scaled by the spacing here; two clear cells must remain
      // between them and the current on either side.
      if (!(w.boxLow[a] * d < low - 2.0 * d && high + 2.0 * d < w.boxHigh[a] * d))
        refuse("Current support reaches closed illumination surface");
    }
}

void checkSheet(const VolumeGrid& g, const VolumeIllumination& w) {
  if (!g.sources.empty()) refuse("Invalid plane-wave study");
  const double A = g.pmlCells;
  const int m = w.axis;
  // The wave's own axis must be nonperiodic and the other two periodic; one wrong axis clears the
  // flag.
  bool periodicAcross = !isPeriodicAxis(g, m);
  for (int a = 0; a < 3; ++a)
    if (a != m) periodicAcross = periodicAcross && isPeriodicAxis(g, a);
  if (!std::isfinite(w.sheetPosition) || !(A + 1.0 < w.sheetPosition) ||
      !(w.sheetPosition < double(g.size[m]) - A - 2.0) || !periodicAcross)
    refuse("Invalid plane-wave sheet");
}

void checkWavevector(const VolumeGrid& g, const VolumeIllumination& w) {
  for (int a = 0; a < 3; ++a) {
    const Complex k = w.wavevector[a];
    const double d = g.spacing[a];
    if (!finite(k) || !finite(w.polarization[a])) refuse("Nonfinite plane-wave input");
    // A real phase of pi or more per cell would alias on the grid.
    if (std::fabs(d * k.real()) >= pi || std::fabs(d * k.imag()) > kLargestPhasePerCell)
      refuse("Unresolved plane-wave input");
    if (w.closed) continue;
    if (a == w.axis) {
      // A zero component is refused as well, since it neither advances nor decays along the axis.
      if (!(k.imag() <= 0.0 && k.real() >= 0.0) || (k.imag() == 0.0 && k.real() == 0.0))
        refuse("Plane wave must propagate or decay away from the source sheet");
    } else {
      // Across 0.2 m, k = 2 pi / 0.2 (about 31.4 per metre) is one period and passes; 1.5 periods
      // would not join up at the periodic boundary.
      const double periods = double(g.size[a]) * d * k.real() / (2.0 * pi);
      if (k.imag() != 0.0 || std::fabs(periods - std::round(periods)) > kTransversePeriodTolerance)
        refuse("Plane wave does not match transverse periods");
    }
  }
}

void checkScatterers(const VolumeGrid& g, const VolumeIllumination& w) {
  // Per axis, the cell indices a material cell may take; only the others need a look.
  std::array<std::vector<char>, 3> clear;
  // For a closed box from 10.25 to 28.25 the clear indices are 13 to 26. On a sheet's transverse
  // axes every index stays clear.
  for (int a = 0; a < 3; ++a) {
    clear[a].assign(size_t(g.size[a]), 1);
    for (int32_t i = 0; i < g.size[a]; ++i) {
      if (w.closed)
        clear[a][i] = w.boxLow[a] + kScattererMargin < i && i < w.boxHigh[a] - kScattererMargin;
      else if (a == w.axis)
        clear[a][i] =
            w.sheetPosition + kScattererMargin < i && i < double(g.size[a]) - g.pmlCells - 3.0;
    }
  }
  const char* sentence = w.closed
                             ? "Scatterer reaches the illumination surface; enlarge the closed box"
                             : "Sheet scatterer needs clear source and absorber margins";
  // Counts with x fastest and must also advance for cells that pass, so it sits in the loop
  // header.
  uint64_t index = 0;
  for (int32_t z = 0; z < g.size[2]; ++z)
    for (int32_t y = 0; y < g.size[1]; ++y)
      for (int32_t x = 0; x < g.size[0]; ++x, ++index)
        if (!(clear[0][x] && clear[1][y] && clear[2][z]) && g.isMaterialCell(index))
          refuse(sentence);
}

}  // namespace

void VolumeGrid::validateIllumination(const VolumeIllumination& w, bool scatterers) const {
  if (w.axis < 0 || w.axis > 2 || !std::isfinite(w.frequency) || w.frequency <= 0.0 ||
      !(double(dt) * w.frequency < kMaxFrequencyTimesDt) || !std::isfinite(w.rampCycles) ||
      w.rampCycles < 0.0 || w.rampCycles > kMaxRampCycles)
    refuse("Invalid plane-wave study");
  if (w.closed)
    checkClosedSurface(*this, w);
  else
    checkSheet(*this, w);
  checkWavevector(*this, w);
  double p2 = 0.0;
  for (const Complex& e : w.polarization) p2 += std::norm(e);
  if (!(p2 > 0.0 && p2 <= kLargestPolarization2)) refuse("Invalid plane-wave amplitude");
  if (w.closed) {
    double decay = 0.0, growth = 0.0;
    for (int a = 0; a < 3; ++a) {
      // The log change of the amplitude across the grid on one axis. A 47-cell axis at 0.2 nepers
      // per cell gives 9.2, just inside ln(1e4) = 9.21.
      const double g = double(size[a] - 1) * double(spacing[a]) * w.wavevector[a].imag();
      decay += std::fabs(g);
      growth += std::max(g, 0.0);
    }
    // Half the log of p2 is the log of the polarization's length, so adding growth gives the log
    // of the peak amplitude.
    if (decay > kLargestDecay || 0.5 * std::log(p2) + growth > kLargestLogAmplitude)
      refuse("Closed evanescent field exceeds amplitude or dynamic-range bounds");
  }
  const ComplexVector3 K = discreteWavevector(*this, w);
  const double F = discreteFrequency(*this, w.frequency);
  Complex kk = 0.0, ke = 0.0;
  double k2 = 0.0;
  for (int a = 0; a < 3; ++a) {
    // Taken without conjugates, so an evanescent wave's complex components can still sum to F
    // squared; k2 uses magnitudes and only scales the transversality tolerance.
    kk += K[a] * K[a];
    ke += K[a] * w.polarization[a];
    k2 += std::norm(K[a]);
  }
  if (std::abs(kk - F * F) > kDispersionTolerance * F * F ||
      std::abs(ke) > kDispersionTolerance * std::sqrt(k2 * p2))
    refuse("Plane wave violates discrete vacuum dispersion or transversality");
  if (scatterers) checkScatterers(*this, w);
}

void VolumeGrid::validateCompositeIllumination() const {
  if (compositeWaves.size() > kMaxCompositeWaves ||
      (!compositeWaves.empty() && !illuminationEnabled))
    refuse("Composite illumination requires one primary wave and at most 31 additional waves");
  if (!illuminationEnabled) return;
  const VolumeIllumination& primary = illumination;
  validateIllumination(primary, true);
  for (const VolumeIllumination& w : compositeWaves) {
    // The comparisons are exact, so a frequency that differs in its last bit is refused. Axis and
    // sheet position count only for an open sheet.
    const bool sameSurface =
        w.frequency == primary.frequency && w.closed == primary.closed &&
        w.boxLow == primary.boxLow && w.boxHigh == primary.boxHigh &&
        (w.closed || (w.axis == primary.axis && w.sheetPosition == primary.sheetPosition));
    if (!sameSurface) refuse("Composite waves must share one frequency and TF/SF surface");
    // The scatterer scan depends on the surface alone, which was just matched to the primary's, so
    // it is not repeated.
    validateIllumination(w, false);
  }
}

}  // namespace pelk
