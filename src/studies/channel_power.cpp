/*
 * Handles the power of two coherent channels as a Hermitian quadratic form in their complex
 * amplitudes. channelPowerForm builds the form from four powers, value evaluates it, and the
 * superpose overloads combine channel data linearly with weight w on the second channel.
 * coherentEnergyBound compares two such forms over all amplitude mixes.
 */
#include "studies/channel_power.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {

namespace {

constexpr double kDarkChannelRatio = 1e-10;

bool finite(std::complex<double> c) { return std::isfinite(c.real()) && std::isfinite(c.imag()); }

}  // namespace

double ChannelPowerForm::value(std::complex<double> a0, std::complex<double> a1) const {
  if (!finite(a0) || !finite(a1))
    throw std::invalid_argument("Non-finite scattering power coefficient");
  // The cross term depends on the relative phase: a1 = a0 = 1 adds 2 cr, while a1 = i adds -2 ci.
  const double v = q0 * std::norm(a0) + q1 * std::norm(a1) +
                   2.0 * (std::conj(a0) * std::complex<double>(cr, ci) * a1).real();
  if (!std::isfinite(v)) throw std::overflow_error("Scattering power overflow");
  return v;
}

// sumPower belongs to amplitudes (1, 1) and quadraturePower to (1, i). With q0 = 1, q1 = 2, sum 5
// and quadrature 1, both cr and ci come out as 1.
ChannelPowerForm channelPowerForm(double q0, double q1, double sumPower, double quadraturePower) {
  return {q0, q1, (sumPower - q0 - q1) / 2.0, -(quadraturePower - q0 - q1) / 2.0};
}

std::vector<VolumePhasor> superpose(const std::vector<VolumePhasor>& ch0,
                                    const std::vector<VolumePhasor>& ch1, std::complex<double> w) {
  // The result takes its length from ch0; entries beyond the end of ch1 keep their default value.
  std::vector<VolumePhasor> out(ch0.size());
  for (std::size_t i = 0; i < ch0.size() && i < ch1.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      out[i].electric[c] = ch0[i].electric[c] + w * ch1[i].electric[c];
      out[i].magnetic[c] = ch0[i].magnetic[c] + w * ch1[i].magnetic[c];
    }
  return out;
}

std::vector<std::complex<double>> superpose(const std::vector<std::complex<double>>& ch0,
                                            const std::vector<std::complex<double>>& ch1,
                                            std::complex<double> w) {
  std::vector<std::complex<double>> out(ch0.size());
  for (std::size_t i = 0; i < ch0.size() && i < ch1.size(); ++i) out[i] = ch0[i] + w * ch1[i];
  return out;
}

std::vector<LatticeFluxValue> superpose(const std::vector<LatticeFluxValue>& ch0,
                                        const std::vector<LatticeFluxValue>& ch1,
                                        std::complex<double> w) {
  std::vector<LatticeFluxValue> out(ch0.size());
  for (std::size_t i = 0; i < ch0.size() && i < ch1.size(); ++i)
    out[i] = {ch0[i].electric + w * ch1[i].electric, ch0[i].magnetic + w * ch1[i].magnetic};
  return out;
}

// Returns the largest |q| / r that any mix of the two channels can reach, found as the largest
// eigenvalue magnitude of q after r is reduced to the identity.
double coherentEnergyBound(const ChannelPowerForm& q, const ChannelPowerForm& r) {
  for (const double v : {q.q0, q.q1, q.cr, q.ci, r.q0, r.q1, r.cr, r.ci})
    if (!std::isfinite(v)) throw std::invalid_argument("Non-finite coherent energy quadratic");
  // Dividing both forms by the largest reference coefficient leaves the ratio unchanged and keeps
  // the products below in range.
  const double g = std::max({std::fabs(r.q0), std::fabs(r.q1), std::hypot(r.cr, r.ci)});
  if (!(g > 0.0)) throw std::invalid_argument("No interacting power to normalize energy closure");
  const double r0 = r.q0 / g, r1 = r.q1 / g;
  const std::complex<double> rc(r.cr / g, r.ci / g);
  // The determinant must exceed the squared trace times the ratio; otherwise some mix carries
  // almost no reference power and the bound would blow up. Equal channels with |rc| = r0 have
  // determinant 0 and are refused.
  if (r0 <= 0.0 || r1 <= 0.0 ||
      (r0 + r1) * (r0 + r1) * kDarkChannelRatio >= r0 * r1 - std::norm(rc))
    throw std::invalid_argument("Energy reference has an unresolved dark or nonpassive channel");
  // R = L L^H with L = [[l00, 0], [l10, l11]].
  const double l00 = std::sqrt(r0);
  const std::complex<double> l10 = std::conj(rc) / l00;
  // The root's argument is the determinant over r0, positive after the check above.
  const double l11 = std::sqrt(r1 - std::norm(l10));
  // M = L^-1 (Q / g) L^-H; Q's upper entry is cr + i ci.
  const double q00 = q.q0 / g, q11 = q.q1 / g;
  const std::complex<double> q01(q.cr / g, q.ci / g);
  // L^-1 = [[1 / l00, 0], [-l10 / (l00 l11), 1 / l11]].
  const std::complex<double> a10 = -l10 / (l00 * l11);
  const double a00 = 1.0 / l00, a11 = 1.0 / l11;
  // X = L^-1 Q.
  const std::complex<double> x00 = a00 * q00, x01 = a00 * q01;
  const std::complex<double> x10 = a10 * q00 + a11 * std::conj(q01);
  const std::complex<double> x11 = a10 * q01 + a11 * q11;
  // M = X L^-H, (L^-H)_{jk} = conj((L^-1)_{kj}).
  const std::complex<double> m00 = x00 * a00;
  const std::complex<double> m01 = x00 * std::conj(a10) + x01 * a11;
  const std::complex<double> m11 = x10 * std::conj(a10) + x11 * a11;
  // Larger eigenvalue magnitude of a Hermitian 2 x 2 matrix: for a diagonal of 3 and -1 it is (2 +
  // 4) / 2 = 3.
  const double result =
      (std::abs(m00 + m11) + std::hypot(std::abs(m00 - m11), 2.0 * std::abs(m01))) / 2.0;
  if (!std::isfinite(result)) throw std::overflow_error("Coherent energy bound overflow");
  return result;
}

}  // namespace pelk
