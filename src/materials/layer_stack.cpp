/*
 * Computes the plane-wave reflection and transmission of a layered wall for both polarisations.
 * layerStackTransmission checks the input, turns each layer into a complex normal wavenumber
 * relative to free space and two admittances, and runs the same recursion once per polarisation.
 * The recursion works in double, and its results are narrowed to float at the end. Frequency in
 * GHz and times in ns make omega times tau dimensionless.
 */
#include "materials/layer_stack.hpp"

#include "model/physical_constants.hpp"
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

using Complex = std::complex<double>;

// Grazing incidence is evaluated just off the face so that the air admittance stays nonzero.
constexpr double kMinIncidenceCosine = 0.0001;

struct Coefficients {
  Complex reflection;
  Complex transmission;
};

bool finiteAtLeast(float x, float lo) { return std::isfinite(x) && x >= lo; }

// Transmission-line recursion from the exit face back to the entry face.
Coefficients stackRecursion(const std::vector<Complex>& admittance, const std::vector<Complex>& q,
                            const std::vector<double>& thickness, double airAdmittance, double k0) {
  // Needs at least one layer, which the caller ensures by returning early for an empty stack. A
  // quarter-wave layer of admittance 2 at normal incidence starts with gamma 1/3 and transmission
  // 4/3, then has r = -1/3 and p2 = -1, so d is 10/9 and the results are -0.6 and -0.8j.
  const size_t n = admittance.size();
  Complex gamma = (admittance[n - 1] - airAdmittance) / (admittance[n - 1] + airAdmittance);
  Complex transmission = 2.0 * admittance[n - 1] / (admittance[n - 1] + airAdmittance);
  for (size_t i = n; i-- > 0;) {
    const Complex before = i > 0 ? admittance[i - 1] : Complex(airAdmittance, 0.0);
    const Complex r = (before - admittance[i]) / (before + admittance[i]);
    const Complex t = 2.0 * before / (before + admittance[i]);
    const Complex p = std::exp(Complex(0.0, -k0 * thickness[i]) * q[i]);
    const Complex p2 = p * p;
    // Gathers the repeated reflections inside layer i. It needs the gamma from behind the layer,
    // so it is formed before gamma is overwritten.
    const Complex d = 1.0 + r * gamma * p2;
    transmission = t * transmission * p / d;
    gamma = (r + gamma * p2) / d;
  }
  return {gamma, transmission};
}

std::complex<float> single(Complex z) {
  return {static_cast<float>(z.real()), static_cast<float>(z.imag())};
}

}  // namespace

LayerStackResponse layerStackTransmission(const std::vector<WallLayer>& layers, float frequencyGHz,
                                          float incidenceCosine, bool reverse) {
  if (!std::isfinite(frequencyGHz) || frequencyGHz <= 0.0f || !std::isfinite(incidenceCosine) ||
      incidenceCosine < 0.0f || incidenceCosine > 1.0f || layers.size() > kMaxStackLayers) {
    throw std::runtime_error("Invalid RF layer frequency, incidence or stack");
  }
  if (layers.empty()) return {};

  const double c = std::max(static_cast<double>(incidenceCosine), kMinIncidenceCosine);
  const double sin2 = 1.0 - c * c;
  const double omega = 2.0 * kPi * frequencyGHz;
  const double k0 = omega / kSpeedOfLightMPerNs;

  const size_t n = layers.size();
  std::vector<Complex> q, admittanceTE, admittanceTM;
  std::vector<double> thickness;
  for (size_t h = 0; h < n; ++h) {
    const WallLayer& layer = layers[reverse ? n - 1 - h : h];
    if (!std::isfinite(layer.thickness) || layer.thickness <= 0.0f ||
        !finiteAtLeast(layer.epsilon, 1.0f) || !finiteAtLeast(layer.sigma, 0.0f) ||
        !finiteAtLeast(layer.debyeDelta, 0.0f) || !std::isfinite(layer.debyeTauNs) ||
        layer.debyeTauNs <= 0.0f) {
      throw std::runtime_error("Invalid passive RF layer");
    }
    const Complex chi = static_cast<double>(layer.debyeDelta) /
                        Complex(1.0, omega * static_cast<double>(layer.debyeTauNs));
    const Complex epsilonC(layer.epsilon + chi.real(),
                           chi.imag() - kInverseEpsilon0PerNs * layer.sigma / omega);
    // The imaginary part of epsilonC is never positive, so that of the principal root is not
    // either, and the wave decays with depth in stackRecursion.
    const Complex normal = std::sqrt(epsilonC - sin2);
    q.push_back(normal);
    admittanceTE.push_back(normal);
    admittanceTM.push_back(normal / epsilonC);
    thickness.push_back(layer.thickness);
  }

  // Air has permittivity 1, so its admittance is c in both polarisations and the two calls can
  // share it.
  const Coefficients te = stackRecursion(admittanceTE, q, thickness, c, k0);
  const Coefficients tm = stackRecursion(admittanceTM, q, thickness, c, k0);
  return {single(te.reflection), single(tm.reflection), single(te.transmission),
          single(tm.transmission)};
}

}  // namespace pelk
