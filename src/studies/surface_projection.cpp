/*
 * Turns the fields sampled on a closed box into the field elsewhere by letting each cell's
 * equivalent currents radiate. Receivers at a finite distance get the full sum with its near-field
 * terms; directions get a far-field amplitude, summed face by face. Both paths start from the same
 * currents, and the batch calls build these once and then share them read-only across the pool.
 * The audit mixes the fields of two channels, builds currents on three surfaces and compares the
 * receiver fields they give, which shows how far the answer depends on the quadrature and on where
 * the surface lies.
 */
#include "studies/surface_projection.hpp"

#include "model/physical_constants.hpp"
#include "platform/worker_pool.hpp"
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace pelk {

namespace {

// Least clearance of a receiver from the box, in edges of the largest quadrature cell. Nearer than
// that, the kernel changes too much across one cell for a single sample to stand for it.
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
// An infinite operand can come out as NaN here, where the library product would try to recover the
// infinity; the far-field path therefore tests its result at the end.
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
  // Sample i belongs to cell i of this order, so the phasors must have been recorded in the same
  // one. The count is checked before anything is indexed.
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
      // With the area folded in here, the later sums need no quadrature weights.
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
  // The faces belong to the inside, so a receiver exactly on the surface is refused too.
  bool inside = true;
  for (int a = 0; a < 3; ++a)
    inside = inside && surface.low[a] <= receiver[a] && receiver[a] <= surface.high[a];
  if (inside) throw std::runtime_error("Exterior receiver must lie outside the closed surface");
  double gap2 = 0.0;
  double cell = 0.0;
  for (int a = 0; a < 3; ++a) {
    // Zero on an axis where the receiver lies within the box's range, so the root of the sum is
    // the distance to the nearest point of the box. For a box from 0 to 1 and a receiver at (1.3,
    // 0.5, 1.4) the parts are 0.3, 0 and 0.4, a gap of 0.5; with 20 subdivisions the cells are
    // 0.05 wide and a gap of 0.1 is enough.
    const double g = receiver[a] - std::clamp(receiver[a], surface.low[a], surface.high[a]);
    gap2 += g * g;
    cell = std::max(cell, (surface.high[a] - surface.low[a]) / surface.subdivisions);
  }
  if (std::sqrt(gap2) < kMinDistanceCells * cell)
    throw std::runtime_error(
        "Receiver is too close to surface quadrature; move it farther away or refine the surface");

  const double k = 2.0 * std::numbers::pi / wavelength;
  const double invK = 1.0 / k;
  Cx3 e{};
  Cx3 h{};
  // With G = exp(-i k R) / (4 pi R): -i k T(V) = G (a V + b (u . V) u) and dG/dR = G c, so each
  // cell adds G [a J + b (u . J) u - c (u x M)] to E and G [c (u x J) + a M + b (u . M) u] to H.
  for (const CellCurrents& cell : currents) {
    const double d[3] = {receiver.x - cell.position[0], receiver.y - cell.position[1],
                         receiver.z - cell.position[2]};
    const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (r < kCoincidentM) throw std::runtime_error("Receiver coincides with surface");
    const double inv = 1.0 / r;
    const double u[3] = {d[0] * inv, d[1] * inv, d[2] * inv};
    const double kr = k * r;
    const double scale = inv / kFourPi;
    const Cx g{std::cos(kr) * scale, -std::sin(kr) * scale};
    // The weight of the near-field terms. At k R = 10 it is 0.1, giving a = k (-0.1 - 0.99i) and b
    // = k (0.3 + 0.97i). As it goes to zero, a tends to -i k and b to +i k, so the parts along u
    // cancel and a transverse wave remains.
    const double q = inv * invK;  // 1 / (k R)
    const Cx a{-k * q, -k * (1.0 - q * q)};   // -i k (1 - i q - q^2)
    const Cx b{3.0 * k * q, k * (1.0 - 3.0 * q * q)};  // -i k (3 q^2 - 1 + 3 i q)
    const Cx c{-inv, -k};
    const Cx buj = b * dot(u, cell.j);
    const Cx bum = b * dot(u, cell.m);
    const Cx3 uxj = cross(u, cell.j);
    const Cx3 uxm = cross(u, cell.m);
    for (int i = 0; i < 3; ++i) {
      // This line and the next are duals: exchanging E for H, J for M and M for -J turns one into
      // the other. A change of sign or coefficient in one needs its counterpart in the other.
      e.v[i] = e.v[i] + g * (a * cell.j.v[i] + u[i] * buj - c * uxm.v[i]);
      h.v[i] = h.v[i] + g * (c * uxj.v[i] + a * cell.m.v[i] + u[i] * bum);
    }
  }
  return toPhasor(e, h);
}

// The far field reads the surface face by face: on a face the phase k (r' - c) . d splits into
// a part along each tangential axis, so exp(i phase) = W V_row U_column and a face costs 2n + 1
// complex exponentials instead of n^2.
struct FaceCurrents {
  int axis = 0;         // a; the tangential axes are u = a + 1 and v = a + 2 (mod 3)
  double level = 0.0;   // the face's coordinate on a
  std::vector<double> u;  // cell centres along u (columns)
  std::vector<double> v;  // cell centres along v (rows)
  // Per cell, row by row: Ju, Jv, Mu, Mv times the area, each as (re, im).
  std::vector<double> currents;
};

struct FarFieldSurface {
  FaceCurrents faces[6];
  glm::dvec3 low{0.0};
  glm::dvec3 high{0.0};
};

FarFieldSurface farFieldSurface(const VolumeSurface& surface,
                                const std::vector<VolumePhasor>& phasors) {
  const std::vector<CellCurrents> cells = surfaceCurrents(surface, phasors);
  const std::size_t n = std::size_t(surface.subdivisions);
  FarFieldSurface out;
  out.low = surface.low;
  out.high = surface.high;
  // Relies on the order of the quadrature: six blocks of n * n cells, two for each axis in turn,
  // with u running fastest within a block. Another order would pair currents with the wrong
  // coordinates without any error.
  for (int f = 0; f < 6; ++f) {
    FaceCurrents& face = out.faces[f];
    face.axis = f / 2;
    // Cyclic, so a face on y has u = z and v = x. The phase check and the projection repeat this
    // rule and must agree with it.
    const int u = (face.axis + 1) % 3;
    const int v = (face.axis + 2) % 3;
    // With n = 10, face 3, the second one on y, starts at cell 300.
    const CellCurrents* first = &cells[f * n * n];
    face.level = first->position[face.axis];
    // The first row supplies the column coordinates and the first cell of each row the row
    // coordinates, which suffices because the cells form a regular product grid.
    for (std::size_t l = 0; l < n; ++l) face.u.push_back(first[l].position[u]);
    for (std::size_t k = 0; k < n; ++k) face.v.push_back(first[k * n].position[v]);
    face.currents.reserve(n * n * 8);
    // The component along the face's axis is left out: both currents are cross products with the
    // normal, so it is zero.
    for (std::size_t i = 0; i < n * n; ++i)
      for (const Cx& c : {first[i].j.v[u], first[i].j.v[v], first[i].m.v[u], first[i].m.v[v]}) {
        face.currents.push_back(c.re);
        face.currents.push_back(c.im);
      }
  }
  return out;
}

// Every cell's phase is finite: checked cell by cell only when a bound over the box is not.
void checkFarFieldPhases(const FarFieldSurface& s, double k, const double d[3],
                         const glm::dvec3& center) {
  // A unit direction has no component above 1, so k times this sum bounds the phase of each cell.
  // A 1 m cube about its own centre reaches 1.5 m. A bound that is infinite or NaN fails the
  // comparison below and falls through to the cell loop.
  double reach = 0.0;
  for (int a = 0; a < 3; ++a)
    reach += std::max(std::abs(s.low[a] - center[a]), std::abs(s.high[a] - center[a]));
  if (k * reach < 0.5 * std::numeric_limits<double>::max()) return;
  for (const FaceCurrents& face : s.faces) {
    const int a = face.axis, u = (a + 1) % 3, v = (a + 2) % 3;
    for (double rowV : face.v)
      for (double colU : face.u) {
        double r[3];
        r[a] = face.level;
        r[u] = colU;
        r[v] = rowV;
        const double phase = k * ((r[0] - center.x) * d[0] + (r[1] - center.y) * d[1] +
                                  (r[2] - center.z) * d[2]);
        if (!std::isfinite(phase))
          throw std::invalid_argument("Far-field phase exceeds numerical range");
      }
  }
}

VolumePhasor farFieldFromFaces(const FarFieldSurface& surface, double wavelength,
                               glm::dvec3 direction, const glm::dvec3& phaseCenter) {
  const double length = std::hypot(direction.x, direction.y, direction.z);
  if (!std::isfinite(length) || length < kMinDirectionLength || !std::isfinite(wavelength) ||
      wavelength <= 0.0)
    throw std::invalid_argument("Invalid far-field direction or wavelength");
  const double k = 2.0 * std::numbers::pi / wavelength;
  // A positive, finite wavelength can still be so small that the division overflows, for instance
  // 1e-310.
  if (!std::isfinite(k)) throw std::invalid_argument("Far-field wavenumber exceeds numerical range");
  for (int a = 0; a < 3; ++a) {
    // The parameter is a copy, so scaling it leaves the caller's vector alone; what follows needs
    // unit length both for the phase and for removing the radial part.
    direction[a] /= length;
    if (!std::isfinite(phaseCenter[a]))
      throw std::invalid_argument("Invalid far-field phase center");
  }
  const double d[3] = {direction.x, direction.y, direction.z};
  checkFarFieldPhases(surface, k, d, phaseCenter);

  // Sums of exp(i phase) J and exp(i phase) M; the transverse projection and the factor
  // -i k / (4 pi) are linear and applied once.
  Cx3 sj{};
  Cx3 sm{};
  std::vector<double> columns;
  for (const FaceCurrents& face : surface.faces) {
    const int a = face.axis, u = (a + 1) % 3, v = (a + 2) % 3;
    const std::size_t n = face.u.size();
    columns.resize(2 * n);
    for (std::size_t l = 0; l < n; ++l) {
      // The phase grows towards the observer, since a cell nearer to it has a shorter path than
      // the phase centre. This is the column share; the row and level shares multiply in further
      // down.
      const double phase = k * (d[u] * (face.u[l] - phaseCenter[u]));
      columns[2 * l] = std::cos(phase);
      columns[2 * l + 1] = std::sin(phase);
    }
    Cx faceSum[4]{};
    // Runs on through the whole face, eight numbers a cell, and is not reset between rows, so the
    // storage order must match the two loops.
    const double* x = face.currents.data();
    for (std::size_t row = 0; row < n; ++row) {
      double r[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
      for (std::size_t l = 0; l < n; ++l, x += 8) {
        const double c = columns[2 * l];
        const double s = columns[2 * l + 1];
        for (int q = 0; q < 4; ++q) {
          // The real and imaginary parts of (c + i s) times the current, kept as plain doubles in
          // the innermost loop.
          r[2 * q] += c * x[2 * q] - s * x[2 * q + 1];
          r[2 * q + 1] += c * x[2 * q + 1] + s * x[2 * q];
        }
      }
      const double phase = k * (d[v] * (face.v[row] - phaseCenter[v]));
      const Cx w{std::cos(phase), std::sin(phase)};
      // The row's phase is common to its cells, so it is applied once to the finished row sum; the
      // level's phase is likewise applied once to the face sum.
      for (int q = 0; q < 4; ++q) faceSum[q] = faceSum[q] + w * Cx{r[2 * q], r[2 * q + 1]};
    }
    const double phase = k * (d[a] * (face.level - phaseCenter[a]));
    const Cx w{std::cos(phase), std::sin(phase)};
    // The four sums go back to the world axes in the order in which they were stored: Ju, Jv, Mu,
    // Mv. This face adds nothing along its own axis.
    sj.v[u] = sj.v[u] + w * faceSum[0];
    sj.v[v] = sj.v[v] + w * faceSum[1];
    sm.v[u] = sm.v[u] + w * faceSum[2];
    sm.v[v] = sm.v[v] + w * faceSum[3];
  }
  const Cx dj = dot(d, sj);
  const Cx3 dxm = cross(d, sm);
  const Cx factor{0.0, -k / kFourPi};
  Cx3 f{};
  // Taking out d (d . J) leaves the transverse part, and the cross product with M is transverse
  // already. The result is an amplitude: the field at a large distance R from the phase centre is
  // this times exp(-i k R) / R. For d along z and J along x, E points along x and H along y.
  for (int a = 0; a < 3; ++a) f.v[a] = factor * (sj.v[a] - d[a] * dj - dxm.v[a]);
  const VolumePhasor result = toPhasor(f, cross(d, f));
  if (!isFinitePhasor(result)) throw std::runtime_error("Nonfinite far-field projection");
  return result;
}

// fn(i) for every item over the pool; the exception of the lowest failing item is rethrown, so
// the outcome never depends on how the items were shared out.
template <typename Fn>
std::vector<VolumePhasor> forEachItem(std::size_t count, WorkerPool& pool, const Fn& fn) {
  // One slot for each item, so the workers write to separate elements and need no lock.
  std::vector<VolumePhasor> out(count);
  std::vector<std::exception_ptr> failures(count);
  pool.parallelFor(count, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      try {
        out[i] = fn(i);
      } catch (...) {
        failures[i] = std::current_exception();
        // Leaving the rest of the range loses nothing: those items have higher indexes, so none of
        // them could be the lowest failure.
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
  // Takes squared norms and returns a ratio of lengths: a difference of 0.0001 against a reference
  // of 1 gives 0.01. With a zero reference, equal fields count as exact and a difference becomes
  // infinite, which fails a finite tolerance.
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
  // Built before the work is shared out, so a bad surface or sample set is refused at once and not
  // once per receiver.
  const std::vector<CellCurrents> currents = surfaceCurrents(surface, phasors);
  return forEachItem(receivers.size(), pool, [&](std::size_t i) {
    return receiverFieldFromCurrents(currents, surface, wavelength, receivers[i]);
  });
}

VolumePhasor projectFarField(const VolumeSurface& surface, const std::vector<VolumePhasor>& phasors,
                             double wavelength, glm::dvec3 direction, glm::dvec3 phaseCenter) {
  return farFieldFromFaces(farFieldSurface(surface, phasors), wavelength, direction, phaseCenter);
}

std::vector<VolumePhasor> projectFarFields(const VolumeSurface& surface,
                                           const std::vector<VolumePhasor>& phasors,
                                           double wavelength,
                                           std::span<const glm::dvec3> directions,
                                           glm::dvec3 phaseCenter, WorkerPool& pool) {
  const FarFieldSurface faces = farFieldSurface(surface, phasors);
  return forEachItem(directions.size(), pool, [&](std::size_t i) {
    return farFieldFromFaces(faces, wavelength, directions[i], phaseCenter);
  });
}

// What the set's shared pointers hold. It is const there, so copies of a set can share one
// instance across threads.
struct ExteriorSurfaceCurrents {
  std::vector<CellCurrents> cells;
};

ExteriorCurrentSet exteriorCurrentSet(const ExteriorFieldSet& set, std::complex<double> weight0,
                                      std::complex<double> weight1) {
  if (!std::isfinite(weight0.real()) || !std::isfinite(weight0.imag()) ||
      !std::isfinite(weight1.real()) || !std::isfinite(weight1.imag()))
    throw std::invalid_argument("Nonfinite exterior coefficient");
  const std::array<VolumeSurface, 3>& s = set.surfaces;
  // Surface 1 is the reference. Surface 0 is the same box with fewer subdivisions and isolates the
  // quadrature error; surface 2 keeps the subdivisions and moves the box, for example 12, 24 and
  // 24. The bounds are compared exactly, so both must come from the same values.
  if (s[0].low != s[1].low || s[0].high != s[1].high || s[1].subdivisions <= s[0].subdivisions ||
      s[2].subdivisions != s[1].subdivisions)
    throw std::invalid_argument("Exterior audit requires finer quadrature on the same surface");
  // Touching on a single face is enough to be refused, and the negated form also refuses NaN
  // bounds.
  for (int a = 0; a < 3; ++a)
    if (!(s[1].low[a] < s[2].low[a] && s[2].high[a] < s[1].high[a]))
      throw std::invalid_argument("Exterior placement audit must use a strictly inward surface");

  ExteriorCurrentSet out;
  out.surfaces = s;
  for (int k = 0; k < 3; ++k) {
    // Counted for each surface, since the coarse one has fewer cells than the other two.
    const std::size_t cells = s[k].quadrature().size();
    checkSurfaceFields(set.channel0[k], cells);
    checkSurfaceFields(set.channel1[k], cells);
    // Currents are linear in the fields, so mixing first gives the same result as mixing two sets
    // of currents, with a single set to store. Weights 1 and 0 reproduce channel 0.
    std::vector<VolumePhasor> mixed(cells);
    for (std::size_t i = 0; i < cells; ++i)
      for (int c = 0; c < 3; ++c) {
        mixed[i].electric[c] =
            weight0 * set.channel0[k][i].electric[c] + weight1 * set.channel1[k][i].electric[c];
        mixed[i].magnetic[c] =
            weight0 * set.channel0[k][i].magnetic[c] + weight1 * set.channel1[k][i].magnetic[c];
      }
    out.currents[k] =
        std::make_shared<const ExteriorSurfaceCurrents>(surfaceCurrents(s[k], mixed));
  }
  return out;
}

VolumePhasor exteriorReceiverField(const ExteriorCurrentSet& set, int k, double wavelength,
                                   const glm::dvec3& receiver) {
  // The range test comes first because the pointer test indexes with k.
  if (k < 0 || k > 2 || !set.currents[k])
    throw std::invalid_argument("Exterior current set is incomplete");
  return receiverFieldFromCurrents(set.currents[k]->cells, set.surfaces[k], wavelength, receiver);
}

ExteriorPlacementAudit exteriorPlacementAudit(const ExteriorCurrentSet& set, double wavelength,
                                              const glm::dvec3& receiver) {
  VolumePhasor projected[3];
  // Each surface applies its own clearance rule. The coarse one decides how near the receiver may
  // be: its cells are the largest, and neither of the other boxes lies closer.
  for (int k = 0; k < 3; ++k) projected[k] = exteriorReceiverField(set, k, wavelength, receiver);

  ExteriorPlacementAudit audit;
  audit.field = projected[1];
  for (int part = 0; part < 2; ++part) {
    auto vectorOf = [part](const VolumePhasor& p) -> const ComplexVector& {
      return part == 0 ? p.electric : p.magnetic;
    };
    // E and H are each measured against their own size, so a large error in the weaker one is not
    // hidden by the stronger.
    const double reference = squaredNorm(vectorOf(projected[1]));
    const double quadrature = squaredDifference(vectorOf(projected[0]), vectorOf(projected[1]));
    const double placement = squaredDifference(vectorOf(projected[2]), vectorOf(projected[1]));
    // Squaring can overflow although the fields are finite; without this test the ratios could
    // become NaN.
    if (!std::isfinite(reference) || !std::isfinite(quadrature) || !std::isfinite(placement))
      throw std::overflow_error("Exterior audit overflow");
    audit.quadratureErrors[part] = relativeError(quadrature, reference);
    audit.placementErrors[part] = relativeError(placement, reference);
  }
  audit.passed = true;
  // All four errors must be within the tolerance, the limit itself included.
  for (int part = 0; part < 2; ++part)
    audit.passed = audit.passed && audit.quadratureErrors[part] <= kExteriorAuditTolerance &&
                   audit.placementErrors[part] <= kExteriorAuditTolerance;
  return audit;
}

// Rebuilds the currents of all three surfaces on each call; for many receivers with the same
// weights, build the set once and use the overload that takes it.
ExteriorPlacementAudit exteriorPlacementAudit(const ExteriorFieldSet& set, double wavelength,
                                              std::complex<double> weight0,
                                              std::complex<double> weight1,
                                              const glm::dvec3& receiver) {
  return exteriorPlacementAudit(exteriorCurrentSet(set, weight0, weight1), wavelength, receiver);
}

}  // namespace pelk
