/*
 * Rotates a plane tensor out of its principal axes and mixes layered tensors across an interface.
 * The mixture works in the frame of normal n and tangent t, sums three fraction-weighted
 * quantities over the entries, and turns the result back to plan axes. Both functions throw on bad
 * input.
 */
#include <glm/geometric.hpp>

#include <cmath>
#include <stdexcept>

#include "materials/material_raster.hpp"
#include "model/physical_constants.hpp"

namespace pelk {
namespace {

constexpr double kMinNormal = 1e-12;
constexpr double kFractionSumTolerance = 1e-8;

bool finite(const MixtureEntry& e) {
  return std::isfinite(e.xx) && std::isfinite(e.xy) && std::isfinite(e.yy) &&
         std::isfinite(e.fraction);
}

}  // namespace

PlanTensor inPlaneTensor(double a, double b, double thetaDeg) {
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(thetaDeg) || !(a > 0.0) ||
      !(b > 0.0)) {
    throw std::runtime_error("Invalid principal tensor values or orientation");
  }
  // Principal values 4 and 2 at 45 degrees give 3, 1, 3 in the returned order.
  const double c = std::cos(thetaDeg * kDegreesToRadians), s = std::sin(thetaDeg * kDegreesToRadians);
  return {a * c * c + b * s * s, (a - b) * s * c, a * s * s + b * c * c};
}

PlanTensor interfaceMixture(const std::vector<MixtureEntry>& entries, glm::dvec2 normal) {
  const double length = glm::length(normal);
  if (!std::isfinite(length) || length < kMinNormal || entries.empty()) {
    throw std::invalid_argument("Invalid interface normal or empty mixture");
  }
  const glm::dvec2 n = normal / length, t{-n.y, n.x};
  double f = 0.0, p = 0.0, q = 0.0, r = 0.0;
  for (const MixtureEntry& e : entries) {
    // Positive diagonals with xy squared below xx yy make the tensor positive definite, so enn
    // below is positive and can divide.
    if (!finite(e) || e.fraction < 0.0 || !(e.xx > 0.0) || !(e.yy > 0.0) ||
        !(e.xy * e.xy < e.xx * e.yy)) {
      throw std::invalid_argument("Invalid passive interface mixture");
    }
    const glm::dvec2 en{e.xx * n.x + e.xy * n.y, e.xy * n.x + e.yy * n.y};
    const glm::dvec2 et{e.xx * t.x + e.xy * t.y, e.xy * t.x + e.yy * t.y};
    const double enn = glm::dot(n, en), ent = glm::dot(n, et), ett = glm::dot(t, et);
    // The normal displacement and the tangential field are continuous across the layers.
    f += e.fraction;
    p += e.fraction / enn;
    q += e.fraction * ent / enn;
    r += e.fraction * (ett - ent * ent / enn);
  }
  // The fractions are checked but not rescaled; the negated comparisons also reject NaN.
  if (!(std::abs(f - 1.0) <= kFractionSumTolerance) || !(p > 0.0) || !(r > 0.0)) {
    throw std::invalid_argument("Interface fractions must sum to one");
  }
  // Isotropic permittivities 1 and 3 in equal parts give p = 2/3, q = 0 and r = 2, hence 1.5 along
  // n and 2 along t.
  const double enn = 1.0 / p, ent = q / p, ett = r + q * q / p;
  return {n.x * n.x * enn + 2.0 * n.x * t.x * ent + t.x * t.x * ett,
          n.x * n.y * enn + (n.x * t.y + n.y * t.x) * ent + t.x * t.y * ett,
          n.y * n.y * enn + 2.0 * n.y * t.y * ent + t.y * t.y * ett};
}

}  // namespace pelk
