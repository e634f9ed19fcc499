/*
 * Drives a ScatteringStudy from begin through its ticks to completion, refusal or reset, with no
 * field solver behind it. A fake measurement supplies the hooks: the study hands it a lit grid and
 * probe points for one polarization channel, and the next tick reads back whatever readout the
 * test has prepared. Two settled channels complete a capture, so a full run needs begin, then a
 * readout sized from the study, then two ticks. The last test leaves the study out and compares
 * captures built straight from material grids.
 */
#include "studies/scattering_study.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "message_of.hpp"
#include "volume/illumination.hpp"
#include "volume/material_signature.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;

constexpr float kCellM = 0.005f;
constexpr double kCarrierGHz = 2.4;

// 40 cells of 5 mm with a four-cell absorber; the overridden illumination box runs from 11.25 to
// 27.25 cells.
VolumeGrid studyGrid() {
  VolumeGrid g = makeVolumeGrid({40, 40, 40}, {kCellM, kCellM, kCellM}, 1.0f, false, 4);
  g.cpml = true;
  g.cpmlFrequency = float(kCarrierGHz);
  return g;
}

// Both ends are included, so 18 to 21 fills 4 x 4 x 4 = 64 cells. The bounds are not checked and
// must stay within 0 to 39.
void addBlock(VolumeGrid& g, int32_t lo, int32_t hi, float sigma) {
  for (int32_t z = lo; z <= hi; ++z)
    for (int32_t y = lo; y <= hi; ++y)
      for (int32_t x = lo; x <= hi; ++x) {
        // x runs fastest, then y, then z. The stride of 40 is written in, so this suits only grids
        // with 40 cells along x and y: cell (19, 19, 19) is 19 + 40 * (19 + 40 * 19) = 31179.
        VolumeCellMaterial& m = g.cells[uint64_t(x) + 40u * (uint64_t(y) + 40u * uint64_t(z))];
        m.epsilon = {2.0f, 2.0f, 2.0f};
        m.sigma = {sigma, sigma, sigma};
      }
}

// 0.0975 m on each axis, which is the midpoint of both blocks used below (14 to 25 and 18 to 21)
// and lies inside the illumination box.
const glm::dvec3 kCentre(19.5 * kCellM);

// A measurement that records what it is asked to run and settles at once with what the test
// puts in `next`.
struct FakeMeasurement {
  // One copy per measurement, oldest first, so the index is the channel number within a single
  // study. `probes` keeps just the latest list.
  std::vector<VolumeGrid> begun;
  std::vector<std::array<float, 3>> probes;
  ScatteringChannelReadout next;
  // While this is true a single tick is enough to collect `next`; the step count passed to tick
  // has no effect on the fake.
  bool finished = true;

  // The hooks capture `this`, so the fake must neither move nor die while the study may call them.
  // The tests declare it before the study, so it is destroyed after it.
  ScatteringMeasurement hooks() {
    ScatteringMeasurement m;
    m.begin = [this](const VolumeGrid& g, const RadiationSettings& s,
                     const std::vector<std::array<float, 3>>& p) {
      // beginStudy passes default settings, so both checks must be on by the time the study starts
      // a measurement, whatever the caller asked for.
      EXPECT_TRUE(s.surfaceCheck);
      EXPECT_TRUE(s.lossAudit);
      begun.push_back(g);
      probes = p;
    };
    m.tick = [](uint32_t) {};
    m.done = [this] { return finished; };
    m.readout = [this] { return next; };
    m.stop = [] {};
    return m;
  }
};

// A settled readout of zero fields with the sizes the study expects.
ScatteringChannelReadout zeroReadout(const ScatteringStudy& study) {
  ScatteringChannelReadout r;
  r.converged = r.surfaceChecked = r.lossAudited = true;
  // From 7 to 32 cells the surface encloses the illumination box (11.25 to 27.25) and stays clear
  // of the four absorber cells at either end.
  r.surface = {glm::dvec3(7.0 * kCellM), glm::dvec3(32.0 * kCellM), 20};
  r.surfacePhasors.resize(r.surface.quadrature().size());
  // Flux is sampled on the lattice edges of the box, not at the quadrature points, so its length
  // is worked out separately from that of the phasors.
  r.surfaceFlux.resize(latticeFluxSamples(latticeBoxOf(r.surface, glm::dvec3(kCellM))).size());
  r.exteriorSurfaces = {r.surface, r.surface, r.surface};
  for (auto& v : r.exteriorPhasors) v = r.surfacePhasors;
  // This length comes from the running study, so the readout must be built after begin; before it,
  // or after a failed tick, there are no energy points to count.
  r.probePhasors.resize(study.energyPoints.size());
  return r;
}

void beginStudy(ScatteringStudy& study, FakeMeasurement& fake, const VolumeGrid& g,
                const glm::dvec3& direction,
                std::vector<glm::dvec3> directions = {{1.0, 0.0, 0.0}}) {
  study.begin(fake.hooks(), g, kCarrierGHz, kCentre, direction, std::move(directions),
              RadiationSettings{});
}

TEST(VolumeScatteringStudy, ChannelPolarizationsFollowTheIncidence) {
  // p1 is the unit direction crossed with p0, for example y x x = -z in the last case. The length
  // of 2 in the second case must drop out.
  const struct {
    glm::dvec3 direction;
    ComplexVector p0, p1;
  } cases[] = {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
               {{0.0, 0.0, 2.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
               {{0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, -1.0}}};
  const VolumeGrid g = studyGrid();
  for (const auto& c : cases) {
    FakeMeasurement fake;
    ScatteringStudy study;
    beginStudy(study, fake, g, c.direction);
    for (int i = 0; i < 3; ++i) {
      // The magnitude is taken of the complex difference, so a flipped sign or a stray phase fails
      // as well as a wrong axis.
      EXPECT_NEAR(std::abs(study.polarizations[0][i] - c.p0[i]), 0.0, 1e-12);
      EXPECT_NEAR(std::abs(study.polarizations[1][i] - c.p1[i]), 0.0, 1e-12);
    }
    // Channel 0 is measured first, under its own enabled illumination with the study's box.
    ASSERT_EQ(fake.begun.size(), 1u);
    EXPECT_TRUE(fake.begun[0].illuminationEnabled);
    // The illumination box is given in cells, while the energy surfaces are in metres.
    EXPECT_EQ(fake.begun[0].illumination.boxLow[0], 11.25);
    EXPECT_EQ(fake.begun[0].illumination.boxHigh[2], 27.25);
    EXPECT_EQ(fake.begun[0].illumination.rampCycles, 16.0);
    EXPECT_TRUE(study.active());
  }
}

// Without material the energy surfaces lie four cells inside the box, rounded inward; the
// placement surface one cell further out; every lattice flux sample of the boxes of 7 and 9 cells
// is a probe: on each face, n edges along one tangent times n + 1 lines across it, both ways.
TEST(VolumeScatteringStudy, VacuumEnergySurfacesAndProbes) {
  FakeMeasurement fake;
  ScatteringStudy study;
  beginStudy(study, fake, studyGrid(), {1.0, 0.3, 0.0});
  const std::array<VolumeSurface, 3>& s = study.energySurfaces;
  // Four cells inside the box is 15.25 to 23.25, which rounds inward to 16 and 23, a width of 7
  // cells.
  EXPECT_EQ(s[0].low, glm::dvec3(16.0 * kCellM));
  EXPECT_EQ(s[0].high, glm::dvec3(23.0 * kCellM));
  EXPECT_EQ(s[2].low, glm::dvec3(15.0 * kCellM));
  EXPECT_EQ(s[2].high, glm::dvec3(24.0 * kCellM));
  EXPECT_EQ(s[0].subdivisions, 20);
  EXPECT_EQ(s[1].subdivisions, 40);
  EXPECT_EQ(s[2].subdivisions, 40);
  // 56 + 90 = 146 samples, times six faces and two ways, gives 1752 probes. The finer s[1] adds
  // none of its own.
  EXPECT_EQ(study.energyPoints.size(), 12u * (7u * 8u + 9u * 10u));
  EXPECT_EQ(fake.probes.size(), study.energyPoints.size());
}

TEST(VolumeScatteringStudy, BeginRefusals) {
  const VolumeGrid plain = studyGrid();
  VolumeGrid sourced = plain;
  VolumeSource s;
  s.position = {0.1f, 0.1f, 0.1f};
  s.orientation = {0.0f, 0.0f, 1.0f};
  s.width = 0.005f;
  s.amplitude = 1.0f;
  s.frequency = 2.4f;
  setVolumeSources(sourced, {s});
  VolumeGrid lit = plain;
  lit.illumination = makeClosedIllumination(plain, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, kCarrierGHz);
  lit.illuminationEnabled = true;
  VolumeGrid split = plain;
  split.cpml = false;
  VolumeGrid thin = makeVolumeGrid({40, 40, 40}, {kCellM, kCellM, kCellM}, 1.0f, false, 3);
  thin.cpml = true;
  VolumeGrid crowded = plain;
  // The block spans 14 to 25, beyond the 15.25 to 23.25 that a four-cell margin leaves for the
  // surfaces. Its conductivity is zero, so permittivity alone makes it count as material.
  addBlock(crowded, 14, 25, 0.0f);
  RadiationSettings audit;
  audit.sourceWorkAudit = true;
  const std::vector<glm::dvec3> one{{0.0, 0.0, 1.0}};
  // Only x sits on the low face; the other two coordinates are inside. The bound itself is
  // refused, so the centre must be strictly within the box.
  const glm::dvec3 onBound(11.25 * kCellM, kCentre.y, kCentre.z);
  struct Case {
    const char* name;
    // Points at one of the grids above, which must outlive the table.
    const VolumeGrid* grid;
    glm::dvec3 centre;
    glm::dvec3 direction;
    std::vector<glm::dvec3> directions;
    RadiationSettings settings;
    const char* refusal;
  };
  const char* kGrid =
      "invalid: Scattering study requires a source-free nonperiodic CPML material grid";
  const Case cases[] = {
      {"sources", &sourced, kCentre, {1, 0, 0}, one, {}, kGrid},
      {"illuminated", &lit, kCentre, {1, 0, 0}, one, {}, kGrid},
      {"split absorber", &split, kCentre, {1, 0, 0}, one, {}, kGrid},
      {"thin absorber", &thin, kCentre, {1, 0, 0}, one, {}, kGrid},
      {"work audit",
       &plain,
       kCentre,
       {1, 0, 0},
       one,
       audit,
       "invalid: Source-free scattering has no prescribed-current work audit"},
      {"no directions",
       &plain,
       kCentre,
       {1, 0, 0},
       {},
       {},
       "invalid: Scattering observation budget exceeded"},
      {"4097 directions",
       &plain,
       kCentre,
       {1, 0, 0},
       std::vector<glm::dvec3>(4097, {1, 0, 0}),
       {},
       "invalid: Scattering observation budget exceeded"},
      {"no incidence",
       &plain,
       kCentre,
       {0, 0, 0},
       one,
       {},
       "invalid: Invalid scattering illumination direction"},
      {"centre",
       &plain,
       {std::nan(""), 0.1, 0.1},
       {1, 0, 0},
       one,
       {},
       "invalid: Invalid scattering phase center"},
      {"centre on the box",
       &plain,
       onBound,
       {1, 0, 0},
       one,
       {},
       "invalid: Scattering phase center must lie inside the illumination box"},
      {"zero observation",
       &plain,
       kCentre,
       {1, 0, 0},
       {{0, 0, 0}},
       {},
       "invalid: Invalid scattering direction"},
      {"crowded material",
       &crowded,
       kCentre,
       {1, 0, 0},
       one,
       {},
       "invalid: Total-energy surfaces need a larger vacuum margin inside illumination"},
  };
  for (const Case& c : cases) {
    FakeMeasurement fake;
    ScatteringStudy study;
    EXPECT_EQ(refusalOf([&] {
                study.begin(fake.hooks(), *c.grid, kCarrierGHz, c.centre, c.direction, c.directions,
                            c.settings);
              }),
              c.refusal)
        << c.name;
    EXPECT_FALSE(study.active()) << c.name;
    // The checks come before the first measurement is started, so a refused begin leaves nothing
    // to stop.
    EXPECT_TRUE(fake.begun.empty()) << c.name;
  }
  FakeMeasurement fake;
  ScatteringStudy study;
  EXPECT_EQ(refusalOf([&] {
              study.begin(ScatteringMeasurement{}, plain, kCarrierGHz, kCentre, {1, 0, 0}, one, {});
            }),
            "invalid: Scattering study requires a GPU device and context");
  // 4096 directions is the largest accepted count, one below the refused case. The study that was
  // just refused is used again here, so a refusal must not block a later begin.
  EXPECT_NO_THROW(
      beginStudy(study, fake, plain, {1, 0, 0}, std::vector<glm::dvec3>(4096, {0.0, 1.0, 0.0})));
}

// Channel 0 settles, channel 1 begins under its own wave; with no scattered power anywhere the
// energy bounds are unbounded and the capture completes unresolved.
TEST(VolumeScatteringStudy, DarkCaptureCompletesUnresolved) {
  FakeMeasurement fake;
  ScatteringStudy study;
  beginStudy(study, fake, studyGrid(), {1.0, 0.0, 0.0});
  EXPECT_EQ(refusalOf([&] { study.power(); }),
            "other: Scattering power requires a complete capture");
  fake.next = zeroReadout(study);
  // One tick both collects channel 0 and starts channel 1. The same readout then serves the second
  // channel on the next tick.
  study.tick(32);
  ASSERT_EQ(fake.begun.size(), 2u);
  EXPECT_EQ(study.channel, 1u);
  EXPECT_NEAR(std::abs(fake.begun[1].illumination.polarization[2]), 1.0, 1e-12);
  study.tick(32);
  EXPECT_TRUE(study.complete);
  EXPECT_FALSE(study.resolved);
  EXPECT_FALSE(study.active());
  EXPECT_EQ(study.closureBound, HUGE_VAL);
  EXPECT_EQ(study.placementBound, HUGE_VAL);
  EXPECT_EQ(study.status,
            "Response captured; refine spatial, surface or time-step resolution before use");
  // Power needs only a complete capture, whereas the modes and patterns below also need a resolved
  // one.
  EXPECT_NO_THROW(study.power());
  const glm::dvec3 origin(1.0, 2.0, 0.5);
  EXPECT_EQ(messageOf([&] { study.exteriorModes(origin); }),
            "Exterior modes require a resolved complete study");
  EXPECT_EQ(messageOf([&] { study.lossModes(origin); }),
            "Loss modes require a resolved complete study");
  EXPECT_EQ(messageOf([&] { study.patterns({}, origin, 48); }),
            "Scattering patterns require a complete resolved study");
}

TEST(VolumeScatteringStudy, FailingTickResetsWithItsMessage) {
  const struct {
    const char* name;
    bool settled;
    bool otherSurface;
    const char* status;
  } cases[] = {
      {"unsettled channel 0", false, false,
       "Scattering polarization did not settle with complete surface/loss measurements"},
      {"channel 1 surface", true, true, "Scattering channel surfaces do not match"},
  };
  for (const auto& c : cases) {
    FakeMeasurement fake;
    ScatteringStudy study;
    beginStudy(study, fake, studyGrid(), {0.0, 0.0, 1.0});
    fake.next = zeroReadout(study);
    fake.next.converged = c.settled;
    if (c.otherSurface) {
      study.tick(8);
      // Channel 0 was accepted with 20 subdivisions, so 24 no longer matches. The phasor arrays
      // keep their old length, and the surface mismatch is still what must be reported.
      fake.next.surface.subdivisions = 24;
    }
    EXPECT_THROW(study.tick(8), std::exception) << c.name;
    EXPECT_EQ(study.status, c.status) << c.name;
    // The reset returns to channel 0 even when channel 1 failed, and drops the energy points; the
    // status message must survive it.
    EXPECT_FALSE(study.active());
    EXPECT_FALSE(study.complete);
    EXPECT_TRUE(study.energyPoints.empty());
    EXPECT_EQ(study.channel, 0u);
  }
}

// Captures match when their loss models are identical: one cell's conductivity tells them
// apart, and so does the material signature.
TEST(VolumeScatteringStudy, CapturesMatchOnIdenticalLossModels) {
  VolumeGrid a = studyGrid();
  addBlock(a, 18, 21, 0.5f);
  VolumeGrid b = a;
  VolumeGrid c = a;
  // One component of one cell inside the block goes from 0.5 to 0.25, the smallest kind of change
  // that must separate two captures.
  c.cells[uint64_t(19) + 40u * (19u + 40u * 19u)].sigma[1] = 0.25f;
  const auto capture = [](const VolumeGrid& g) {
    ScatteringCapture s;
    s.lossModel = makeMaterialLossModel(g, kCarrierGHz, 0);
    s.materialSignature = volumeMaterialSignature(g);
    return s;
  };
  const ScatteringCapture ca = capture(a), cb = capture(b), cc = capture(c);
  EXPECT_TRUE(ca.matches(cb));
  EXPECT_FALSE(ca.matches(cc));
  EXPECT_EQ(ca.materialSignature, cb.materialSignature);
  EXPECT_NE(ca.materialSignature, cc.materialSignature);
  ScatteringCapture nan = ca;
  // NaN is unequal to itself, so a capture holding one must not match even itself.
  nan.lossModel.lossyEdges[0].conductivity = std::nan("");
  EXPECT_FALSE(nan.matches(nan));
}

}  // namespace
}  // namespace pelk
