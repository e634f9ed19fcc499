#include "studies/surface_projection.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace pelk {

namespace {

constexpr double kFourPi = 12.566370614359172;
constexpr double kMinDistanceCells = 2.0;
constexpr double kCoincidentM = 1e-12;
constexpr double kMinDirectionLength = 1e-12;

// Plain complex arithmetic: the projections run millions of products, and these inline without
// the library's special-value branches.
struct Cx {
  double re = 0.0;
  double im = 0.0;
};
inline Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
inline Cx operator*(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cx operator*(double s, Cx a) { return {s * a.re, s * a.im}; }

struct Cx3 {
  Cx v[3];
};
inline Cx dot(const double u[3], const Cx3& a) {
  return u[0] * a.v[0] + u[1] * a.v[1] + u[2] * a.v[2];
}
inline Cx3 cross(const double u[3], const Cx3& a) {
  return {{u[1] * a.v[2] - u[2] * a.v[1], u[2] * a.v[0] - u[0] * a.v[2],
           u[0] * a.v[1] - u[1] * a.v[0]}};
}

// A cell's position with its equivalent currents times its area: J = n x H, M = -(n x E).
struct CellCurrents {
  double position[3];
  Cx3 j;
  Cx3 m;
};

Cx3 fromVector(const ComplexVector& v) {
  return {{{v[0].real(), v[0].imag()}, {v[1].real(), v[1].imag()}, {v[2].real(), v[2].imag()}}};
}

// Quadrature and sample checks, then the currents of every cell in cell order.
std::vector<CellCurrents> surfaceCurrents(const VolumeSurface& surface,
                                          const std::vector<VolumePhasor>& phasors) {
  const std::vector<SurfaceCell> cells = surface.quadrature();
  checkSurfaceFields(phasors, cells.size());
  std::vector<CellCurrents> currents(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const SurfaceCell& cell = cells[i];
    const double n[3] = {cell.normal.x, cell.normal.y, cell.normal.z};
    CellCurrents& c = currents[i];
    for (int a = 0; a < 3; ++a) c.position[a] = cell.position[a];
    const Cx3 j = cross(n, fromVector(phasors[i].magnetic));
    const Cx3 e = cross(n, fromVector(phasors[i].electric));
    for (int a = 0; a < 3; ++a) {
      c.j.v[a] = cell.area * j.v[a];
      c.m.v[a] = -cell.area * e.v[a];
    }
  }
  return currents;
}

VolumePhasor toPhasor(const Cx3& e, const Cx3& h) {
  VolumePhasor p;
  for (int a = 0; a < 3; ++a) {
    p.electric[a] = {e.v[a].re, e.v[a].im};
    p.magnetic[a] = {h.v[a].re, h.v[a].im};
  }
  return p;
}

VolumePhasor receiverFieldFromCurrents(const std::vector<CellCurrents>& currents,
                                       const VolumeSurface& surface, double wavelength,
                                       const glm::dvec3& receiver) {
  if (!std::isfinite(wavelength) || wavelength <= 0.0)
    throw std::runtime_error("Invalid exterior wavelength");
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(receiver[a])) throw std::runtime_error("Nonfinite exterior receiver");
  bool inside = true;
  for (int a = 0; a < 3; ++a)
    inside = inside && surface.low[a] <= receiver[a] && receiver[a] <= surface.high[a];
  if (inside) throw std::runtime_error("Exterior receiver must lie outside the closed surface");
  double gap2 = 0.0;
  double cell = 0.0;
  for (int a = 0; a < 3; ++a) {
    const double g = receiver[a] - std::clamp(receiver[a], surface.low[a], surface.high[a]);
    gap2 += g * g;
    cell = std::max(cell, (surface.high[a] - surface.low[a]) / surface.subdivisions);
  }
  if (std::sqrt(gap2) < kMinDistanceCells * cell)
    throw std::runtime_error(
        "Receiver is too close to surface quadrature; move it farther away or refine the surface");

  const double k = 2.0 * std::numbers::pi / wavelength;
  const Cx minusIk{0.0, -k};
  Cx3 e{};
  Cx3 h{};
  for (const CellCurrents& c : currents) {
    const double d[3] = {receiver.x - c.position[0], receiver.y - c.position[1],
                         receiver.z - c.position[2]};
    const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (r < kCoincidentM) throw std::runtime_error("Receiver coincides with surface");
    const double inv = 1.0 / r;
    const double u[3] = {d[0] * inv, d[1] * inv, d[2] * inv};
    const double kr = k * r;
    const double scale = inv / kFourPi;
    const Cx g{std::cos(kr) * scale, -std::sin(kr) * scale};  // exp(-i k R) / (4 pi R)
    const Cx dg = Cx{-inv, -k} * g;                              // dG/dR
    const double q = 1.0 / kr;
    const Cx alpha = g * Cx{1.0 - q * q, -q};
    const Cx beta = g * Cx{3.0 * q * q - 1.0, 3.0 * q};
    const Cx uj = dot(u, c.j);
    const Cx um = dot(u, c.m);
    const Cx3 uxj = cross(u, c.j);
    const Cx3 uxm = cross(u, c.m);
    for (int a = 0; a < 3; ++a) {
      const Cx tj = alpha * c.j.v[a] + u[a] * (beta * uj);
      const Cx tm = alpha * c.m.v[a] + u[a] * (beta * um);
      e.v[a] = e.v[a] + (minusIk * tj - dg * uxm.v[a]);
      h.v[a] = h.v[a] + (dg * uxj.v[a] + minusIk * tm);
    }
  }
  return toPhasor(e, h);
}

VolumePhasor farFieldFromCurrents(const std::vector<CellCurrents>& currents, double wavelength,
                                  glm::dvec3 direction, const glm::dvec3& phaseCenter) {
  const double length = std::hypot(direction.x, direction.y, direction.z);
  if (!std::isfinite(length) || length < kMinDirectionLength || !std::isfinite(wavelength) ||
      wavelength <= 0.0)
    throw std::invalid_argument("Invalid far-field direction or wavelength");
  const double k = 2.0 * std::numbers::pi / wavelength;
  if (!std::isfinite(k)) throw std::invalid_argument("Far-field wavenumber exceeds numerical range");
  for (int a = 0; a < 3; ++a) {
    direction[a] /= length;
    if (!std::isfinite(phaseCenter[a]))
      throw std::invalid_argument("Invalid far-field phase center");
  }
  const double d[3] = {direction.x, direction.y, direction.z};

  // Sums of exp(i phase) J and exp(i phase) M; the transverse projection and the factor
  // -i k / (4 pi) are linear and applied once.
  Cx3 sj{};
  Cx3 sm{};
  for (const CellCurrents& c : currents) {
    const double phase = k * ((c.position[0] - phaseCenter.x) * d[0] +
                              (c.position[1] - phaseCenter.y) * d[1] +
                              (c.position[2] - phaseCenter.z) * d[2]);
    if (!std::isfinite(phase))
      throw std::invalid_argument("Far-field phase exceeds numerical range");
    const Cx w{std::cos(phase), std::sin(phase)};
    for (int a = 0; a < 3; ++a) {
      sj.v[a] = sj.v[a] + w * c.j.v[a];
      sm.v[a] = sm.v[a] + w * c.m.v[a];
    }
  }
  const Cx dj = dot(d, sj);
  const Cx3 dxm = cross(d, sm);
  const Cx factor{0.0, -k / kFourPi};
  Cx3 f{};
  for (int a = 0; a < 3; ++a) f.v[a] = factor * (sj.v[a] - d[a] * dj - dxm.v[a]);
  const VolumePhasor result = toPhasor(f, cross(d, f));
  if (!isFinitePhasor(result)) throw std::runtime_error("Nonfinite far-field projection");
  return result;
}

// fn(i) for every item over the pool; the exception of the lowest failing item is rethrown, so
// the outcome never depends on how the items were shared out.
template <typename Fn>
std::vector<VolumePhasor> forEachItem(std::size_t count, WorkerPool& pool, const Fn& fn) {
  std::vector<VolumePhasor> out(count);
  std::vector<std::exception_ptr> failures(count);
  pool.parallelFor(count, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      try {
        out[i] = fn(i);
      } catch (...) {
        failures[i] = std::current_exception();
        return;
      }
    }
  });
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  return out;
}

double squaredNorm(const ComplexVector& v) {
  return std::norm(v[0]) + std::norm(v[1]) + std::norm(v[2]);
}

double squaredDifference(const ComplexVector& a, const ComplexVector& b) {
  return std::norm(a[0] - b[0]) + std::norm(a[1] - b[1]) + std::norm(a[2] - b[2]);
}

double relativeError(double difference, double reference) {
  if (reference > 0.0) return std::sqrt(difference / reference);
  return difference == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
}

}  // namespace

VolumePhasor exteriorReceiverField(const VolumeSurface& surface,
                                   const std::vector<VolumePhasor>& phasors, double wavelength,
                                   const glm::dvec3& receiver) {
  return receiverFieldFromCurrents(surfaceCurrents(surface, phasors), surface, wavelength,
                                   receiver);
}

std::vector<VolumePhasor> exteriorReceiverFields(const VolumeSurface& surface,
                                                 const std::vector<VolumePhasor>& phasors,
                                                 double wavelength,
                                                 std::span<const glm::dvec3> receivers,
                                                 WorkerPool& pool) {
  const std::vector<CellCurrents> currents = surfaceCurrents(surface, phasors);
  return forEachItem(receivers.size(), pool, [&](std::size_t i) {
    return receiverFieldFromCurrents(currents, surface, wavelength, receivers[i]);
  });
}

VolumePhasor projectFarField(const VolumeSurface& surface, const std::vector<VolumePhasor>& phasors,
                             double wavelength, glm::dvec3 direction, glm::dvec3 phaseCenter) {
  return farFieldFromCurrents(surfaceCurrents(surface, phasors), wavelength, direction,
                              phaseCenter);
}

std::vector<VolumePhasor> projectFarFields(const VolumeSurface& surface,
                                           const std::vector<VolumePhasor>& phasors,
                                           double wavelength,
                                           std::span<const glm::dvec3> directions,
                                           glm::dvec3 phaseCenter, WorkerPool& pool) {
  const std::vector<CellCurrents> currents = surfaceCurrents(surface, phasors);
  return forEachItem(directions.size(), pool, [&](std::size_t i) {
    return farFieldFromCurrents(currents, wavelength, directions[i], phaseCenter);
  });
}

ExteriorPlacementAudit exteriorPlacementAudit(const ExteriorFieldSet& set, double wavelength,
                                              std::complex<double> weight0,
                                              std::complex<double> weight1,
                                              const glm::dvec3& receiver) {
  if (!std::isfinite(weight0.real()) || !std::isfinite(weight0.imag()) ||
      !std::isfinite(weight1.real()) || !std::isfinite(weight1.imag()))
    throw std::invalid_argument("Nonfinite exterior coefficient");
  const std::array<VolumeSurface, 3>& s = set.surfaces;
  if (s[0].low != s[1].low || s[0].high != s[1].high || s[1].subdivisions <= s[0].subdivisions ||
      s[2].subdivisions != s[1].subdivisions)
    throw std::invalid_argument("Exterior audit requires finer quadrature on the same surface");
  for (int a = 0; a < 3; ++a)
    if (!(s[1].low[a] < s[2].low[a] && s[2].high[a] < s[1].high[a]))
      throw std::invalid_argument("Exterior placement audit must use a strictly inward surface");

  VolumePhasor projected[3];
  for (int k = 0; k < 3; ++k) {
    const std::size_t cells = s[k].quadrature().size();
    checkSurfaceFields(set.channel0[k], cells);
    checkSurfaceFields(set.channel1[k], cells);
    std::vector<VolumePhasor> mixed(cells);
    for (std::size_t i = 0; i < cells; ++i)
      for (int c = 0; c < 3; ++c) {
        mixed[i].electric[c] =
            weight0 * set.channel0[k][i].electric[c] + weight1 * set.channel1[k][i].electric[c];
        mixed[i].magnetic[c] =
            weight0 * set.channel0[k][i].magnetic[c] + weight1 * set.channel1[k][i].magnetic[c];
      }
    projected[k] = exteriorReceiverField(s[k], mixed, wavelength, receiver);
  }

  ExteriorPlacementAudit audit;
  audit.field = projected[1];
  for (int part = 0; part < 2; ++part) {
    auto vectorOf = [part](const VolumePhasor& p) -> const ComplexVector& {
      return part == 0 ? p.electric : p.magnetic;
    };
    const double reference = squaredNorm(vectorOf(projected[1]));
    const double quadrature = squaredDifference(vectorOf(projected[0]), vectorOf(projected[1]));
    const double placement = squaredDifference(vectorOf(projected[2]), vectorOf(projected[1]));
    if (!std::isfinite(reference) || !std::isfinite(quadrature) || !std::isfinite(placement))
      throw std::overflow_error("Exterior audit overflow");
    audit.quadratureErrors[part] = relativeError(quadrature, reference);
    audit.placementErrors[part] = relativeError(placement, reference);
  }
  audit.passed = true;
  for (int part = 0; part < 2; ++part)
    audit.passed = audit.passed && audit.quadratureErrors[part] <= kExteriorAuditTolerance &&
                   audit.placementErrors[part] <= kExteriorAuditTolerance;
  return audit;
}

}  // namespace pelk
