/*
 * Builds incident waves for the total-field box from the wavenumbers that the grid's finite
 * differences see rather than the continuous ones. The plane-wave builder solves for k along the
 * direction, the evanescent one derives an imaginary wavenumber on its decay axis, and both remove
 * the longitudinal part of the polarization and restore its norm. The elliptical builder starts
 * from a linear plane wave and replaces its polarization. placeStudyBox can afterwards move a
 * wave's box inward and set its ramp.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "volume/illumination.hpp"

namespace pelk {
namespace {

using std::numbers::pi;
using Complex = std::complex<double>;

constexpr double kMaxFrequencyTimesDt = 0.45;  // GHz x ns: well inside the Nyquist limit
// This limit and the next apply to squared lengths: a direction shorter than 1e-12 or a
// polarization longer than 1e6 is refused.
constexpr double kShortestDirection2 = 1e-24;
constexpr double kLargestPolarization2 = 1e12;
constexpr double kLargestWavenumber = 1e100;  // rad/m
constexpr int kBisectionHalvings = 100;
// Total-field box faces, in cells inside the absorber, and the least room between them.
constexpr double kBoxLowMargin = 4.25;
constexpr double kBoxHighMargin = 5.75;
constexpr double kLeastBoxCells = 5.0;
constexpr double kTransverseShare = 1e-10;  // of |P|^2 left once the longitudinal part is gone
constexpr double kEvanescentTransverseShare = 1e-20;
constexpr double kLargestEllipticity = 45.0;  // degrees: circular
constexpr double kLargestAmplitude = 1e6;
constexpr double kShortestReference = 1e-12;

bool anyPeriodicAxis(const VolumeGrid& grid) { return grid.periodic || grid.periodicAxes != 0; }

bool finite(const Complex& z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

double norm2(const ComplexVector3& v) {
  return std::norm(v[0]) + std::norm(v[1]) + std::norm(v[2]);
}

// Bilinear, no conjugate: the product the dispersion relation and transversality use.
Complex bilinear(const ComplexVector3& a, const ComplexVector3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// With 8 absorber cells and 60 cells on an axis the faces lie at 12.25 and 46.25. Yee samples sit
// on whole and half cells, so none falls on a face and each is clearly inside or outside.
void placeClosedBox(const VolumeGrid& grid, VolumeIllumination& wave) {
  for (int a = 0; a < 3; ++a) {
    wave.boxLow[a] = double(grid.pmlCells) + kBoxLowMargin;
    wave.boxHigh[a] = double(grid.size[a]) - double(grid.pmlCells) - kBoxHighMargin;
  }
}

}  // namespace

void placeStudyBox(const VolumeGrid& grid, VolumeIllumination& wave) {
  // The box is six cells shorter per axis than the closed builder's, and its room is not tested
  // here: an axis with 11 cells between the faces there has 5 here.
  for (int a = 0; a < 3; ++a) {
    wave.boxLow[a] = double(grid.pmlCells) + kStudyBoxLowCells;
    wave.boxHigh[a] = double(grid.size[a]) - double(grid.pmlCells) - kStudyBoxHighCells;
  }
  wave.rampCycles = kStudyRampCycles;
}

VolumeIllumination makeClosedIllumination(const VolumeGrid& grid,
                                          const std::array<double, 3>& direction,
                                          const ComplexVector3& polarization, double frequencyGHz) {
  const double f = frequencyGHz, dt = grid.dt;
  if (!(std::isfinite(f) && f > 0.0) || !(std::isfinite(dt) && dt > 0.0) ||
      !(f * dt < kMaxFrequencyTimesDt) || anyPeriodicAxis(grid))
    throw std::invalid_argument("Invalid closed illumination frequency or domain");
  std::array<double, 3> d{};
  for (int a = 0; a < 3; ++a) {
    d[a] = grid.spacing[a];
    if (!std::isfinite(direction[a]) || !finite(polarization[a]) || !std::isfinite(d[a]) ||
        d[a] <= 0.0)
      throw std::invalid_argument("Invalid illumination direction or polarization");
  }
  const double u2 =
      direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2];
  const double p2 = norm2(polarization);
  if (!(std::isfinite(u2) && u2 >= kShortestDirection2) ||
      !(std::isfinite(p2) && p2 > 0.0 && p2 <= kLargestPolarization2))
    throw std::invalid_argument("Invalid illumination amplitude or direction");
  std::array<double, 3> u{};
  double kmax = kLargestWavenumber;
  for (int a = 0; a < 3; ++a) {
    u[a] = direction[a] / std::sqrt(u2);
    // Up to kmax each sine argument stays within pi / 2, so discrete2 rises steadily and F * F is
    // met at one k at most. Along x with 0.001 m cells, kmax is pi / 0.001, about 3142 rad/m.
    if (u[a] != 0.0) kmax = std::min(kmax, pi / (std::fabs(u[a]) * d[a]));
  }
  // The squared discrete wavenumber of k u: what the Yee differences see of the wave.
  auto discrete2 = [&](double k) {
    double s = 0.0;
    for (int a = 0; a < 3; ++a) {
      const double v = 2.0 / d[a] * std::sin(k * u[a] * d[a] / 2.0);
      s += v * v;
    }
    return s;
  };
  const double F = discreteFrequency(grid, f);
  // In the same example discrete2(kmax) is (2 / 0.001)^2, so F must stay below 2000 rad/m or the
  // bisection would have no root to find.
  if (F * F >= discrete2(kmax))
    throw std::invalid_argument("Illumination is unresolved on this grid");
  // The loop keeps discrete2(low) < F * F <= discrete2(high), which holds at the start since
  // discrete2(0) is 0 and kmax was tested above.
  double low = 0.0, high = kmax;
  for (int i = 0; i < kBisectionHalvings; ++i) {
    const double m = 0.5 * (low + high);
    (discrete2(m) >= F * F ? high : low) = m;
  }
  const double k = 0.5 * (low + high);

  VolumeIllumination wave;
  wave.frequency = f;
  wave.closed = true;
  std::array<double, 3> n{};  // the discrete direction, K / F
  for (int a = 0; a < 3; ++a) {
    wave.wavevector[a] = k * u[a];
    // Because discrete2(k) matches F * F, n has unit length. It can differ from u on an oblique
    // path, and the projection below needs n for the field to be transverse in the grid's own
    // differences.
    n[a] = 2.0 / d[a] * std::sin(k * u[a] * d[a] / 2.0) / F;
  }
  placeClosedBox(grid, wave);
  for (int a = 0; a < 3; ++a)
    if (wave.boxHigh[a] - wave.boxLow[a] < kLeastBoxCells)
      throw std::invalid_argument("Illumination requires more interior cells");
  const Complex along = n[0] * polarization[0] + n[1] * polarization[1] + n[2] * polarization[2];
  ComplexVector3 e{};
  for (int a = 0; a < 3; ++a) e[a] = polarization[a] - n[a] * along;
  const double e2 = norm2(e);
  if (e2 < kTransverseShare * p2)
    throw std::invalid_argument("Choose an electric polarization transverse to propagation");
  // A polarization (1, 0, 1) with n along z leaves e = (1, 0, 0); the scale sqrt(2 / 1) brings the
  // norm back to that of the input.
  const double scale = std::sqrt(p2 / e2);
  for (int a = 0; a < 3; ++a) wave.polarization[a] = e[a] * scale;
  return wave;
}

VolumeIllumination makeEvanescentIllumination(const VolumeGrid& grid, int32_t decayAxis,
                                              const std::array<double, 3>& wavevector,
                                              const ComplexVector3& polarization,
                                              double frequencyGHz,
                                              const std::array<double, 3>& centreM, int32_t side) {
  const double f = frequencyGHz, dt = grid.dt;
  const int m = decayAxis;
  // The wavevector's component on the decay axis must be exactly zero because it is computed below
  // from the other two.
  if ((side != 1 && side != -1) || m < 0 || m > 2 || anyPeriodicAxis(grid) ||
      !(std::isfinite(f) && f > 0.0) || !(std::isfinite(dt) && dt > 0.0) ||
      !(dt * f < kMaxFrequencyTimesDt) || wavevector[m] != 0.0)
    throw std::invalid_argument("Invalid evanescent illumination domain or frequency");
  const double F = discreteFrequency(grid, f);
  VolumeIllumination wave;
  wave.axis = m;
  wave.frequency = f;
  wave.closed = true;
  ComplexVector3 K{};
  double transverse2 = 0.0;
  for (int a = 0; a < 3; ++a) {
    const double d = grid.spacing[a], q = wavevector[a], c = centreM[a];
    if (!std::isfinite(q) || !std::isfinite(c) || c < 0.0 || c > double(grid.size[a] - 1) * d ||
        !finite(polarization[a]) || !(std::fabs(q * d) < pi))
      throw std::invalid_argument("Invalid evanescent wavevector, center or polarization");
    wave.wavevector[a] = q;
    const double k = 2.0 / d * std::sin(q * d / 2.0);
    K[a] = k;
    transverse2 += k * k;
  }
  placeClosedBox(grid, wave);
  const double p2 = norm2(polarization);
  // Equality is refused as well: with transverse2 = F * F, kappa would be zero and the wave would
  // not decay.
  if (!(std::isfinite(p2) && p2 > 0.0 && p2 <= kLargestPolarization2) || !(transverse2 > F * F))
    throw std::invalid_argument("Illumination is not a finite nonzero evanescent mode");
  // A transverse wavenumber beyond the carrier's leaves an imaginary one along the decay axis;
  // K_m = (2 / d) sin(k_m d / 2) holds for the imaginary k_m below, so K . K = F^2 exactly and
  // the field falls toward `side`.
  const double kappa = std::sqrt(transverse2 - F * F), dm = grid.spacing[m];
  K[m] = Complex(0.0, -side * kappa);
  // For side = 1 the imaginary part is negative, and illuminationField multiplies by exp of the
  // imaginary part of k . p, so the field shrinks as the coordinate grows. With kappa * dm = 1 its
  // size is 2 * asinh(0.5) / dm, about 0.962 / dm.
  wave.wavevector[m] = Complex(0.0, 2.0 / dm * std::asinh(-side * kappa * dm / 2.0));
  // K . K equals F * F without conjugation, so this division makes K . e vanish; a conjugated
  // product would give another sum for the imaginary K[m].
  const Complex along = bilinear(K, polarization) / (F * F);
  ComplexVector3 e{};
  for (int a = 0; a < 3; ++a) e[a] = polarization[a] - K[a] * along;
  const double e2 = norm2(e);
  if (!std::isfinite(e2) || e2 <= kEvanescentTransverseShare * p2)
    throw std::invalid_argument("Evanescent polarization is longitudinal");
  // Shift the phase reference from the grid origin to the centre point.
  Complex kc = 0.0;
  for (int a = 0; a < 3; ++a) kc += wave.wavevector[a] * centreM[a];
  // The field carries exp(-i k . p), so exp(i k . c) cancels it at the centre; with a complex k
  // this corrects the magnitude as well as the phase.
  const Complex shift = std::sqrt(p2 / e2) * std::exp(Complex(0.0, 1.0) * kc);
  for (int a = 0; a < 3; ++a) wave.polarization[a] = e[a] * shift;
  grid.validateIllumination(wave, false);
  return wave;
}

VolumeIllumination makeEllipticalIllumination(const VolumeGrid& grid,
                                              const std::array<double, 3>& direction,
                                              const std::array<double, 3>& referenceAxis,
                                              double frequencyGHz, double ellipticityDeg,
                                              double amplitude, double phaseDeg) {
  if (!std::isfinite(ellipticityDeg) || std::fabs(ellipticityDeg) > kLargestEllipticity ||
      !std::isfinite(amplitude) || amplitude <= 0.0 || amplitude > kLargestAmplitude ||
      !std::isfinite(phaseDeg))
    throw std::invalid_argument("Invalid illumination ellipse, amplitude or phase");
  const double r = std::hypot(referenceAxis[0], referenceAxis[1], referenceAxis[2]);
  if (!std::isfinite(r) || r < kShortestReference)
    throw std::invalid_argument("Invalid polarization reference axis");
  VolumeIllumination wave = makeClosedIllumination(
      grid, direction, {referenceAxis[0] / r, referenceAxis[1] / r, referenceAxis[2] / r},
      frequencyGHz);
  // The reference passed in is real with length 1, so the polarization is too, and dropping the
  // imaginary parts loses nothing.
  const std::array<double, 3> e1{wave.polarization[0].real(), wave.polarization[1].real(),
                                 wave.polarization[2].real()};
  const ComplexVector3 K = discreteWavevector(grid, wave);
  const double length = std::hypot(K[0].real(), K[1].real(), K[2].real());
  const std::array<double, 3> u{K[0].real() / length, K[1].real() / length, K[2].real() / length};
  // u comes from the discrete K and is normal to e1, which makes e2 a unit vector normal to both.
  const std::array<double, 3> e2{u[1] * e1[2] - u[2] * e1[1], u[2] * e1[0] - u[0] * e1[2],
                                 u[0] * e1[1] - u[1] * e1[0]};
  const double chi = ellipticityDeg * pi / 180.0;
  const double phi = std::fmod(phaseDeg, 360.0) * pi / 180.0;
  const Complex scale = amplitude * std::exp(Complex(0.0, phi));
  // The phasor's norm stays at amplitude, with the two axes a quarter cycle apart. The peak field
  // can be lower: amplitude 2 at 45 degrees gives both axes 1.414, a circle, while at 0 degrees e2
  // drops out and the peak is 2.
  for (int a = 0; a < 3; ++a)
    wave.polarization[a] = scale * Complex(std::cos(chi) * e1[a], std::sin(chi) * e2[a]);
  return wave;
}

}  // namespace pelk
