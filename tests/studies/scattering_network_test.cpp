/*
 * Checks how one captured scatterer, and then two coupled ones, turn an emitter's field into a
 * field at a receiver. The scatterers come from fixtures with a known complex amplitude, so the
 * expected result is a closed formula: the incident wave made transverse to the outgoing
 * direction, times the amplitude and a spherical wave. For a pair, the expected waves come from
 * iterating that formula between the two centres, and the network's fields, material loss and
 * interference are compared with them. A response is tied to its incidence direction, carrier and
 * local geometry, so the tests place the furniture first, capture next and change the project
 * last. The refusal tables start from a working setup and break it in one respect per row.
 */
#include "app/app_edit.hpp"
#include "studies/scattering_network.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "message_of.hpp"
#include "studies/scattering_fixtures.hpp"
#include "studies/transmitter_field.hpp"
#include "volume/material_signature.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;
using namespace test;
constexpr ScatteringBackground kFreeSpace = ScatteringBackground::freeSpace;
constexpr ScatteringBackground kThroughWalls = ScatteringBackground::projectWalls;

const glm::dvec3 kEmitter(0.5, 1.0, 1.5);
const Complex kA(0.08, 0.03);

// Reading the position back from the project gives a moved emitter, such as `near` below, its own
// incidence direction.
glm::dvec3 emitterAt(const Project& p) {
  return {p.primarySource.pos.x, p.primarySource.pos.y, p.primarySource.height};
}

ComplexVector scaled(const ComplexVector& v, Complex s) { return {s * v[0], s * v[1], s * v[2]}; }
ComplexVector sum(const ComplexVector& a, const ComplexVector& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
// std::norm is the squared magnitude, so the root of the sum is the Euclidean length of the
// complex vector.
double norm(const ComplexVector& v) {
  return std::sqrt(std::norm(v[0]) + std::norm(v[1]) + std::norm(v[2]));
}
// The phase falls by k per metre and the amplitude as 1 / r, so r must not be zero. With |kA|
// about 0.085, a scatterer 2 m away returns at most about 0.043 of the wave that lights it.
Complex spherical(double r) { return std::polar(1.0, -kScatterK * r) / r; }

// The field the scatterer at c radiates at x under the transverse wave W.
ComplexVector radiated(const glm::dvec3& c, const ComplexVector& w, const glm::dvec3& x) {
  // u points from the scatterer to the observer. It depends on x, so the same wave W leaves a
  // different transverse part at each receiver.
  const glm::dvec3 u = glm::normalize(x - c);
  return scaled(transverse(w, u), kA * spherical(glm::length(x - c)));
}

// A cube whose centre lies `distance` from the emitter along `direction`.
FurnitureObject cubeAlong(const std::string& id, const glm::dvec3& direction, double distance) {
  // cube() takes the low corner, hence the half edge subtracted on each axis. The direction need
  // not have unit length.
  return cube(id, kEmitter + distance * glm::normalize(direction) - 0.5 * double(kCubeM));
}

// The same scatterer placed at two distances along one ray from the emitter: the scattered field
// at a fixed receiver follows the incident field at each centre and the path from it.
TEST(ScatteringLink, AResponseAtTwoPositionsFollowsTheGeometry) {
  const glm::dvec3 receiver(5.0, 3.5, 1.2);
  std::array<double, 2> magnitude{};
  int i = 0;
  for (const double distance : {3.0, 4.5}) {
    SCOPED_TRACE(distance);
    Project project = scatterProject(kEmitter);
    const FurnitureObject object = cubeAlong("box", {1.0, 0.35, -0.1}, distance);
    project.furniture.push_back(object);
    // The centre is read back from the stored object instead of being rebuilt from `distance`, so
    // any rounding in the stored position enters the expected and the computed field alike.
    const glm::dvec3 c = cubeCentre(object);
    // The response is captured for the direction from this emitter to this centre. Each distance
    // needs its own capture, since the link refuses a response whose frame does not fit the
    // project.
    const ScatteringResponse r = scattererResponse(project, object, c - emitterAt(project), kA);
    const ScatteringLinkResult link = scatteringLink(project, 0, r, receiver, kFreeSpace);
    EXPECT_TRUE(link.incidence.planar);
    EXPECT_LT(link.incidence.planarity, 0.02);
    const ComplexVector incident =
        transverse(transmitterField(project.primarySource, c).electric, r.incidence);
    const ComplexVector want = radiated(c, incident, receiver);
    // The tolerance is relative to the whole vector. A component close to zero would otherwise be
    // judged against its own tiny size.
    for (int a = 0; a < 3; ++a)
      EXPECT_NEAR(std::abs(link.scattered.electric[a] - want[a]), 0.0, 5e-4 * norm(want));
    const VolumePhasor direct = transmitterField(project.primarySource, receiver);
    for (int a = 0; a < 3; ++a) {
      // Exact equality is intended: the direct part must be the transmitter field itself, and the
      // total its plain component sum with the scattered part.
      EXPECT_EQ(link.direct.electric[a], direct.electric[a]);
      EXPECT_EQ(link.total.electric[a], direct.electric[a] + link.scattered.electric[a]);
    }
    magnitude[i++] = norm(link.scattered.electric);
  }
  // The two placements are told apart well beyond the tolerance above.
  EXPECT_GT(std::fabs(magnitude[1] - magnitude[0]), 0.1 * magnitude[0]);
}

TEST(ScatteringLink, Refusals) {
  Project project = scatterProject(kEmitter);
  const FurnitureObject object = cubeAlong("box", {1.0, 0.35, -0.1}, 3.0);
  project.furniture.push_back(object);
  const glm::dvec3 c = cubeCentre(object);
  const ScatteringResponse r = scattererResponse(project, object, c - emitterAt(project), kA);
  const glm::dvec3 receiver(5.0, 3.5, 1.2);
  // The copies are taken after the cube was added and the response captured, so each one still
  // matches r until its single change below.
  Project floors = project, clutter = project, walled = project, crowded = project,
          changed = project, offCarrier = project, near = project;
  floors.horizontalSurfaces = true;
  clutter.rfClutter = true;
  Wall wall;
  wall.id = "w";
  // This wall at x = 8 lies behind both the cube and the receiver at x = 5. It blocks no path, yet
  // in free space its mere presence is refused.
  wall.a = {8.0f, 0.0f};
  wall.b = {8.0f, 6.0f};
  walled.walls.push_back(wall);
  // The object row uses the wall-transmitting background and is still refused: transmission covers
  // walls, not further furniture.
  crowded.furniture.push_back(cube("other", {7.0, 1.0, 0.5}));
  changed.furniture[0].sigma = 0.5f;
  offCarrier.primarySource.frequency = 1.1f;
  // The emitter moves to 0.4 m from the cube centre at the same height, close enough for the
  // wavefront to curve noticeably across the region.
  near.primarySource.pos = {float(c.x - 0.4), float(c.y)};
  near.primarySource.height = float(c.z);
  ScatteringResponse towardsNear = r;
  // The incidence is turned to the moved emitter's direction; otherwise a direction mismatch could
  // refuse the call before planarity is judged.
  towardsNear.incidence = glm::normalize(c - emitterAt(near));
  struct Case {
    const char* name;
    const Project* project;
    const ScatteringResponse* response;
    int32_t emitter;
    ScatteringBackground background;
    glm::dvec3 receiver;
    const char* refusal;
  };
  // The rows hold pointers to the projects and responses above, which therefore have to outlive
  // the loop. The strings include the kind of refusal, so an unknown emitter ("other") is told
  // apart from invalid input.
  const Case cases[] = {
      {"background", &project, &r, 0, ScatteringBackground(2), receiver,
       "invalid: Unknown scattering background"},
      {"emitter", &project, &r, 1, kFreeSpace, receiver, "other: Unknown scattering transmitter"},
      {"stale", &changed, &r, 0, kFreeSpace, receiver,
       "invalid: Scattering response is stale after a local geometry/material change"},
      {"floors", &floors, &r, 0, kFreeSpace, receiver,
       "invalid: Scattering link requires explicit exterior transport for floors or clutter"},
      {"clutter", &clutter, &r, 0, kFreeSpace, receiver,
       "invalid: Scattering link requires explicit exterior transport for floors or clutter"},
      {"wall", &walled, &r, 0, kFreeSpace, receiver,
       "invalid: Scattering link has an exterior wall requiring transport/coupling"},
      {"object", &crowded, &r, 0, kThroughWalls, receiver,
       "invalid: Scattering link has an exterior object requiring transport/coupling"},
      {"carrier", &offCarrier, &r, 0, kFreeSpace, receiver,
       "invalid: Transmitter and scattering capture carriers differ"},
      {"curved wavefront", &near, &towardsNear, 0, kFreeSpace, receiver,
       "invalid: Transmitter wavefront is not sufficiently planar across the region; requires "
       "spatially varying incident capture"},
      {"receiver too near", &project, &r, 0, kFreeSpace, c + glm::dvec3(0.0, 0.0, 0.2),
       "invalid: Receiver is inside the scattering far-field limit or out of range"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(refusalOf([&] {
                scatteringLink(*k.project, k.emitter, *k.response, k.receiver, k.background);
              }),
              k.refusal)
        << k.name;
  // Two points 0.5 micrometres apart already count as coincident, because a direction taken from
  // so small a difference would be mostly rounding.
  EXPECT_EQ(messageOf([] {
              unitBetween({1.0, 2.0, 3.0}, {1.0, 2.0, 3.0 + 5e-7});
            }),
            "Coincident scattering centers");
}

// Over the project's walls a wall between emitter and receiver weakens the direct field and
// leaves the scattered one, whose paths it does not cross; in free space it is refused.
TEST(ScatteringLink, WallsCarriedByTransmissionOverTheProject) {
  Project open = scatterProject(kEmitter);
  const FurnitureObject object = cubeAlong("box", {1.0, 0.35, -0.1}, 3.0);
  open.furniture.push_back(object);
  // The response is captured in the open project and then used in the walled one too. The wall
  // lies outside the cube's own region, so it does not make the response stale.
  const ScatteringResponse r =
      scattererResponse(open, object, cubeCentre(object) - emitterAt(open), kA);
  const glm::dvec3 receiver(5.0, 3.5, 1.2);
  Project walled = open;
  Wall wall;
  wall.id = "between";
  // The direct path crosses this wall near (2.37, 2.04), between its ends at y = 2.5 and y = 1.95.
  // The path to the cube passes x = 2.4 at y of about 1.67, below the lower end, and the path from
  // the cube starts at x of about 3.3, beyond the wall.
  wall.a = {2.2f, 2.5f};
  wall.b = {2.4f, 1.95f};
  walled.walls.push_back(wall);
  EXPECT_EQ(refusalOf([&] { scatteringLink(walled, 0, r, receiver, kFreeSpace); }),
            "invalid: Scattering link has an exterior wall requiring transport/coupling");
  const ScatteringLinkResult free = scatteringLink(open, 0, r, receiver, kFreeSpace);
  const ScatteringLinkResult through = scatteringLink(walled, 0, r, receiver, kThroughWalls);
  EXPECT_EQ(through.background, kThroughWalls);
  // The direct field must lose at least a tenth of its strength, while the scattered field may
  // move only by a millionth of its norm.
  EXPECT_LT(norm(through.direct.electric), 0.9 * norm(free.direct.electric));
  for (int a = 0; a < 3; ++a)
    EXPECT_NEAR(std::abs(through.scattered.electric[a] - free.scattered.electric[a]), 0.0,
                1e-6 * norm(free.scattered.electric));
}

// A disabled emitter lights nothing: a plane incidence of planarity 0 and no field at all.
TEST(ScatteringLink, DisabledEmitterGivesNothing) {
  Project project = scatterProject(kEmitter);
  const FurnitureObject object = cubeAlong("box", {1.0, 0.35, -0.1}, 3.0);
  project.furniture.push_back(object);
  const ScatteringResponse r =
      scattererResponse(project, object, cubeCentre(object) - emitterAt(project), kA);
  // The emitter is switched off after the capture. That is no local geometry or material change,
  // so the response stays usable.
  project.primarySource.enabled = false;
  const ScatteringLinkResult link = scatteringLink(project, 0, r, {5.0, 3.5, 1.2}, kFreeSpace);
  EXPECT_TRUE(link.incidence.planar);
  // With no field there is nothing to divide by, so planarity has to be exactly 0 and not NaN.
  EXPECT_EQ(link.incidence.planarity, 0.0);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(link.scattered.electric[a], Complex(0.0));
    EXPECT_EQ(link.total.electric[a], Complex(0.0));
  }
}

// Two scatterers over 4 m apart under one emitter. Each object's wave is its share of the emitter
// plus what the other radiates towards it; the analytic fixed point of that exchange gives the
// field at the receiver.
struct Pair {
  Project project = scatterProject(kEmitter);
  std::vector<FurnitureObject> cubes;
  std::vector<glm::dvec3> centres;
  std::vector<ScatteringObject> objects;

  // The default amplitude couples the pair weakly; the refusal test passes a large one to make the
  // exchange diverge.
  explicit Pair(Complex a = kA) {
    // The centres end up about 4.34 m apart, from an offset of roughly (2.06, -3.82, 0.09).
    cubes = {cubeAlong("one", {1.0, 0.2, 0.0}, 3.0), cubeAlong("two", {0.2, 1.0, -0.02}, 4.5)};
    for (const FurnitureObject& f : cubes) {
      project.furniture.push_back(f);
      centres.push_back(cubeCentre(f));
    }
    // A second loop is needed because the capture of cube 0 already uses the centre of cube 1.
    // Both cubes are also in the project before the first capture is made.
    for (std::size_t k = 0; k < 2; ++k) {
      ScatteringObject o;
      // The order matters to the tests below: responses[0] is lit by the emitter, and responses[1]
      // by the other cube, along the line from that cube to this one.
      o.responses.push_back(
          scattererResponse(project, cubes[k], centres[k] - emitterAt(project), a));
      o.responses.push_back(scattererResponse(project, cubes[k], centres[k] - centres[1 - k], a));
      objects.push_back(o);
    }
  }
};

// The analytic waves W0, W1 of the pair: each object's share of the emitter plus what the other
// radiates towards it, iterated to the fixed point.
struct PairWaves {
  std::array<ComplexVector, 2> own{}, w{};
};

PairWaves pairWaves(const Pair& pair) {
  PairWaves out;
  std::array<ComplexVector, 2>& own = out.own;
  std::array<ComplexVector, 2>& w = out.w;
  for (int k = 0; k < 2; ++k) {
    const glm::dvec3 d = glm::normalize(pair.centres[k] - emitterAt(pair.project));
    // Only the part of the emitter's field transverse to the line from emitter to centre enters,
    // as in the single-scatterer test.
    own[k] = transverse(transmitterField(pair.project.primarySource, pair.centres[k]).electric, d);
  }
  w = own;
  // One pass shrinks the remaining error to about |kA| / 4.34 = 0.02 of its size, so roughly ten
  // passes reach double precision and sixty leave ample room.
  for (int sweep = 0; sweep < 60; ++sweep) {
    // Both waves are updated from the previous pass. Without the copy, the second object would
    // already see the first one's new wave.
    const std::array<ComplexVector, 2> before = w;
    for (int k = 0; k < 2; ++k)
      w[k] = sum(own[k], radiated(pair.centres[1 - k], before[1 - k], pair.centres[k]));
  }
  return out;
}

TEST(ScatteringNetwork, TwoBodiesMatchTheAnalyticExchange) {
  const Pair pair;
  const glm::dvec3 receiver(4.0, 5.0, 1.0);
  // The expected exchange treats each cube as a point radiator in its far field, so the separation
  // is asserted before anything is compared.
  ASSERT_GT(glm::length(pair.centres[1] - pair.centres[0]), 4.0);
  const ScatteringNetworkResult net =
      scatteringNetwork(pair.project, 0, pair.objects, receiver, kFreeSpace);
  const auto [own, w] = pairWaves(pair);
  ComplexVector scattered{};
  for (int k = 0; k < 2; ++k) {
    const ComplexVector f = radiated(pair.centres[k], w[k], receiver);
    for (int a = 0; a < 3; ++a)
      EXPECT_NEAR(std::abs(net.objectFields[k].electric[a] - f[a]), 0.0, 5e-4 * norm(f)) << k;
    scattered = sum(scattered, f);
  }
  // The exchange changes the answer by far more than the tolerance above.
  ComplexVector alone{};
  // This is the answer without any exchange, from each object's share of the emitter alone.
  for (int k = 0; k < 2; ++k) alone = sum(alone, radiated(pair.centres[k], own[k], receiver));
  ComplexVector change = sum(scattered, scaled(alone, -1.0));
  // The exchange has to move the result by at least 0.5 %, ten times the tolerance of 0.05 %, so a
  // network that skipped the coupling would fail above.
  EXPECT_GT(norm(change), 5e-3 * norm(scattered));

  EXPECT_GT(net.contraction, 0.0);
  EXPECT_LT(net.contraction, 0.1);
  EXPECT_LE(net.errorBound, 1e-11);
  // More than one sweep shows that the bodies really exchanged waves; the dark network further
  // down stops after exactly one.
  EXPECT_GT(net.iterations, 1u);
  EXPECT_LT(net.planarity, 0.02);
  // The pair carries responses but no loss captures, so loss, interference and audits must be
  // absent and not reported as zeros.
  EXPECT_FALSE(net.coherentLoss.has_value());
  EXPECT_TRUE(net.interference.empty());
  EXPECT_TRUE(net.audits.empty());
  const VolumePhasor direct = transmitterField(pair.project.primarySource, receiver);
  for (int a = 0; a < 3; ++a)
    EXPECT_EQ(net.total.electric[a], direct.electric[a] + net.scattered.electric[a]);
}

// A lossy cell in each object's captures: the coherent loss adds the channel samples of both of
// its illuminations before squaring, the incoherent one squares each alone.
struct LossyPair : Pair {
  MaterialLossModel model;
  LossyPair() {
    VolumeGrid g = makeVolumeGrid({6, 6, 6}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
    // This is cell (2, 2, 2), index 2 + 6 * (2 + 12) = 86, in the interior of the grid. The
    // conductivity differs per axis, so mixing up edge directions would change the loss.
    g.cells[2 + 6 * (2 + 6 * 2)].sigma = {0.2f, 0.4f, 0.1f};
    model = makeMaterialLossModel(g, kScatterGHz, 0);
    const std::size_t n = model.sampleEdges.size();
    // The base constructor has already filled `objects`. One capture is appended per response in
    // the same order, so captures[i] belongs to responses[i].
    for (ScatteringObject& o : objects)
      for (const ScatteringResponse& r : o.responses) {
        ScatteringCapture c;
        c.lossModel = model;
        for (std::size_t e = 0; e < n; ++e) {
          // The samples vary with the edge and differ between channels: edge 2 holds 1.2 + 0.2i
          // and -0.3 + 1.0i. They are the same for both illuminations, so only the channel
          // coefficients tell those apart.
          c.lossSamples[0].push_back(Complex(1.0 + 0.1 * double(e), 0.2));
          c.lossSamples[1].push_back(Complex(-0.3, 0.5 * double(e)));
        }
        // The frame is copied from the response without recomputation, because a shift of 1e-12 in
        // the phase centre is already refused below.
        c.phaseCenter = r.phaseCenter;
        c.direction = r.incidence;
        c.polarizations = r.polarizations;
        c.frequency = r.frequency;
        c.timeStep = g.dt;
        c.materialSignature = volumeMaterialSignature(g);
        o.captures.push_back(std::move(c));
      }
  }
};

TEST(ScatteringNetwork, CoherentLossOfEveryIllumination) {
  const LossyPair pair;
  const ScatteringNetworkResult net =
      scatteringNetwork(pair.project, 0, pair.objects, {4.0, 5.0, 1.0}, kFreeSpace);
  ASSERT_TRUE(net.coherentLoss.has_value());
  ASSERT_EQ(net.coherentLoss->size(), 2u);
  EXPECT_TRUE(net.audits.empty());
  const PairWaves waves = pairWaves(pair);
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const ScatteringObject& o = pair.objects[k];
    // First illumination: the emitter's wave in the frame of responses[0].
    const ScatteringIncidence lit =
        transmitterIncidence(pair.project.primarySource, o.responses[0], nullptr);
    // Second illumination: the wave arriving from the other cube. It uses that cube's converged
    // wave `w`, not its bare share `own`, so the repeated exchange is part of the expected loss.
    const ScatteringIncidence across{kScatterGHz,
                                     o.responses[1].incidence,
                                     pair.centres[k],
                                     radiated(pair.centres[1 - k], waves.w[1 - k], pair.centres[k]),
                                     0.0,
                                     true};
    std::vector<Complex> coherent(pair.model.sampleEdges.size());
    double incoherent = 0.0;
    for (int i = 0; i < 2; ++i) {
      const ChannelCoefficients c = o.responses[i].incidentCoefficients(i == 0 ? lit : across);
      std::vector<Complex> combined;
      for (std::size_t e = 0; e < coherent.size(); ++e) {
        // Within one illumination the two channels add as amplitudes, weighted by the coefficients
        // of the wave.
        combined.push_back(c.coefficients[0] * o.captures[i].lossSamples[0][e] +
                           c.coefficients[1] * o.captures[i].lossSamples[1][e]);
        coherent[e] += combined.back();
      }
      incoherent += materialAbsorption(pair.model, combined);
    }
    // Absorption is quadratic in the samples, so adding first and squaring later differs from
    // summing the separate losses. Two equal samples of 1 give 4 against 1 + 1, an interference of
    // 2; with opposite signs it is 0 against 2, an interference of -2.
    const double want = materialAbsorption(pair.model, coherent);
    EXPECT_NEAR((*net.coherentLoss)[k], want, 1e-3 * want);
    // The tolerance scales with the loss itself, since the interference is a difference and may be
    // small.
    EXPECT_NEAR(net.interference[k], want - incoherent, 1e-3 * want);
  }
}

TEST(ScatteringNetwork, LossAndAuditRefusals) {
  const LossyPair pair;
  struct Case {
    const char* name;
    std::vector<ScatteringObject> objects;
    const char* refusal;
  };
  std::vector<Case> cases;
  // The returned reference points into the last element of `cases`, and the next push_back may
  // reallocate. Each call therefore changes the copy within the same statement.
  const auto add = [&](const char* name, const char* refusal) -> std::vector<ScatteringObject>& {
    cases.push_back({name, pair.objects, refusal});
    return cases.back().objects;
  };
  // A shift of a trillionth of a metre in one capture is enough, so captures have to share their
  // frame practically to the bit.
  add("frame", "invalid: Scattering loss captures have incompatible frames or quadrature")[1]
      .captures[1]
      .phaseCenter.y += 1e-12;
  add("model", "invalid: Scattering loss captures have incompatible frames or quadrature")[0]
      .captures[1]
      .lossModel.halfCellVolume *= 2.0;
  add("samples", "invalid: Scattering loss sample count mismatch")[0]
      .captures[1]
      .lossSamples[1]
      .pop_back();
  // Channels on every capture: equal surfaces and field counts, else refused.
  const VolumeSurface s{{0.0, 0.0, 0.0}, {0.1, 0.1, 0.1}, 4};
  const VolumeSurface big{{0.0, 0.0, 0.0}, {0.1, 0.1, 0.1}, 8};
  const glm::dvec3 spacing{0.01, 0.02, 0.025};
  // The record counts come from the same lattice and quadrature functions the surfaces imply, so
  // the channels are consistent until a row spoils them.
  const std::size_t cells = latticeFluxSamples(latticeBoxOf(s, spacing)).size();
  const std::size_t energy = auditFluxSamples({s, big, big}, spacing).size();
  ScatteringChannels channels{
      s,
      {s, big, big},
      spacing,
      {std::vector<LatticeFluxValue>(cells), std::vector<LatticeFluxValue>(cells)},
      {std::vector<VolumePhasor>(energy), std::vector<VolumePhasor>(energy)}};
  std::vector<ScatteringObject> audited = pair.objects;
  for (ScatteringObject& o : audited)
    for (ScatteringCapture& c : o.captures) c.channels = channels;
  cases.push_back({"surface", audited, "invalid: Scattering audit surfaces differ"});
  // The change goes to the copy inside the case; `audited` itself stays intact and is used again
  // for the accepted run at the end.
  cases.back().objects[1].captures[1].channels->surface.subdivisions = 5;
  cases.push_back({"energy surface", audited, "invalid: Total-energy audit surfaces differ"});
  cases.back().objects[0].captures[1].channels->energySurfaces[2].high.z = 0.2;
  cases.push_back({"field count", audited, "invalid: Scattering audit field count mismatch"});
  cases.back().objects[0].captures[1].channels->energyPhasors[1].pop_back();
  for (const Case& c : cases)
    EXPECT_EQ(refusalOf([&] {
                scatteringNetwork(pair.project, 0, c.objects, {4.0, 5.0, 1.0}, kFreeSpace);
              }),
              c.refusal)
        << c.name;
  // Dark channel fields: nothing scattered, so the loss alone fails the closure.
  const ScatteringNetworkResult net =
      scatteringNetwork(pair.project, 0, audited, {4.0, 5.0, 1.0}, kFreeSpace);
  ASSERT_EQ(net.audits.size(), 2u);
  EXPECT_EQ(net.audits[0].scatteredPower, 0.0);
  // The audit must take over the coherent loss unchanged, hence the exact comparison.
  EXPECT_EQ(net.audits[0].lossPower, (*net.coherentLoss)[0]);
  EXPECT_DOUBLE_EQ(net.audits[0].closure, 1.0);
  EXPECT_FALSE(net.audits[0].passed);
}

// With the emitter off every excitation is zero: one sweep, an error bound of zero.
TEST(ScatteringNetwork, DarkNetworkConvergesAtOnce) {
  // The pair is built with the emitter on and darkened afterwards, so the captures themselves are
  // ordinary ones.
  Pair pair;
  pair.project.primarySource.enabled = false;
  const ScatteringNetworkResult net =
      scatteringNetwork(pair.project, 0, pair.objects, {4.0, 5.0, 1.0}, kFreeSpace);
  EXPECT_EQ(net.iterations, 1u);
  EXPECT_EQ(net.errorBound, 0.0);
  EXPECT_EQ(net.scattered.electric[0], Complex(0.0));
}

TEST(ScatteringNetwork, Refusals) {
  const Pair pair;
  // With an amplitude of 6 over about 4.34 m, one pass multiplies a wave by up to roughly 1.4. The
  // exchange grows instead of settling, which the last row expects to be refused.
  const Pair strong(Complex(6.0, 0.0));
  const glm::dvec3 receiver(4.0, 5.0, 1.0);
  struct Case {
    const char* name;
    Project project;
    std::vector<ScatteringObject> objects;
    int32_t emitter = 0;
    ScatteringBackground background = kFreeSpace;
    const char* refusal;
  };
  std::vector<Case> cases;
  // The reference is valid until the next call of `add`, so the blocks below finish with `c`
  // before another row is added.
  const auto add = [&](const char* name, const char* refusal) -> Case& {
    cases.push_back({name, pair.project, pair.objects, 0, kFreeSpace, refusal});
    return cases.back();
  };
  add("background", "invalid: Invalid coupled scattering background").background =
      ScatteringBackground(-1);
  add("one body", "invalid: Scattering network requires 2..8 bodies and a valid source")
      .objects.pop_back();
  add("emitter", "invalid: Scattering network requires 2..8 bodies and a valid source").emitter = 1;
  add("floors", "invalid: Scattering network requires vacuum exterior transport")
      .project.horizontalSurfaces = true;
  add("no captures", "invalid: Scattering body has no captures").objects[1].responses.clear();
  add("carrier", "invalid: Scattering bodies must share one capture carrier")
      .objects[1]
      .responses[0]
      .frequency = 1.5;
  {
    Case& c = add("duplicate", "invalid: Duplicate scattering incidence capture");
    // Appending an element of the same vector is well defined in the standard library, even when
    // the vector has to grow.
    c.objects[0].responses.push_back(c.objects[0].responses[0]);
  }
  add("geometry", "invalid: Scattering body captures have incompatible geometry or carrier")
      .objects[0]
      .responses[1]
      .phaseCenter.x += 1e-9;
  // The material changes in the project alone, so the captured response no longer describes the
  // cube standing there.
  add("stale", "invalid: Scattering response is stale after a local geometry/material change")
      .project.furniture[1]
      .epsilon = 3.0f;
  // Both bodies now claim the same cube and region.
  add("overlap", "invalid: Overlapping scattering ownership").objects[1] = pair.objects[0];
  {
    Case& c = add("wall", "invalid: Uncaptured exterior wall in scattering network");
    Wall wall;
    wall.id = "w";
    wall.a = {9.0f, 0.0f};
    wall.b = {9.0f, 6.0f};
    c.project.walls.push_back(wall);
  }
  add("object", "invalid: Uncaptured exterior object in scattering network")
      .project.furniture.push_back(cube("loose", {8.0, 6.0, 0.5}));
  // This drops the second body's capture for the wave from its partner. The emitter's direction is
  // still covered, but the exchange needs both.
  add("missing direction", "invalid: Missing incoming-direction capture for scattering body")
      .objects[1]
      .responses.pop_back();
  {
    Case& c = add("loss set", "invalid: Incomplete scattering loss capture set");
    // Captures are either absent, as in the other rows, or complete: one capture for two responses
    // is refused.
    c.objects[0].captures.resize(1);
  }
  cases.push_back({"not contractive", strong.project, strong.objects, 0, kFreeSpace,
                   "invalid: Scattering network is not safely contractive; a stronger coupled "
                   "solve is required"});
  for (const Case& c : cases)
    EXPECT_EQ(refusalOf([&] {
                scatteringNetwork(c.project, c.emitter, c.objects, receiver, c.background);
              }),
              c.refusal)
        << c.name;
}

}  // namespace
}  // namespace pelk
