/*
 * Treats multiple scattering as a linear system over directed body-to-body links, with two
 * transverse amplitudes per link. Bodies are validated first, then lit by the emitter. Unit waves
 * on the links give the coupling matrix, and fixed-point sweeps solve for the amplitudes. The
 * solved waves then feed the planarity check, the loss audit and the receiver sum, so those steps
 * must follow the solve. A single link skips the system and adds one scattered field to the direct
 * one. Inputs outside the model's assumptions are refused by exception rather than approximated.
 */
#include "studies/scattering_network.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>
#include <set>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "studies/project_validation.hpp"
#include "radio/hybrid_links.hpp"
#include "studies/scattering_matrices.hpp"
#include "studies/transmitter_field.hpp"
#include "volume/volume_constants.hpp"

namespace pelk {

namespace {

// An enum class can hold any integer cast to it, so values other than the two enumerators are
// caught here before the later branches compare against just one of them.
bool knownBackground(ScatteringBackground b) {
  return b == ScatteringBackground::freeSpace || b == ScatteringBackground::projectWalls;
}

// Relative to the capture frequency: at 2.4 GHz a transmitter may be off by up to 2.4 kHz.
constexpr double kCarrierTolerance = 1e-6;
constexpr double kLeastSeparationM = 1e-6;
// Absolute and applied per component of a unit vector, not to an angle.
constexpr double kDirectionTolerance = 1e-10;
// Largest departure from a plane wave, as a fraction of the field at the body's centre.
constexpr double kPlanarityTolerance = 0.02;
// Squared field norm, so a centre field of magnitude 1e-15 or less counts as dark.
constexpr double kDarkIncidencePower = 1e-30;
// Upper limit on the coupling matrix's largest row sum. The error factor q / (1 - q) grows quickly
// towards 1: it is 1 at q = 0.5 and 19 at q = 0.95.
constexpr double kSafeContraction = 0.95;
constexpr double kConvergedBound = 1e-11;
// Passing the contraction limit does not ensure convergence within this count. Near q = 0.95 the
// guaranteed shrinkage after 512 sweeps is about 4e-12, and the factor of up to 19 can still leave
// the bound above kConvergedBound.
constexpr uint32_t kMaxSweeps = 512;
constexpr double kCentreTolerance = 1e-10;
// Closure and spread limits are fractions of scattered plus lost power: 2 % and 0.5 %.
constexpr double kClosureTolerance = 0.02;
constexpr double kSpreadTolerance = 0.005;
constexpr std::size_t kMinBodies = 2;
// Unknowns grow as 2 n (n - 1): 8 bodies give 56 links and a dense 112 x 112 matrix. The refusal
// text in scatteringNetwork spells out 2..8 literally, so it has to change along with these
// limits.
constexpr std::size_t kMaxBodies = 8;

using Complex = std::complex<double>;

// The exception copies the sentence, so a caller may pass the buffer of a temporary string.
// [[noreturn]] lets callers go on as if the refused condition were false, as selectResponse does
// before it dereferences its pointer.
[[noreturn]] void refuseArgument(const char* sentence) { throw std::invalid_argument(sentence); }

glm::dvec3 emitterPosition(const Source& s) { return {s.pos.x, s.pos.y, s.height}; }

// GHz divided by m/ns leaves rad/m, with no power of ten to apply: 2.4 GHz gives about 50.3 rad/m.
double wavenumber(double frequencyGHz) {
  return 2.0 * std::numbers::pi * frequencyGHz / kSpeedOfLightMPerNs;
}

// std::norm of a complex number is its squared magnitude, hence the root over the plain sum.
double norm(const ComplexVector& v) {
  return std::sqrt(std::norm(v[0]) + std::norm(v[1]) + std::norm(v[2]));
}

// Coherent sum: both phasors must belong to the same point and carrier for the phases to mean
// anything.
void addTo(VolumePhasor& a, const VolumePhasor& b) {
  for (int i = 0; i < 3; ++i) {
    a.electric[i] += b.electric[i];
    a.magnetic[i] += b.magnetic[i];
  }
}

// Exact comparison on purpose of the caller: a tiny but nonzero incident field still has to pass
// the sampling check in networkField.
bool isZero(const ComplexVector& v) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

// The 27 points of a box at the fractions 0, 1/2 and 1 of its extent on each axis.
std::vector<glm::dvec3> boxLattice(const glm::dvec3& low, const glm::dvec3& high) {
  // The fractions include the corners, where the distance from an interior centre is greatest. The
  // middle entry, index 13, is the centre of the box, which need not be the phase centre.
  std::vector<glm::dvec3> points;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        points.push_back(low + (high - low) * glm::dvec3(0.5 * i, 0.5 * j, 0.5 * k));
  return points;
}

// The largest |E(P) - Ec exp(-i k (P - c) . u)| / |Ec| over `points`.
// A centre field of squared norm at most `darkPower` leaves only the zero field plane.
template <typename Field>
double planeDeviation(const Field& field, const ComplexVector& centreField, const glm::dvec3& c,
                      const glm::dvec3& u, double k, const std::vector<glm::dvec3>& points,
                      double darkPower) {
  const double reference = norm(centreField);
  double worst = 0.0;
  for (const glm::dvec3& p : points) {
    const ComplexVector e = field(p);
    // The phase falls along the direction of travel: a point a quarter wavelength further along u
    // expects -i times the centre field. Points displaced sideways expect the centre field
    // unchanged.
    const Complex phase = std::polar(1.0, -k * glm::dot(p - c, u));
    ComplexVector d{};
    for (int i = 0; i < 3; ++i) d[i] = e[i] - centreField[i] * phase;
    worst = std::max(worst, norm(d));
  }
  // Dividing by a vanishing reference would be meaningless, so a dark centre yields either 0 for
  // an exact match at all points or HUGE_VAL, which exceeds any planarity limit.
  if (reference * reference <= darkPower) return worst > 0.0 ? HUGE_VAL : 0.0;
  return worst / reference;
}

void requireVacuumTransport(const Project& project, const char* sentence) {
  if (project.horizontalSurfaces || project.rfClutter) refuseArgument(sentence);
}

// Linear search, because a capture region's id list is not known to be sorted. The network's owned
// lists are sorted and use binary search instead.
bool contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// One wave scattered by one body, evaluated at one point. The response supplies the free-space far
// field, and the walls are then applied once along the straight leg from phase centre to point.
VolumePhasor networkField(const Project& project, const ScatteringResponse& response,
                          const ScatteringIncidence& incidence, const glm::dvec3& point,
                          const Project* hybrid) {
  ScatteredReceiverField r = response.farReceiverField(project, incidence, point);
  // A zero incident field scatters nothing of interest, so poor angular or flux sampling is
  // tolerated there and refused otherwise.
  if (!isZero(incidence.field) && !r.resolved)
    refuseArgument(fmt::format("Scattering network capture sampling is unresolved: angular={:f} "
                               "flux={:f}",
                               r.angularError, r.fluxError)
                       .c_str());
  wallTransport(hybrid, response.phaseCenter, point, r.field);
  return r.field;
}

// A directed path, so a pair of bodies has two. p1, p2 and direction form a right-handed
// orthonormal frame, which lets two complex amplitudes describe the whole transverse field
// arriving at `to`.
struct NetworkLink {
  std::size_t from = 0;
  std::size_t to = 0;
  glm::dvec3 direction{0.0};
  glm::dvec3 p1{0.0};
  glm::dvec3 p2{0.0};
};

// Two real unit vectors transverse to u: from the axis least along u.
void transverseBasis(NetworkLink& link) {
  // The smallest component of a unit vector is at most 1/sqrt(3), so the projected axis keeps a
  // length of at least 0.81 and normalizing it is well conditioned. For u = (0.6, 0, 0.8) the y
  // axis is picked, giving p1 = (0, 1, 0) and p2 = (-0.8, 0, 0.6).
  const glm::dvec3& u = link.direction;
  const glm::dvec3 m{std::fabs(u.x), std::fabs(u.y), std::fabs(u.z)};
  int axis = m.x > m.y ? 1 : 0;
  if (m.z < m[axis]) axis = 2;
  glm::dvec3 e{0.0};
  e[axis] = 1.0;
  link.p1 = glm::normalize(e - u[axis] * u);
  link.p2 = glm::cross(u, link.p1);
}

// Undoes the projection with dotReal: amplitudes taken on p1 and p2 turn back into a field vector,
// without any part along the travel direction.
ComplexVector along(const glm::dvec3& p1, const glm::dvec3& p2, Complex a, Complex b) {
  return {a * p1.x + b * p2.x, a * p1.y + b * p2.y, a * p1.z + b * p2.z};
}

// Borrows the project, the objects and the hybrid project by reference or pointer, so all three
// must outlive it. `direct` and `emitterIncidence` are indexed by object, while `converged` runs
// parallel to `links`.
struct Network {
  const Project& project;
  const std::vector<ScatteringObject>& objects;
  const Project* hybrid = nullptr;
  std::vector<glm::dvec3> centres;
  std::vector<const ScatteringResponse*> direct;
  std::vector<ScatteringIncidence> emitterIncidence;
  std::vector<NetworkLink> links;
  std::vector<ScatteringIncidence> converged;

  // Object k's scattered field at a point under every wave that reaches it.
  VolumePhasor objectField(std::size_t k, const glm::dvec3& point) const {
    // Superposition: the emitter's wave and each link wave ending at object k are scattered
    // separately, each through the response captured for its own direction. `converged` must
    // already hold an entry for every link.
    VolumePhasor f = networkField(project, *direct[k], emitterIncidence[k], point, hybrid);
    for (std::size_t l = 0; l < links.size(); ++l)
      if (links[l].to == k)
        addTo(f, networkField(project, selectResponse(objects[k], links[l].direction), converged[l],
                              point, hybrid));
    return f;
  }
};

// Confirms that the captures of a body describe one geometry and that no two bodies claim the same
// wall or furniture, then appends one centre per object in object order.
void checkObjects(const Project& project, const std::vector<ScatteringObject>& objects,
                  std::vector<std::string>& ownedWalls, std::vector<std::string>& ownedFurniture,
                  std::vector<glm::dvec3>& centres) {
  std::set<std::string> walls, furniture;
  for (std::size_t j = 0; j < objects.size(); ++j) {
    const std::vector<ScatteringResponse>& responses = objects[j].responses;
    if (responses.empty()) refuseArgument("Scattering body has no captures");
    const ScatteringResponse& first = responses.front();
    if (j > 0 && first.frequency != objects.front().responses.front().frequency)
      refuseArgument("Scattering bodies must share one capture carrier");
    // Compares captures pairwise up front, so an ambiguous pair is refused even if no wave ever
    // arrives from that direction.
    for (std::size_t a = 0; a < responses.size(); ++a)
      for (std::size_t b = a + 1; b < responses.size(); ++b)
        if (sameDirection(responses[a].incidence, responses[b].incidence))
          refuseArgument("Duplicate scattering incidence capture");
    for (const ScatteringResponse& r : responses) {
      r.checkFresh(project);
      // Region state, box and carrier must agree exactly; the phase centre alone may differ, by up
      // to 1e-10 per coordinate.
      bool same = r.region.geometryState == first.region.geometryState &&
                  r.region.low == first.region.low && r.region.high == first.region.high &&
                  r.frequency == first.frequency;
      for (int a = 0; a < 3; ++a)
        same = same && std::fabs(r.phaseCenter[a] - first.phaseCenter[a]) <= kCentreTolerance;
      if (!same) refuseArgument("Scattering body captures have incompatible geometry or carrier");
    }
    // Ownership is read from the first response, which stands for the body after the checks above.
    // An id held by two bodies would be counted in both captures, so a failed insert is refused.
    for (const std::string& id : first.region.walls)
      if (!walls.insert(id).second) refuseArgument("Overlapping scattering ownership");
    for (const std::string& id : first.region.furniture)
      if (!furniture.insert(id).second) refuseArgument("Overlapping scattering ownership");
    centres.push_back(first.phaseCenter);
  }
  // Set iteration yields sorted ids, which the binary searches in scatteringNetwork depend on.
  ownedWalls.assign(walls.begin(), walls.end());
  ownedFurniture.assign(furniture.begin(), furniture.end());
}

// Per object: the coherent and incoherent loss of all its illuminations and, when every capture
// keeps its channels, the energy audit of the coherent total field.
void auditLosses(const Network& net, ScatteringNetworkResult& result) {
  const std::vector<ScatteringObject>& objects = net.objects;
  bool all = true, channels = true;
  for (const ScatteringObject& o : objects) {
    // Captures are optional per object, but a partial set could not be paired with the responses
    // by index.
    if (!o.captures.empty() && o.captures.size() != o.responses.size())
      refuseArgument("Incomplete scattering loss capture set");
    all = all && !o.captures.empty();
    for (const ScatteringCapture& c : o.captures) channels = channels && c.channels.has_value();
  }
  // One object without captures drops the audit for the entire network: coherentLoss stays empty
  // rather than covering some of the bodies.
  if (!all) return;
  result.coherentLoss.emplace();
  for (std::size_t k = 0; k < objects.size(); ++k) {
    const ScatteringObject& o = objects[k];
    const ScatteringCapture& first = o.captures.front();
    for (std::size_t i = 0; i < o.captures.size(); ++i) {
      const ScatteringCapture& c = o.captures[i];
      const ScatteringResponse& r = o.responses[i];
      // The coefficients come from the response and the loss samples from the capture, so both
      // must describe the same excitation. Polarizations are compared exactly, directions within
      // the tolerance.
      bool same = c.matches(first) && c.timeStep == first.timeStep &&
                  c.materialSignature == first.materialSignature && c.frequency == r.frequency &&
                  c.phaseCenter == r.phaseCenter;
      for (int a = 0; a < 3; ++a)
        same = same && std::fabs(c.direction[a] - r.incidence[a]) <= kDirectionTolerance;
      for (int ch = 0; ch < 2; ++ch)
        for (int a = 0; a < 3; ++a) same = same && c.polarizations[ch][a] == r.polarizations[ch][a];
      if (!same) refuseArgument("Scattering loss captures have incompatible frames or quadrature");
    }
    // Channel coefficients per response under every wave that reaches the object.
    std::vector<std::array<Complex, 2>> coefficients(o.responses.size(), {Complex{}, Complex{}});
    // Coefficients accumulate because two waves can share a capture. With the emitter, body A and
    // body B on one line, the emitter's wave and the A to B link reach B from the same direction.
    // The index subtraction relies on selectResponse returning a reference into o.responses.
    const auto addWave = [&](const ScatteringIncidence& wave) {
      const ScatteringResponse& picked = selectResponse(o, wave.direction);
      const ChannelCoefficients c = picked.incidentCoefficients(wave);
      const std::size_t i = std::size_t(&picked - o.responses.data());
      coefficients[i][0] += c.coefficients[0];
      coefficients[i][1] += c.coefficients[1];
    };
    addWave(net.emitterIncidence[k]);
    for (std::size_t l = 0; l < net.links.size(); ++l)
      if (net.links[l].to == k) addWave(net.converged[l]);
    const std::size_t edges = first.lossModel.sampleEdges.size();
    std::vector<Complex> summed(edges);
    double incoherent = 0.0;
    // Power goes with the square of the field, so the samples are added as complex numbers before
    // absorption is taken. Two equal in-phase contributions absorb 4 units together against 2
    // apart, an interference of +2; in opposite phase it is -2. Waves sharing a capture are
    // already combined in the incoherent figure.
    for (std::size_t i = 0; i < o.captures.size(); ++i) {
      const ScatteringCapture& c = o.captures[i];
      if (c.lossSamples[0].size() != edges || c.lossSamples[1].size() != edges)
        refuseArgument("Scattering loss sample count mismatch");
      std::vector<Complex> combined(edges);
      for (std::size_t e = 0; e < edges; ++e)
        combined[e] =
            coefficients[i][0] * c.lossSamples[0][e] + coefficients[i][1] * c.lossSamples[1][e];
      incoherent += materialAbsorption(first.lossModel, combined);
      for (std::size_t e = 0; e < edges; ++e) summed[e] += combined[e];
    }
    const double coherent = materialAbsorption(first.lossModel, summed);
    result.coherentLoss->push_back(coherent);
    result.interference.push_back(coherent - incoherent);
    // The flag covers the captures of all objects, so audits ends up either empty or with one
    // entry per object.
    if (!channels) continue;

    // The first capture fixes the surfaces and sample counts; the others must match exactly, since
    // their fields are summed index by index.
    const ScatteringChannels& base = *first.channels;
    std::vector<LatticeFluxValue> surfaceField(base.surfaceFlux[0].size());
    std::vector<VolumePhasor> energyField(base.energyPhasors[0].size());
    for (std::size_t i = 0; i < o.captures.size(); ++i) {
      const ScatteringChannels& ch = *o.captures[i].channels;
      const auto sameSurface = [](const VolumeSurface& a, const VolumeSurface& b) {
        return a.low == b.low && a.high == b.high && a.subdivisions == b.subdivisions;
      };
      if (!sameSurface(ch.surface, base.surface) || ch.spacing != base.spacing)
        refuseArgument("Scattering audit surfaces differ");
      for (int m = 0; m < 3; ++m)
        if (!sameSurface(ch.energySurfaces[m], base.energySurfaces[m]))
          refuseArgument("Total-energy audit surfaces differ");
      for (int c = 0; c < 2; ++c)
        if (ch.surfaceFlux[c].size() != surfaceField.size() ||
            ch.energyPhasors[c].size() != energyField.size())
          refuseArgument("Scattering audit field count mismatch");
      // The weights that combined the loss samples also combine the surface fields, so flux and
      // absorption refer to the same total excitation.
      for (int c = 0; c < 2; ++c) {
        const Complex w = coefficients[i][c];
        for (std::size_t p = 0; p < surfaceField.size(); ++p) {
          surfaceField[p].electric += w * ch.surfaceFlux[c][p].electric;
          surfaceField[p].magnetic += w * ch.surfaceFlux[c][p].magnetic;
        }
        for (std::size_t p = 0; p < energyField.size(); ++p)
          for (int a = 0; a < 3; ++a) {
            energyField[p].electric[a] += w * ch.energyPhasors[c][p].electric[a];
            energyField[p].magnetic[a] += w * ch.energyPhasors[c][p].magnetic[a];
          }
      }
    }
    ScatteringObjectAudit audit;
    // Sample positions are rebuilt from the stored surfaces. Their counts must equal those of the
    // stored fields, or powers would pair a field with another point's sample.
    const std::vector<LatticeFluxSample> surfaceSamples =
        latticeFluxSamples(latticeBoxOf(base.surface, base.spacing));
    const std::vector<LatticeFluxSample> energySamples =
        auditFluxSamples(base.energySurfaces, base.spacing);
    if (surfaceSamples.size() != surfaceField.size() || energySamples.size() != energyField.size())
      refuseArgument("Scattering audit field count mismatch");
    audit.scatteredPower = latticeFluxPower(surfaceSamples, surfaceField);
    audit.totalPower = auditFluxPowers(base.energySurfaces, base.spacing, energyField);
    audit.lossPower = coherent;
    // Scattered plus lost power normalizes the errors, so a body with almost no loss does not
    // divide by a tiny number.
    const double w = audit.scatteredPower + audit.lossPower;
    if (w > 0.0) {
      // Net outward power of the total field should equal minus the absorbed power. With 3 W
      // scattered, 1 W lost and totals of -1.01, -1.02 and -1.05 W, closure is 0.02 / 4 = 0.005
      // and the first spread 0.0025, but the placement spread of 0.0075 fails.
      audit.closure = std::fabs(audit.lossPower + audit.totalPower[1]) / w;
      audit.quadratureSpread = std::fabs(audit.totalPower[1] - audit.totalPower[0]) / w;
      audit.placementSpread = std::fabs(audit.totalPower[1] - audit.totalPower[2]) / w;
    } else {
      audit.closure = audit.quadratureSpread = audit.placementSpread = HUGE_VAL;
    }
    // A failed audit is recorded, not thrown, so callers have to read `passed`. Negative scattered
    // power fails whatever the ratios are.
    audit.passed = audit.scatteredPower >= 0.0 && audit.closure <= kClosureTolerance &&
                   audit.quadratureSpread <= kSpreadTolerance &&
                   audit.placementSpread <= kSpreadTolerance;
    result.audits.push_back(audit);
  }
}

}  // namespace

void wallTransport(const Project* hybrid, const glm::dvec3& start, const glm::dvec3& end,
                   VolumePhasor& field) {
  // A null project means free space and leaves both fields untouched, including any part of the
  // magnetic field that is not plane-wave.
  if (!hybrid) return;
  const glm::dvec3 u = unitBetween(start, end);
  field.electric = wallTransmission(*hybrid, start, end, field.electric);
  // The magnetic phasor is scaled to the electric one, so u x E restores the plane-wave pair. It
  // must follow the transmission step, because it uses the attenuated electric field.
  field.magnetic = crossReal(u, field.electric);
}

glm::dvec3 unitBetween(const glm::dvec3& a, const glm::dvec3& b) {
  const double d = glm::length(b - a);
  // The finiteness test is needed beside the distance limit, since a NaN length compares false
  // with `<`.
  if (!std::isfinite(d) || d < kLeastSeparationM) refuseArgument("Coincident scattering centers");
  return (b - a) / d;
}

bool sameDirection(const glm::dvec3& u, const glm::dvec3& v) {
  // The negated comparison makes a NaN component count as different. Opposite directions do not
  // match, and over a 10 m leg a shift of 2 nm along a transverse axis already changes a component
  // by 2e-10 and misses the capture.
  for (int a = 0; a < 3; ++a)
    if (!(std::fabs(u[a] - v[a]) <= kDirectionTolerance)) return false;
  return true;
}

// Returns a reference into object.responses. Callers keep its address and derive its index, so the
// vector must not be resized meanwhile.
const ScatteringResponse& selectResponse(const ScatteringObject& object,
                                         const glm::dvec3& direction) {
  const ScatteringResponse* found = nullptr;
  for (const ScatteringResponse& r : object.responses)
    if (sameDirection(r.incidence, direction)) {
      // Reachable even after the pairwise check, as matching within a tolerance is not transitive:
      // captures at +0.8e-10 and -0.8e-10 from the wanted direction differ by 1.6e-10 from each
      // other, yet both match it.
      if (found) refuseArgument("Duplicate scattering incidence capture");
      found = &r;
    }
  if (!found) refuseArgument("Missing incoming-direction capture for scattering body");
  return *found;
}

ScatteringIncidence transmitterIncidence(const Source& source, const ScatteringResponse& response,
                                         const Project* hybrid) {
  // Responses hold for the carrier they were captured at, so a mismatch is refused rather than
  // rescaled.
  if (std::fabs(double(source.frequency) - response.frequency) >
      response.frequency * kCarrierTolerance)
    refuseArgument("Transmitter and scattering capture carriers differ");
  const glm::dvec3 s = emitterPosition(source);
  const glm::dvec3 c = response.phaseCenter;
  // Wall transmission is evaluated for each sampled point separately, so a wall edge that shadows
  // part of the box shows up as lost planarity.
  const auto fieldAt = [&](const glm::dvec3& p) {
    ComplexVector e = transmitterField(source, p).electric;
    if (hybrid && source.enabled) e = wallTransmission(*hybrid, s, p, e);
    return e;
  };
  ScatteringIncidence incidence;
  incidence.frequency = response.frequency;
  incidence.direction = unitBetween(s, c);
  incidence.position = c;
  incidence.field = fieldAt(c);
  // A disabled source is accepted as planar without sampling, which keeps it from being refused
  // for its wavefront.
  if (!source.enabled) {
    incidence.planar = true;
    return incidence;
  }
  // For a field falling as 1/r, a box point 0.5 m nearer than a centre 10 m away is about 5 %
  // stronger, well over the 2 % limit. The verdict is only stored here; both callers refuse a
  // non-planar result.
  incidence.planarity = planeDeviation(
      fieldAt, incidence.field, c, incidence.direction, wavenumber(incidence.frequency),
      boxLattice(response.supportLow, response.supportHigh), kDarkIncidencePower);
  incidence.planar = incidence.planarity <= kPlanarityTolerance;
  return incidence;
}

ScatteringLinkResult scatteringLink(const Project& project, int32_t emitter,
                                    const ScatteringResponse& response, const glm::dvec3& receiver,
                                    ScatteringBackground background) {
  if (!knownBackground(background)) refuseArgument("Unknown scattering background");
  validateProject(project);
  if (emitter < 0 || emitter >= project.emitterCount())
    throw std::out_of_range("Unknown scattering transmitter");
  response.checkFresh(project);
  requireVacuumTransport(
      project, "Scattering link requires explicit exterior transport for floors or clutter");
  // In free space a wall outside the capture would have no effect on the result, so it is refused.
  // With projectWalls such walls are handled by the hybrid project instead.
  if (background == ScatteringBackground::freeSpace)
    for (const Wall& w : project.walls)
      if (!contains(response.region.walls, w.id))
        refuseArgument("Scattering link has an exterior wall requiring transport/coupling");
  // Applies to both backgrounds, because transport along the legs accounts for walls but not for
  // furniture.
  for (const FurnitureObject& f : project.furniture)
    if (f.fieldEnabled && !contains(response.region.furniture, f.id))
      refuseArgument("Scattering link has an exterior object requiring transport/coupling");
  const Source& source = project.emitter(emitter);
  std::optional<Project> hybrid;
  // The region's walls are passed along because their effect is already in the capture and must
  // not be applied again as transmission.
  if (background == ScatteringBackground::projectWalls)
    hybrid = makeHybridProject(project, response.frequency, response.region.walls);
  const Project* transport = hybrid ? &*hybrid : nullptr;

  ScatteringLinkResult result;
  result.background = background;
  result.incidence = transmitterIncidence(source, response, transport);
  if (!result.incidence.planar)
    refuseArgument(
        "Transmitter wavefront is not sufficiently planar across the region; requires "
        "spatially varying incident capture");
  // Kept as the response returns it, with its angular and flux errors. An unresolved result does
  // not throw here, unlike in networkField, so callers should look at `resolved`.
  result.receiverField = response.farReceiverField(project, result.incidence, receiver);
  result.direct = transmitterField(source, receiver);
  result.scattered = result.receiverField.field;
  // Direct and scattered fields cross the walls on different legs, from the emitter and from the
  // phase centre, so they are transported separately before being added.
  wallTransport(transport, emitterPosition(source), receiver, result.direct);
  wallTransport(transport, response.phaseCenter, receiver, result.scattered);
  result.total = result.direct;
  addTo(result.total, result.scattered);
  return result;
}

ScatteringNetworkResult scatteringNetwork(const Project& project, int32_t emitter,
                                          const std::vector<ScatteringObject>& objects,
                                          const glm::dvec3& receiver,
                                          ScatteringBackground background) {
  validateProject(project);
  if (!knownBackground(background)) refuseArgument("Invalid coupled scattering background");
  if (objects.size() < kMinBodies || objects.size() > kMaxBodies || emitter < 0 ||
      emitter >= project.emitterCount())
    refuseArgument("Scattering network requires 2..8 bodies and a valid source");
  requireVacuumTransport(project, "Scattering network requires vacuum exterior transport");
  const Source& source = project.emitter(emitter);

  std::vector<std::string> ownedWalls, ownedFurniture;
  std::vector<glm::dvec3> centres;
  checkObjects(project, objects, ownedWalls, ownedFurniture, centres);
  if (background != ScatteringBackground::projectWalls)
    for (const Wall& w : project.walls)
      if (!std::binary_search(ownedWalls.begin(), ownedWalls.end(), w.id))
        refuseArgument("Uncaptured exterior wall in scattering network");
  for (const FurnitureObject& f : project.furniture)
    if (f.fieldEnabled && !std::binary_search(ownedFurniture.begin(), ownedFurniture.end(), f.id))
      refuseArgument("Uncaptured exterior object in scattering network");
  std::optional<Project> hybrid;
  // The union of all bodies' walls is passed, so a leg between two bodies does not count a
  // captured wall a second time.
  if (background == ScatteringBackground::projectWalls)
    hybrid = makeHybridProject(project, objects.front().responses.front().frequency, ownedWalls);

  Network net{project, objects, hybrid ? &*hybrid : nullptr, centres, {}, {}, {}, {}};
  ScatteringNetworkResult result;
  result.background = background;
  const glm::dvec3 s = emitterPosition(source);
  for (std::size_t j = 0; j < objects.size(); ++j) {
    // The capture is picked for the exact line from emitter to centre; a body without one for that
    // direction ends the call.
    net.direct.push_back(&selectResponse(objects[j], unitBetween(s, centres[j])));
    net.emitterIncidence.push_back(transmitterIncidence(source, *net.direct[j], net.hybrid));
    if (!net.emitterIncidence[j].planar)
      refuseArgument("Transmitter illumination needs spatially varying capture");
    result.planarity = std::max(result.planarity, net.emitterIncidence[j].planarity);
  }
  for (std::size_t j = 0; j < objects.size(); ++j)
    for (std::size_t k = 0; k < objects.size(); ++k) {
      if (j == k) continue;
      NetworkLink link{j, k, unitBetween(centres[j], centres[k])};
      // Called for its checks alone: a missing capture is reported before any coupling is
      // computed.
      selectResponse(objects[k], link.direction);
      transverseBasis(link);
      net.links.push_back(link);
    }

  // Excitation and coupling of the link amplitudes, p1 before p2.
  const std::size_t n = 2 * net.links.size();
  // The amplitudes satisfy x = b + T x. Link l owns entries 2l and 2l + 1, so three bodies give 6
  // links and 12 unknowns.
  std::vector<Complex> b(n);
  std::vector<std::vector<Complex>> t(n, std::vector<Complex>(n));
  for (std::size_t l = 0; l < net.links.size(); ++l) {
    const NetworkLink& link = net.links[l];
    // First-order term: the emitter's wave scattered once by the link's start body and seen at the
    // end body's centre. Projection drops any component along the link.
    const ComplexVector e =
        networkField(project, *net.direct[link.from], net.emitterIncidence[link.from],
                     centres[link.to], net.hybrid)
            .electric;
    b[2 * l] = dotReal(link.p1, e);
    b[2 * l + 1] = dotReal(link.p2, e);
    for (std::size_t w = 0; w < net.links.size(); ++w) {
      // A link is fed by the waves arriving at its start body, including the one coming back from
      // its own end body. With two bodies, each link therefore couples just to the opposite one.
      if (net.links[w].to != link.from) continue;
      const ScatteringResponse& rq = selectResponse(objects[link.from], net.links[w].direction);
      for (int q = 0; q < 2; ++q) {
        const glm::dvec3& basis = q == 0 ? net.links[w].p1 : net.links[w].p2;
        // Scattering is linear in the incident field, so a unit wave along each basis vector gives
        // one column of the coupling block.
        const ScatteringIncidence unit{rq.frequency,
                                       net.links[w].direction,
                                       centres[link.from],
                                       {basis.x, basis.y, basis.z},
                                       0.0,
                                       false};
        const ComplexVector f =
            networkField(project, rq, unit, centres[link.to], net.hybrid).electric;
        t[2 * l][2 * w + q] = dotReal(link.p1, f);
        t[2 * l + 1][2 * w + q] = dotReal(link.p2, f);
      }
    }
  }
  // The largest absolute row sum bounds how much one sweep can amplify the largest amplitude
  // error. Below 1 the sweeps converge from any start.
  for (const std::vector<Complex>& row : t) {
    double sum = 0.0;
    for (const Complex& v : row) sum += std::abs(v);
    result.contraction = std::max(result.contraction, sum);
  }
  if (!std::isfinite(result.contraction) || result.contraction >= kSafeContraction)
    refuseArgument(
        "Scattering network is not safely contractive; a stronger coupled solve is required");

  // Starting from zero, the first sweep returns b, and each later sweep adds one more order of
  // scattering between bodies.
  std::vector<Complex> x(n), next(n);
  const double q = result.contraction;
  double bound = HUGE_VAL;
  for (uint32_t sweep = 1; sweep <= kMaxSweeps; ++sweep) {
    double change = 0.0, largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      Complex v = b[i];
      // Reads the previous sweep's values alone, with `next` as a separate buffer. Updating x in
      // place would change the iteration behind `change` and the bound.
      for (std::size_t j = 0; j < n; ++j) v += t[i][j] * x[j];
      if (!std::isfinite(std::abs(v)))
        throw std::overflow_error("Scattering network field overflow");
      next[i] = v;
      change = std::max(change, std::abs(v - x[i]));
      largest = std::max(largest, std::abs(v));
    }
    x.swap(next);
    result.iterations = sweep;
    // The remaining error is at most change * q / (1 - q). With q = 0.5, change 1e-6 and largest
    // amplitude 1e-3, that is 1e-6.
    bound = change * q / (1.0 - q);
    // Made relative to the smallest value the true peak can have, largest - bound: the example
    // gives about 1.001e-3. A zero bound, as with no excitation or no coupling, stays zero and
    // stops the loop without dividing by zero.
    if (bound != 0.0) bound = largest > bound ? bound / (largest - bound) : HUGE_VAL;
    result.errorBound = bound;
    if (bound <= kConvergedBound) break;
  }
  if (bound > kConvergedBound) throw std::runtime_error("Scattering network did not converge");

  // Turns the amplitudes back into plane waves in link order. This is a loop of its own because
  // objectField below reads the waves of several links.
  for (std::size_t l = 0; l < net.links.size(); ++l) {
    const NetworkLink& link = net.links[l];
    net.converged.push_back({objects[link.to].responses.front().frequency, link.direction,
                             centres[link.to], along(link.p1, link.p2, x[2 * l], x[2 * l + 1]), 0.0,
                             false});
  }
  for (std::size_t l = 0; l < net.links.size(); ++l) {
    const NetworkLink& link = net.links[l];
    const ScatteringResponse& target = objects[link.to].responses.front();
    const ComplexVector centreField = net.objectField(link.from, centres[link.to]).electric;
    // Tests the full field radiated by the start body, not just its first-order part. The cost is
    // notable: 8 bodies need 56 links x 27 points x 8 waves, or 12096 field evaluations. The dark
    // limit is 0, so weak links are held to the same 2 %.
    const double relative = planeDeviation(
        [&](const glm::dvec3& p) { return net.objectField(link.from, p).electric; }, centreField,
        centres[link.to], link.direction, wavenumber(net.converged[l].frequency),
        boxLattice(target.supportLow, target.supportHigh), 0.0);
    if (!std::isfinite(relative) || relative > kPlanarityTolerance)
      refuseArgument("Inter-body illumination needs spatially varying capture");
    result.planarity = std::max(result.planarity, relative);
  }
  auditLosses(net, result);

  result.direct = transmitterField(source, receiver);
  wallTransport(net.hybrid, s, receiver, result.direct);
  result.total = result.direct;
  // objectFields keeps object order, and its sum is the scattered field, so each body's share of
  // the total stays visible.
  for (std::size_t k = 0; k < objects.size(); ++k) {
    result.objectFields.push_back(net.objectField(k, receiver));
    addTo(result.scattered, result.objectFields.back());
  }
  addTo(result.total, result.scattered);
  for (const Complex& e : result.total.electric)
    if (!std::isfinite(std::abs(e)))
      throw std::overflow_error("Scattering receiver field overflow");
  return result;
}

}  // namespace pelk
