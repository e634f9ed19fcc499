/*
 * Lays sample points with outward normals around a rectangle and turns the complex fields at them
 * into power fluxes. Each sample carries the length it stands for, so a plain sum over samples is
 * the contour integral. The flux functions take two field sets on the same contour, reference a
 * and total b, and treat b - a as the scattered field. Flux is quadratic in the field, so a cross
 * term between a and b - a is left over and is reported as interference. Inputs are checked before
 * any sum, and the results are checked again because finite fields can still overflow once
 * multiplied.
 */
#include "field2d/contour_flux.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

constexpr int32_t kMinSideSamples = 8;
constexpr int32_t kMaxSideSamples = 512;
constexpr double kUnitNormalTolerance = 1e-4;
constexpr double kClosedContourTolerance = 1e-6;  // of the contour's length
constexpr double kMinInwardFlux = 1e-12;
constexpr double kMinWallLength = 1e-6;  // m

bool finite(const std::complex<double>& c) { return std::isfinite(c.real()) && std::isfinite(c.imag()); }
bool finite(const ContourPhasor& p) { return finite(p.z) && finite(p.x) && finite(p.y); }

// The tolerance applies to the squared length of the normal, which is stored in float and so is
// rarely exactly 1. A positive weight also lets later code divide by the largest weight.
bool usableSample(const ContourSample& s) {
  return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.weight) && s.weight > 0.0 &&
         std::isfinite(s.nx) && std::isfinite(s.ny) &&
         std::abs(double(s.nx) * s.nx + double(s.ny) * s.ny - 1.0) <= kUnitNormalTolerance;
}

ContourPhasor difference(const ContourPhasor& b, const ContourPhasor& a) {
  return {b.z - a.z, b.x - a.x, b.y - a.y};
}

}  // namespace

// Positive means power leaving through the normal. With normal (1, 0), z = 1 and in-plane y = -1,
// the bracket is 1 and the flux is 0.149896229 times the weight.
double sampleFlux(const ContourSample& s, const ContourPhasor& X) {
  return kHalfLightSpeed * s.weight *
         (std::conj(X.z) * (double(s.ny) * X.x - double(s.nx) * X.y)).real();
}

void appendContourSide(std::vector<ContourSample>& contour, double spacing, glm::vec2 centre,
                       glm::vec2 direction, glm::vec2 normal, double halfLength, int32_t face) {
  // The clamp acts on the double, so a huge ratio is cut to 512 before the conversion to int32_t.
  // A 1 m side at 0.3 m spacing asks for 4 samples and gets 8, each 0.125 m long. Beyond 512 the
  // pieces grow longer than `spacing`.
  const int32_t count =
      int32_t(std::clamp(std::ceil(2.0 * halfLength / spacing), double(kMinSideSamples),
                         double(kMaxSideSamples)));
  const double piece = 2.0 * halfLength / count;
  for (int32_t i = 0; i < count; ++i) {
    // Samples sit at the middle of their pieces, so none falls on a corner shared with another
    // side. In the 1 m example the first is at -0.4375 m.
    const double d = (i + 0.5) * piece - halfLength;
    contour.push_back({float(double(centre.x) + d * double(direction.x)),
                       float(double(centre.y) + d * double(direction.y)), normal.x, normal.y, piece,
                       face});
  }
}

std::vector<ContourSample> wallMeasurementContour(const Wall& wall, glm::vec2 emitterSide,
                                                  double margin, double spacing) {
  const glm::vec2 a = wall.a, b = wall.b;
  const bool finitePoints = std::isfinite(emitterSide.x) && std::isfinite(emitterSide.y) &&
                            std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) &&
                            std::isfinite(b.y);
  const float length = finitePoints ? glm::length(b - a) : 0.0f;
  // The negated comparisons also refuse NaN. Non-finite end points leave the length at 0.
  if (!std::isfinite(margin) || !(margin > 0.0) || !std::isfinite(spacing) || !(spacing > 0.0) ||
      !std::isfinite(wall.thickness) || !(wall.thickness > 0.0f) || !finitePoints ||
      !(length >= kMinWallLength))
    throw std::runtime_error("Invalid measurement wall, source or surface spacing.");
  const glm::vec2 u = (b - a) / length;
  const glm::vec2 c = (a + b) * 0.5f;
  const glm::vec2 left(-u.y, u.x);
  // n points away from the emitter side.
  const glm::vec2 n = glm::dot(emitterSide - c, left) > 0.0f ? -left : left;
  const float halfDepth = wall.thickness / 2.0f + float(margin);
  const float halfWidth = length / 2.0f + float(margin);
  // The right side is the emitter's distance from the wall's centre line, 3 in that example. Only
  // this distance counts, so an emitter beyond the end of the wall but close to its line is
  // refused too. One exactly on the line has distance 0 and is refused.
  if (halfDepth >= -glm::dot(n, emitterSide - c))
    throw std::runtime_error(
        "Move the emitter farther from the selected wall for measurement clearance.");
  std::vector<ContourSample> contour;
  // Opposite sides have equal length and opposite normals, so the weighted normals cancel as
  // closedContourFlux requires.
  appendContourSide(contour, spacing, c - n * halfDepth, u, -n, halfWidth, kEntranceFace);
  appendContourSide(contour, spacing, c + n * halfDepth, u, n, halfWidth, kExitFace);
  appendContourSide(contour, spacing, c - u * halfWidth, n, -u, halfDepth, kLateralFace);
  appendContourSide(contour, spacing, c + u * halfWidth, n, u, halfDepth, kLateralFace + 1);
  return contour;
}

void validateContourFields(const std::vector<ContourSample>& contour,
                           const std::vector<ContourPhasor>& a,
                           const std::vector<ContourPhasor>& b) {
  if (contour.empty() || a.size() != contour.size() || b.size() != contour.size())
    throw std::runtime_error("Scattering measurement size mismatch");
  for (const ContourSample& s : contour) {
    if (!usableSample(s)) throw std::runtime_error("Invalid scattering surface");
  }
  for (const std::vector<ContourPhasor>* set : {&a, &b}) {
    for (const ContourPhasor& p : *set) {
      if (!finite(p)) throw std::runtime_error("Nonfinite scattering field");
    }
  }
}

ClosedFluxBudget closedContourFlux(const std::vector<ContourSample>& contour,
                                   const std::vector<ContourPhasor>& a,
                                   const std::vector<ContourPhasor>& b) {
  validateContourFields(contour, a, b);
  double length = 0.0, sumX = 0.0, sumY = 0.0;
  for (const ContourSample& s : contour) {
    length += s.weight;
    sumX += s.weight * s.nx;
    sumY += s.weight * s.ny;
  }
  // Around a closed outline the normals times their lengths add up to zero. A unit square lacking
  // one side would give 1 against a length of 3.
  if (std::hypot(sumX, sumY) > kClosedContourTolerance * length)
    throw std::runtime_error("Flux contour has unbalanced outward normals");
  ClosedFluxBudget budget;
  for (size_t j = 0; j < contour.size(); ++j) {
    const double fa = sampleFlux(contour[j], a[j]);
    const double fb = sampleFlux(contour[j], b[j]);
    const double fs = sampleFlux(contour[j], difference(b[j], a[j]));
    budget.referenceFlux += fa;
    budget.totalFlux += fb;
    budget.scatteredFlux += fs;
    // If the flux went as the plain square, a = 1 and b = 1.2 would give 1.44 - 1 - 0.04 = 0.4,
    // twice the product of 1 and 0.2.
    budget.interferenceFlux += fb - fa - fs;
  }
  budget.absorptionChange = budget.referenceFlux - budget.totalFlux;
  budget.extinction = -budget.interferenceFlux;
  // Substituting the definitions cancels every term, so this holds only accumulated rounding and
  // says nothing about how accurate the fields are.
  budget.budgetResidual = budget.extinction - budget.scatteredFlux - budget.absorptionChange;
  for (const double v : {budget.referenceFlux, budget.totalFlux, budget.scatteredFlux,
                         budget.interferenceFlux, budget.absorptionChange, budget.extinction,
                         budget.budgetResidual}) {
    if (!std::isfinite(v)) throw std::runtime_error("Closed scattering flux overflow");
  }
  return budget;
}

WallFluxRatios wallFaceFluxes(const std::vector<ContourSample>& contour,
                              const std::vector<ContourPhasor>& a,
                              const std::vector<ContourPhasor>& b) {
  if (a.size() != contour.size() || b.size() != contour.size())
    throw std::runtime_error("Scattering measurement size mismatch");
  for (size_t j = 0; j < contour.size(); ++j) {
    if (!usableSample(contour[j]) || contour[j].face > 3 || !finite(a[j]) || !finite(b[j]))
      throw std::runtime_error("Invalid scattering surface or nonfinite sampled field.");
  }
  WallFluxRatios r;
  double net = 0.0;
  for (size_t j = 0; j < contour.size(); ++j) {
    const ContourSample& s = contour[j];
    const double fb = sampleFlux(s, b[j]);
    net += fb;
    if (s.face == kEntranceFace) {
      const double fa = sampleFlux(s, a[j]);
      const double fs = sampleFlux(s, difference(b[j], a[j]));
      // The entrance normal points back at the emitter, so arriving power counts as negative
      // outward flux and is subtracted to become positive.
      r.inwardReferenceFlux -= fa;
      r.reflected += fs;
      r.entranceInterference += fb - fa - fs;
    } else if (s.face == kExitFace) {
      r.transmitted += fb;
    } else {
      r.lateral += fb;
    }
  }
  // After the division below, reflected, transmitted, absorbed, lateral and entranceInterference
  // add up to 1, apart from rounding.
  r.absorbed = -net;
  // An empty contour passes the checks above and ends here with a flux of 0.
  if (!std::isfinite(r.inwardReferenceFlux) || r.inwardReferenceFlux <= kMinInwardFlux)
    throw std::runtime_error("Insufficient inward reference flux at the incident surface.");
  for (double* v : {&r.reflected, &r.transmitted, &r.absorbed, &r.lateral, &r.entranceInterference}) {
    *v /= r.inwardReferenceFlux;
    if (!std::isfinite(*v))
      throw std::runtime_error("Scattering flux overflow or invalid normalization.");
  }
  return r;
}

double contourFieldDrift(const std::vector<ContourSample>& contour,
                         const std::vector<ContourPhasor>& a, const std::vector<ContourPhasor>& b) {
  validateContourFields(contour, a, b);
  double peak = 0.0, heaviest = 0.0;
  for (size_t j = 0; j < contour.size(); ++j) {
    heaviest = std::max(heaviest, contour[j].weight);
    for (const ContourPhasor* p : {&a[j], &b[j]}) {
      for (const std::complex<double>& c : {p->z, p->x, p->y})
        peak = std::max({peak, std::abs(c.real()), std::abs(c.imag())});
    }
  }
  // Two all-zero sets would otherwise lead to division by zero.
  if (peak == 0.0) return 0.0;
  double sa = 0.0, sb = 0.0, sd = 0.0;
  for (size_t j = 0; j < contour.size(); ++j) {
    const double w = contour[j].weight / heaviest;
    const ContourPhasor& pa = a[j];
    const ContourPhasor& pb = b[j];
    // Dividing by the common peak, and the weights by the heaviest, keeps the squares from
    // overflowing and cancels in the final ratio.
    const std::complex<double> ca[3] = {pa.z / peak, pa.x / peak, pa.y / peak};
    const std::complex<double> cb[3] = {pb.z / peak, pb.x / peak, pb.y / peak};
    for (int k = 0; k < 3; ++k) {
      sa += w * std::norm(ca[k]);
      sb += w * std::norm(cb[k]);
      sd += w * std::norm(ca[k] - cb[k]);
    }
  }
  // Using the larger sum makes the result symmetric in a and b. For b = 1.1 a it is 0.1 / 1.1,
  // about 0.091.
  return std::sqrt(sd / std::max(sa, sb));
}

}  // namespace pelk
