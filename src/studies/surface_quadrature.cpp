/*
 * Cuts a closed box into midpoint cells and sums the energy flux leaving through them. Fields
 * carry no position of their own: phasor i belongs to cell i of quadrature(), so the cell order is
 * a contract with whatever sampled them. surfacePower rebuilds the cells, checks the fields
 * against their count and then integrates. It shares the cross-product helper with
 * meanPoyntingFlux, and both callers divide by twice the impedance themselves.
 */
#include "studies/surface_quadrature.hpp"

#include <cmath>
#include <stdexcept>

namespace pelk {

namespace {

// One axis of Re(E x conj(H)).
double poyntingComponent(const ComplexVector& e, const ComplexVector& h, int axis) {
  // Cyclic successors give the right-handed cross product: axis 0 takes u = 1 and v = 2, hence Ey
  // Hz* - Ez Hy*. Only real parts are formed, since Re(a conj(b)) is a.re b.re + a.im b.im.
  const int u = (axis + 1) % 3;
  const int v = (axis + 2) % 3;
  return (e[u].real() * h[v].real() + e[u].imag() * h[v].imag()) -
         (e[v].real() * h[u].real() + e[v].imag() * h[u].imag());
}

}  // namespace

glm::dvec3 meanPoyntingFlux(const ComplexVector& e, const ComplexVector& h) {
  glm::dvec3 flux;
  for (int axis = 0; axis < 3; ++axis)
    flux[axis] = poyntingComponent(e, h, axis) / kTwiceFreeSpaceImpedanceOhm;
  return flux;
}

bool isFinitePhasor(const VolumePhasor& p) {
  for (int c = 0; c < 3; ++c)
    if (!std::isfinite(p.electric[c].real()) || !std::isfinite(p.electric[c].imag()) ||
        !std::isfinite(p.magnetic[c].real()) || !std::isfinite(p.magnetic[c].imag()))
      return false;
  return true;
}

std::vector<SurfaceCell> VolumeSurface::quadrature() const {
  const int32_t n = subdivisions;
  if (n < kMinSurfaceSubdivisions || n > kMaxSurfaceSubdivisions)
    throw std::runtime_error("Surface quadrature must use 4 to 104 subdivisions per side");
  // The extent is tested apart from the bounds because two finite bounds, such as -1e308 and
  // 1e308, can still differ by infinity.
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(low[a]) || !std::isfinite(high[a]) || !(low[a] < high[a]) ||
        !std::isfinite(high[a] - low[a]))
      throw std::runtime_error("Invalid volume surface bounds");

  std::vector<SurfaceCell> cells;
  cells.reserve(std::size_t(6) * std::size_t(n) * std::size_t(n));
  for (int a = 0; a < 3; ++a) {
    const int u = (a + 1) % 3;
    const int v = (a + 2) % 3;
    const double du = (high[u] - low[u]) / n;
    const double dv = (high[v] - low[v]) / n;
    for (int side = 0; side < 2; ++side) {
      // Normal, area and the coordinate on axis a stay fixed for the whole face; the loops
      // overwrite only the other two coordinates before each copy. With low 0, high 1 and n = 4
      // the centres fall at 0.125, 0.375, 0.625 and 0.875.
      SurfaceCell cell;
      cell.position[a] = side == 0 ? low[a] : high[a];
      cell.normal[a] = side == 0 ? -1.0 : 1.0;
      cell.area = du * dv;
      for (int k = 0; k < n; ++k) {
        cell.position[v] = low[v] + (k + 0.5) * dv;
        for (int l = 0; l < n; ++l) {
          cell.position[u] = low[u] + (l + 0.5) * du;
          cells.push_back(cell);
        }
      }
    }
  }
  return cells;
}

void checkSurfaceFields(const std::vector<VolumePhasor>& phasors, std::size_t cellCount) {
  if (phasors.size() != cellCount)
    throw std::runtime_error("Closed volume surface field count mismatch");
  for (const VolumePhasor& p : phasors)
    if (!isFinitePhasor(p))
      throw std::runtime_error("Nonfinite surface phasor");
}

double surfacePower(const VolumeSurface& surface, const std::vector<VolumePhasor>& phasors) {
  const std::vector<SurfaceCell> cells = surface.quadrature();
  checkSurfaceFields(phasors, cells.size());
  double power = 0.0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const SurfaceCell& cell = cells[i];
    double flux = 0.0;
    // An axis-aligned normal has a single nonzero entry, so one flux component is computed per
    // cell. Its sign makes outflow through a low face count as positive.
    for (int a = 0; a < 3; ++a)
      if (cell.normal[a] != 0.0)
        flux += cell.normal[a] * poyntingComponent(phasors[i].electric, phasors[i].magnetic, a);
    power += cell.area * flux / kTwiceFreeSpaceImpedanceOhm;
  }
  return power;
}

}  // namespace pelk
