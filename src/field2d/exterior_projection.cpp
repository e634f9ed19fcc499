// The outgoing field outside a closed contour from the fields on it: Green's second identity with
// the 2D free-space Green's function G = (i/4) H0(kR), time factor exp(-i w t).
#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "field2d/contour_flux.hpp"
#include "model/physical_constants.hpp"

namespace pelk {
namespace {

constexpr double kClosestReceiver = 1e-8;  // wavelengths

// The outgoing Hankel function of the first kind, J + iY.
std::complex<double> hankel(unsigned order, double x) {
  return {std::cyl_bessel_j(double(order), x), std::cyl_neumann(double(order), x)};
}

}  // namespace

std::complex<double> projectExteriorField(const std::vector<ContourSample>& contour,
                                          const std::vector<ContourPhasor>& fields,
                                          double wavelength, glm::dvec2 receiver) {
  if (!std::isfinite(wavelength) || !(wavelength > 0.0) || !std::isfinite(receiver.x) ||
      !std::isfinite(receiver.y))
    throw std::runtime_error("Invalid exterior field wavelength or receiver");
  closedContourFlux(contour, fields, fields);  // for its checks of the contour and the fields
  double outside = -std::numeric_limits<double>::infinity();
  for (const ContourSample& s : contour) {
    outside = std::max(outside, glm::dot(receiver - glm::dvec2(s.x, s.y), glm::dvec2(s.nx, s.ny)));
  }
  if (outside <= 0.0) throw std::runtime_error("Exterior receiver must be outside the contour");
  const double k = kTwoPi / wavelength;
  const std::complex<double> i(0.0, 1.0);
  std::complex<double> u(0.0, 0.0);
  for (size_t j = 0; j < contour.size(); ++j) {
    const ContourSample& s = contour[j];
    const ContourPhasor& X = fields[j];
    const glm::dvec2 d = receiver - glm::dvec2(s.x, s.y);
    const double r = glm::length(d);
    if (r < wavelength * kClosestReceiver)
      throw std::runtime_error("Receiver is too close to a contour sample");
    const double cosine = glm::dot(glm::dvec2(s.nx, s.ny), d) / r;
    const std::complex<double> g = i / 4.0 * hankel(0, k * r);
    const std::complex<double> dg = i * k / 4.0 * hankel(1, k * r) * cosine;
    // The outward normal derivative of the out-of-plane field, from the in-plane components.
    const std::complex<double> normalDerivative = i * k * (double(s.ny) * X.x - double(s.nx) * X.y);
    u += s.weight * (dg * X.z - g * normalDerivative);
  }
  if (!std::isfinite(u.real()) || !std::isfinite(u.imag()))
    throw std::runtime_error("Exterior projection overflow");
  return u;
}

}  // namespace pelk
