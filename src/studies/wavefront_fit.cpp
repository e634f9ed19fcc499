/*
 * Replaces a target field over a box by a small sum of plane and decaying waves. The target is
 * sampled on a lattice and divided by its norm, then a fixed list of direction sets is tried, each
 * solved by least squares on the worker pool. The set with the smallest residual whose
 * coefficients stay moderate is kept, and the winner is measured again on a separate, denser
 * lattice to decide whether it counts as resolved. Pool tasks share a read-only input and write to
 * their own slot, so the result does not depend on thread timing.
 */
#include "studies/wavefront_fit.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <glm/geometric.hpp>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "platform/worker_pool.hpp"
#include "studies/wavefront_basis.hpp"
#include "studies/wavefront_parts.hpp"
#include "volume/illumination.hpp"
#include "volume/volume_constants.hpp"

namespace pelk {

namespace {

using std::numbers::pi;
using Complex = std::complex<double>;

constexpr double kShortestDirection = 1e-12;
constexpr int kSamplesPerSide = 3;
constexpr int kDenseSamplesPerSide = 5;
constexpr int kEntriesPerPoint = 6;  // E then H, x, y, z
// The search: 8 directions, then 32; for each the parameter X in this order. 0 < X <= 3 is a
// cone half-angle scale, X < 0 a decaying set with transverse wavenumber (kappa - X) k, pi the
// spiral sphere and X > 10 two opposite hemispheres of half-angle scale X - 10.
constexpr int kSetSizes[] = {8, 32};
// The order matters: a later set replaces an earlier one on a strictly smaller residual, so ties
// go to the entry listed first.
constexpr double kSetParameters[] = {0.1,  0.2,  0.3,   0.4,  0.5,  0.6,  0.8,
                                     1.0,  1.2,  -1.05, -1.1, -1.2, -1.4, pi,
                                     10.1, 10.2, 10.3,  10.4, 10.6, 10.8, 11.0};
constexpr double kLargestCone = 3.0;
constexpr double kHemisphereOffset = 10.0;
// Added to the transverse wavenumber of ring 4 in a 32-wave decaying set, so that rings 3 and 4
// differ: with X = -1.05 they lie at 1.05 k and 1.20 k.
constexpr double kRingFourKappa = 0.15;
// Ring r of a larger cone set sits at r times this fraction of X. X = 0.8 gives rings at 0.2, 0.4,
// 0.6 and 0.8 rad, and a set trimmed to 16 directions stops at 0.4.
constexpr double kRingConeStep = 0.25;
constexpr double kHemisphereRingStep = 0.5;
constexpr double kDecayingRingOneTheta = 0.3;  // the plane rings of a 32-wave decaying set
constexpr double kDecayingRingTwoTheta = 0.8;

[[noreturn]] void refuseArgument(const char* sentence) { throw std::invalid_argument(sentence); }

bool isFiniteVector(const glm::dvec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// std::norm returns the squared magnitude, hence the root over the sum.
double norm(const ComplexVector& v) {
  return std::sqrt(std::norm(v[0]) + std::norm(v[1]) + std::norm(v[2]));
}

// The axis with the smallest (or largest) |v_i|; ties go to the lower index.
int smallestAxis(const glm::dvec3& v) {
  int a = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(v[i]) < std::fabs(v[a])) a = i;
  return a;
}
int largestAxis(const glm::dvec3& v) {
  int a = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(v[i]) > std::fabs(v[a])) a = i;
  return a;
}

ComplexVector unitAxis(int a) {
  ComplexVector e{};
  e[a] = 1.0;
  return e;
}

// exp(-i k . x) of a wave with a complex wavevector: the imaginary part of k . x is a growth.
Complex wavePhase(const VolumeIllumination& wave, const glm::dvec3& x) {
  double re = 0.0, im = 0.0;
  for (int a = 0; a < 3; ++a) {
    re += wave.wavevector[a].real() * x[a];
    im += wave.wavevector[a].imag() * x[a];
  }
  // For k . x = re + i im the factor is exp(im) (cos re - i sin re). A real wavevector skips the
  // exponential and keeps a growth of exactly 1.
  const double growth = im == 0.0 ? 1.0 : std::exp(im);
  return {growth * std::cos(re), -growth * std::sin(re)};
}

// The fit's orthonormal frame about the main direction d.
struct FitFrame {
  glm::dvec3 d, u, v;
};

// Needs a unit d. Crossing with the axis least aligned with d keeps the product at least about
// 0.82 long, so normalize has no near-zero vector to divide by. For d = (1, 0, 0) the tie picks y,
// giving u = (0, 0, 1) and v = (0, 1, 0).
FitFrame makeFrame(const glm::dvec3& d) {
  glm::dvec3 e(0.0);
  e[smallestAxis(d)] = 1.0;
  const glm::dvec3 u = glm::normalize(glm::cross(d, e));
  return {d, u, glm::cross(u, d)};
}

struct CandidateSet {
  int waves = 8;
  double parameter = 0.0;  // X
};

// `largest` trims the larger sets to their inner rings: 16 or 24 directions; the sphere and the
// hemispheres need all 32.
std::vector<CandidateSet> candidateSets(bool evanescent, bool wide, bool dense, int largest) {
  std::vector<CandidateSet> sets;
  for (int w : kSetSizes) {
    // Without a flag the search holds just the nine cones of 8 directions.
    if (w > kSetSizes[0] && !(wide || evanescent || dense)) continue;
    w = std::min(w, largest);
    // A limit of 8 trims the second size down to the first, which would list the same sets twice.
    if (w == kSetSizes[0] && !sets.empty()) continue;
    for (const double x : kSetParameters) {
      const bool cone = x > 0.0 && x <= kLargestCone;
      const bool decaying = x < 0.0 && evanescent;
      // Tested on the trimmed size, since the spiral and the two hemispheres are laid out for
      // exactly 32 indices. With `dense` alone and no trimming this gives 9 sets of 8 and 17 of
      // 32.
      const bool global = x > kLargestCone && dense && w == 32;
      if (cone || decaying || global) sets.push_back({w, x});
    }
  }
  return sets;
}

// Direction index Y on its ring: 0 the axis, 1..7 ring 1, then rings of 8.
int ringOf(int y) { return y == 0 ? 0 : y <= 7 ? 1 : 2 + (y - 8) / 8; }
// Ring 1 holds seven directions and the outer rings eight, each starting at angle 0. Index 20 is
// in ring 3, at 2 pi (20 - 16) / 8 = pi.
double azimuthOf(int y, int ring) {
  return ring == 1 ? 2.0 * pi * (y - 1) / 7.0 : 2.0 * pi * (y - 8 * (ring - 1)) / 8.0;
}

glm::dvec3 coneDirection(const FitFrame& f, double theta, double phi) {
  return std::cos(theta) * f.d + std::sin(theta) * (std::cos(phi) * f.v + std::sin(phi) * f.u);
}

// The plane-wave direction of index y, or nothing for a decaying mode.
std::optional<glm::dvec3> planeDirection(const FitFrame& f, const CandidateSet& set, int y) {
  const double x = set.parameter;
  const int w = set.waves;
  // Exact equality works because the parameter is copied unchanged from the table, which holds
  // this same constant.
  if (x == pi) {
    // Equal steps in z from +1 at y = 0 to -1 at the last index, each turned by the golden angle
    // of about 2.4 rad, spread the directions evenly over the sphere. The clamp below stops
    // rounding from putting a negative number under the root.
    const double z = 1.0 - 2.0 * y / double(w - 1);
    const double r = std::sqrt(std::max(1.0 - z * z, 0.0));
    const double psi = pi * (3.0 - std::sqrt(5.0)) * y;
    return r * (std::cos(psi) * f.v + std::sin(psi) * f.u) + z * f.d;
  }
  if (x > kHemisphereOffset) {
    // Indices 0 to 15 look along d and 16 to 31 repeat the same pattern along -d. X = 10.4 puts
    // the rings of each half at 0.2 and 0.4 rad.
    const double s = y < 16 ? 1.0 : -1.0;
    const int j = y % 16;
    const int ring = j == 0 ? 0 : j <= 7 ? 1 : 2;
    const double phi = ring == 1 ? 2.0 * pi * (j - 1) / 7.0 : 2.0 * pi * (j - 8) / 8.0;
    const double theta = (x - kHemisphereOffset) * ring * kHemisphereRingStep;
    return std::sin(theta) * (std::cos(phi) * f.v + std::sin(phi) * f.u) +
           s * std::cos(theta) * f.d;
  }
  const int ring = ringOf(y);
  if (ring == 0) return f.d;
  const double phi = azimuthOf(y, ring);
  // With 8 waves the single ring lies at X itself; larger sets spread their rings in quarters of
  // X.
  if (x > 0.0) return coneDirection(f, w == 8 ? x : ring * kRingConeStep * x, phi);
  // Larger decaying sets keep plane waves on the axis and the first two rings, and leave the outer
  // rings to decaying modes. In a set of 8 the one ring decays.
  if (w > 8 && ring == 1) return coneDirection(f, kDecayingRingOneTheta, phi);
  if (w > 8 && ring == 2) return coneDirection(f, kDecayingRingTwoTheta, phi);
  return std::nullopt;
}

void checkSupportInsideBox(const VolumeGrid& grid, const VolumeIllumination& wave,
                           const glm::dvec3& low, const glm::dvec3& high) {
  for (int a = 0; a < 3; ++a) {
    // Box limits count cells while the support is in metres. The support must clear each face by
    // more than one cell: with boxLow 4 and a spacing of 0.01 m it has to start above 0.05 m. The
    // negated test refuses NaN as well.
    const double d = grid.spacing[a];
    if (!((wave.boxLow[a] + 1.0) * d < low[a] && high[a] < (wave.boxHigh[a] - 1.0) * d))
      refuseArgument("Wavefront support reaches the injection surface");
  }
}

// Everything of one candidate set that does not depend on the others; filled on a pool thread.
struct CandidateOutcome {
  std::exception_ptr failure;  // leaves the whole fit
  // A dropped set is passed over in the final choice, whereas a failure is thrown again there.
  bool dropped = false;
  WavefrontSolution solution;
  double amplification = 0.0;
  std::vector<VolumeIllumination> components;
};

// The shared input of every candidate.
struct FitInput {
  const VolumeGrid& grid;
  double frequency;
  FitFrame frame;
  glm::dvec3 low, high, centre;
  std::vector<glm::dvec3> points;
  // Six entries per point, E then H, in the order of `points`; the rows of every basis column must
  // follow the same order.
  std::vector<Complex> target;  // divided by its norm
  double scale;                 // the target's norm
  std::vector<glm::dvec3> extra;  // plane-wave directions added to every set
};

// The first mode of direction y: a plane wave, or a decaying mode (nothing when it cannot be
// built, which drops the set).
std::optional<VolumeIllumination> firstMode(const FitInput& in, const CandidateSet& set, int y) {
  const VolumeGrid& grid = in.grid;
  if (const std::optional<glm::dvec3> k = planeDirection(in.frame, set, y)) {
    return makeClosedIllumination(grid, {k->x, k->y, k->z}, unitAxis(smallestAxis(*k)),
                                  in.frequency);
  }
  const glm::dvec3& d = in.frame.d;
  // A decaying mode falls off along the coordinate axis nearest to d, on the side d points to, and
  // carries its transverse wavevector on the other two axes.
  const int axis = largestAxis(d);
  const int side = d[axis] > 0.0 ? 1 : -1;
  const int ring = ringOf(y);
  const double kappa = set.waves == 32 && ring == 4 ? kRingFourKappa : 0.0;
  // X is negative here, so kappa - X exceeds 1 and the transverse wavenumber is larger than k.
  // This is what makes the component along the axis imaginary. Frequency in GHz and light speed in
  // m/ns give rad/m.
  const double kt = (kappa - set.parameter) * 2.0 * pi * in.frequency / kSpeedOfLightMPerNs;
  const double phi = azimuthOf(y, ring);
  std::array<double, 3> q{};
  q[(axis + 1) % 3] = kt * std::cos(phi);
  q[(axis + 2) % 3] = kt * std::sin(phi);
  // A mode that cannot be built costs just this set, so these two exception types turn into an
  // empty result. Plane waves above are built outside the try, and their exceptions end the fit.
  try {
    return makeEvanescentIllumination(grid, axis, q, unitAxis(smallestAxis(d)), in.frequency,
                                      {0.0, 0.0, 0.0}, side);
  } catch (const std::runtime_error&) {
  } catch (const std::invalid_argument&) {
  }
  return std::nullopt;
}

void evaluateCandidate(const FitInput& in, const CandidateSet& set, CandidateOutcome& out) {
  const VolumeGrid& grid = in.grid;
  const int w = set.waves + int(in.extra.size());
  const std::size_t rows = in.target.size();
  std::vector<VolumeIllumination> modes;  // two per direction
  modes.reserve(2 * std::size_t(w));
  for (int y = 0; y < w; ++y) {
    std::optional<VolumeIllumination> first;
    if (y < set.waves) {
      first = firstMode(in, set, y);
    } else {
      const glm::dvec3& k = in.extra[std::size_t(y - set.waves)];
      first = makeClosedIllumination(grid, {k.x, k.y, k.z}, unitAxis(smallestAxis(k)),
                                     in.frequency);
    }
    if (!first) {
      out.dropped = true;
      return;
    }
    placeStudyBox(grid, *first);
    // Thrown outside any try in this function, so a support too close to the box ends the whole
    // fit instead of dropping the set.
    if (y == 0) checkSupportInsideBox(grid, *first, in.low, in.high);
    VolumeIllumination second = *first;
    // The magnetic phasor of a plane wave lies across both its wavevector and its electric vector,
    // which makes it the second independent polarisation of the same direction.
    second.polarization = illuminationMagneticPhasor(grid, *first);
    // Unit-scale amplitudes at the support centre keep the columns of one size.
    Complex kc = 0.0;
    for (int a = 0; a < 3; ++a) kc += first->wavevector[a] * in.centre[a];
    // Cancels exp(-i k . x) at the centre, growth included. A decaying wave with an imaginary part
    // of 3 there would otherwise enter about 20 times too large.
    const Complex shift = std::exp(Complex(0.0, 1.0) * kc);
    for (int a = 0; a < 3; ++a) {
      first->polarization[a] *= shift;
      second.polarization[a] *= shift;
    }
    modes.push_back(std::move(*first));
    modes.push_back(std::move(second));
  }

  WavefrontBasis basis;
  basis.rows = rows;
  basis.columns = modes.size();
  // Values are stored column by column, so mode j starts at j * rows and its partner follows
  // directly.
  basis.values.resize(rows * modes.size());
  for (std::size_t j = 0; j < modes.size(); j += 2) {
    const ComplexVector p0 = modes[j].polarization, p1 = modes[j + 1].polarization;
    // Taken after the shift, so that E and H of a column carry the same factor.
    const ComplexVector h0 = illuminationMagneticPhasor(grid, modes[j]);
    const ComplexVector h1 = illuminationMagneticPhasor(grid, modes[j + 1]);
    Complex* c0 = basis.values.data() + j * rows;
    Complex* c1 = c0 + rows;
    for (std::size_t i = 0; i < in.points.size(); ++i) {
      // Both modes of a pair share one wavevector, so one phase serves both columns.
      const Complex phase = wavePhase(modes[j], in.points[i]);
      Complex* e0 = c0 + kEntriesPerPoint * i;
      Complex* e1 = c1 + kEntriesPerPoint * i;
      for (int a = 0; a < 3; ++a) {
        e0[a] = p0[a] * phase;
        e0[3 + a] = h0[a] * phase;
        e1[a] = p1[a] * phase;
        e1[3 + a] = h1[a] * phase;
      }
    }
  }
  try {
    out.solution = solveWavefrontBasis(basis, in.target);
  } catch (const std::runtime_error&) {
    out.dropped = true;
    return;
  }

  const std::vector<Complex>& c = out.solution.coefficients;
  double sum = 0.0;
  for (const Complex& z : c) sum += std::abs(z);
  // The normalised target has a root-mean-square entry of 1 / sqrt(rows), so this compares the
  // coefficient sum with a typical target value. Large numbers mean big waves that cancel each
  // other. With 27 points there are 162 rows, and a sum of 10 gives about 127.
  out.amplification = std::sqrt(double(rows)) * sum;
  out.components.reserve(std::size_t(w));
  for (std::size_t j = 0; j < modes.size(); j += 2) {
    // Two polarisations with one wavevector add up to a single wave, so each direction leaves one
    // component. The scale undoes the division of the target by its norm.
    VolumeIllumination wave = modes[j];
    for (int a = 0; a < 3; ++a)
      wave.polarization[a] =
          in.scale * (c[j] * modes[j].polarization[a] + c[j + 1] * modes[j + 1].polarization[a]);
    out.components.push_back(std::move(wave));
  }
}

// |fit - target| / |target| over three components: 0 when both vanish, infinite when only the
// target does.
double relativeError(const ComplexVector& fit, const ComplexVector& target) {
  const ComplexVector difference{fit[0] - target[0], fit[1] - target[1], fit[2] - target[2]};
  const double reference = norm(target), gap = norm(difference);
  if (reference == 0.0) return gap == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
  return gap / reference;
}

// The target at every point, evaluated on the pool: a target is a projection over thousands of
// surface cells. The first failure in point order leaves, as it would from a loop.
std::vector<VolumePhasor> checkedTargets(const WavefrontTarget& field,
                                         const std::vector<glm::dvec3>& points) {
  std::vector<VolumePhasor> values(points.size());
  std::vector<std::exception_ptr> failures(points.size());
  sharedWorkerPool().parallelFor(points.size(), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      // Exceptions are stored per point instead of leaving the pool task. Each index has its own
      // slot, so no lock is needed.
      try {
        values[i] = field(points[i]);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  });
  // Exceptions and nonfinite values are checked in one pass: a NaN at point 3 is reported before
  // an exception from point 5.
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (failures[i]) std::rethrow_exception(failures[i]);
    if (!isFinitePhasor(values[i])) refuseArgument("Nonfinite target wavefront");
  }
  return values;
}

// Needs the components and the support bounds already set in `fit`. The 7^3 corner points include
// the faces of the box and the 6^3 cell centres fall between them, 559 in all, most of which the
// least-squares solve has not seen.
void verify(const VolumeGrid& grid, const WavefrontTarget& field, VolumeWavefrontFit& fit) {
  std::vector<glm::dvec3> points =
      wavefrontSamplePoints(fit.supportMin, fit.supportMax, kWavefrontVerificationCorners, false);
  const std::vector<glm::dvec3> centres =
      wavefrontSamplePoints(fit.supportMin, fit.supportMax, kWavefrontVerificationCentres, true);
  points.insert(points.end(), centres.begin(), centres.end());
  fit.electricError = 0.0;
  fit.magneticError = 0.0;
  const std::vector<VolumePhasor> targets = checkedTargets(field, points);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const VolumePhasor& target = targets[i];
    const VolumePhasor model = wavefrontField(grid, fit, points[i]);
    fit.electricError = std::max(fit.electricError, relativeError(model.electric, target.electric));
    fit.magneticError = std::max(fit.magneticError, relativeError(model.magnetic, target.magnetic));
  }
  fit.resolved =
      fit.electricError <= kWavefrontErrorLimit && fit.magneticError <= kWavefrontErrorLimit;
}

}  // namespace

VolumePhasor wavefrontField(const VolumeGrid& grid, const VolumeWavefrontFit& fit,
                            const glm::dvec3& point) {
  if (!isFiniteVector(point)) refuseArgument("Nonfinite wavefront sample");
  // The grid takes one primary wave plus its composite waves, hence the extra one in the limit.
  if (fit.components.empty() || fit.components.size() > kMaxCompositeWaves + 1)
    refuseArgument("Wavefront requires one to 32 directions");
  VolumePhasor sum;
  for (const VolumeIllumination& wave : fit.components) {
    const Complex phase = wavePhase(wave, point);
    const ComplexVector h = illuminationMagneticPhasor(grid, wave);
    for (int a = 0; a < 3; ++a) {
      sum.electric[a] += wave.polarization[a] * phase;
      sum.magnetic[a] += h[a] * phase;
    }
  }
  // The sum is checked as well as the point, because the growth of a decaying wave can overflow at
  // a distant point.
  if (!isFinitePhasor(sum)) refuseArgument("Nonfinite target wavefront");
  return sum;
}

VolumeWavefrontFit fitVolumeWavefront(const VolumeGrid& grid, double frequencyGHz,
                                      glm::dvec3 direction, glm::dvec3 supportMin,
                                      glm::dvec3 supportMax, WavefrontTarget field, bool evanescent,
                                      bool wide, bool dense) {
  return fitVolumeWavefrontWithin(grid, frequencyGHz, direction, supportMin, supportMax,
                                  std::move(field), evanescent, wide, dense, 32, {});
}

VolumeWavefrontFit fitVolumeWavefrontWithin(const VolumeGrid& grid, double frequencyGHz,
                                            glm::dvec3 direction, glm::dvec3 supportMin,
                                            glm::dvec3 supportMax, WavefrontTarget field,
                                            bool evanescent, bool wide, bool dense,
                                            int largestSet,
                                            const std::vector<WavefrontCone>& cones) {
  validateVolumeGrid(grid);
  int directions = largestSet;
  // Cone directions count against the same 32: a largest set of 16 leaves room for one cone of 16
  // or two of 8.
  for (const WavefrontCone& c : cones) directions += c.waves;
  if (largestSet < 8 || directions > 32 || largestSet % 8 != 0)
    refuseArgument("Wavefront sets hold 8, 16, 24 or 32 directions");
  std::vector<glm::dvec3> extra;
  for (const WavefrontCone& c : cones) {
    const double length = std::hypot(c.axis.x, c.axis.y, c.axis.z);
    // The negated comparison also catches a NaN half-angle. The range (0, 3] matters below, where
    // the direction is dereferenced unchecked: such a value reaches the axis or cone branch of
    // planeDirection, which returns a direction.
    if (!std::isfinite(length) || length < kShortestDirection || !(c.halfAngle > 0.0) ||
        c.halfAngle > kLargestCone || (c.waves != 8 && c.waves != 16))
      refuseArgument("Invalid wavefront direction");
    const FitFrame frame = makeFrame(c.axis / length);
    for (int y = 0; y < c.waves; ++y)
      extra.push_back(*planeDirection(frame, {c.waves, c.halfAngle}, y));
  }
  if (!field || grid.illuminationEnabled || !grid.compositeWaves.empty() || !grid.sources.empty() ||
      grid.periodic || grid.periodicAxes != 0)
    refuseArgument("Wavefront fit requires a source-free nonperiodic grid and target");
  for (int a = 0; a < 3; ++a) {
    // The last node lies size - 1 cells from the first, so 101 nodes at 0.01 m span 1 m.
    const double extent = double(grid.spacing[a]) * double(grid.size[a] - 1);
    if (!std::isfinite(supportMin[a]) || !std::isfinite(supportMax[a]) ||
        !(supportMin[a] < supportMax[a]) || supportMin[a] < 0.0 || supportMax[a] > extent)
      refuseArgument("Invalid wavefront support");
  }
  const double length = std::hypot(direction.x, direction.y, direction.z);
  if (!std::isfinite(length) || length < kShortestDirection)
    refuseArgument("Invalid wavefront direction");

  // Aggregate initialisation follows the member order of FitInput. Points, target and scale start
  // empty and must be filled before any candidate is evaluated.
  FitInput in{grid,       frequencyGHz, makeFrame(direction / length),
              supportMin, supportMax,   0.5 * (supportMin + supportMax),
              {},         {},           0.0,
              std::move(extra)};
  in.points = wavefrontSamplePoints(supportMin, supportMax,
                                    dense ? kDenseSamplesPerSide : kSamplesPerSide, false);
  in.target.reserve(kEntriesPerPoint * in.points.size());
  double m = 0.0;
  for (const VolumePhasor& p : checkedTargets(field, in.points)) {
    for (const ComplexVector* v : {&p.electric, &p.magnetic})
      for (const Complex& z : *v) {
        in.target.push_back(z);
        // Chained hypot builds the norm without squaring large values, for example 3 then 4 gives
        // 5.
        m = std::hypot(m, std::hypot(z.real(), z.imag()));
      }
  }
  // A zero target has no relative residual and could not be divided by its norm.
  if (!std::isfinite(m) || m == 0.0) refuseArgument("No finite nonzero wavefront to fit");
  for (Complex& z : in.target) z /= m;
  in.scale = m;

  VolumeWavefrontFit fit;
  fit.supportMin = supportMin;
  fit.supportMax = supportMax;
  fit.gridCells = grid.size;
  fit.gridSpacing = grid.spacing;
  fit.gridTimeStep = grid.dt;
  // Infinity lets the first stable set with a finite residual become the best so far.
  fit.residual = std::numeric_limits<double>::infinity();

  // The sets are independent: they are solved on the pool and then taken in their fixed order,
  // so the choice and every figure are those of a search one set after the other.
  const std::vector<CandidateSet> sets = candidateSets(evanescent, wide, dense, largestSet);
  // Sized before the pool starts, so each task writes to an element that stays in place.
  std::vector<CandidateOutcome> outcomes(sets.size());
  sharedWorkerPool().parallelFor(sets.size(), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      try {
        evaluateCandidate(in, sets[i], outcomes[i]);
      } catch (...) {
        outcomes[i].failure = std::current_exception();
      }
    }
  });
  bool accepted = false;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    CandidateOutcome& o = outcomes[i];
    // A failure in any set ends the fit, even when an earlier set has already been accepted.
    if (o.failure) std::rethrow_exception(o.failure);
    // Written as a negated comparison so that a NaN residual is passed over too.
    if (o.dropped || !(o.solution.residual < fit.residual)) continue;
    // Rejected before the residual is recorded, so an unstable set does not raise the bar for the
    // sets after it.
    if (!std::isfinite(o.amplification) || o.amplification > kMaxWavefrontAmplification) continue;
    const double x = sets[i].parameter;
    fit.components = std::move(o.components);
    fit.residual = o.solution.residual;
    fit.pivotRatio = o.solution.pivotRatio;
    fit.amplification = o.amplification;
    // The parameter is decoded by range: 10.4 gives hemispheres with a cone parameter of 0.4, and
    // -1.1 gives an evanescent fit with a decay of 1.1 and a cone parameter of 0.
    fit.hemispheres = x > kHemisphereOffset;
    fit.coneParameter = fit.hemispheres ? x - kHemisphereOffset : std::max(x, 0.0);
    fit.evanescent = x < 0.0;
    fit.sphere = x == pi;
    fit.decay = fit.evanescent ? -x : 0.0;
    accepted = true;
  }
  // Thrown when every set was dropped or too strongly amplified. A stable but inaccurate fit is
  // returned instead, with `resolved` false.
  if (!accepted) throw std::runtime_error("No numerically stable wavefront expansion");
  verify(grid, field, fit);
  return fit;
}

}  // namespace pelk
