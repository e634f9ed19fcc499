#include "studies/curved_illumination.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <stop_token>

#include "message_of.hpp"
#include "studies/lattice_flux.hpp"
#include "platform/gl/gl_context.hpp"
#include "studies/curved_fixtures.hpp"
#include "studies/dipole_fields.hpp"
#include "studies/ideal_dipole.hpp"

namespace pelk {
namespace {

using test::Complex;
using test::vectorDistance;
using test::vectorNorm;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// In metres per nanosecond, so that dividing by a frequency in GHz gives metres: 0.2998 / 2.4 is a
// wavelength of about 0.125 m.
constexpr double kLightMPerNs = 0.299792458;
const double kWavelength = kLightMPerNs / test::kCurvedCarrierGHz;

// The margin must hold on both sides of each axis. The comparison is negated as a whole, so a NaN
// bound counts as not enclosing.
bool encloses(const VolumeSurface& outer, const glm::dvec3& low, const glm::dvec3& high,
              double margin) {
  for (int a = 0; a < 3; ++a)
    if (!(outer.low[a] <= low[a] - margin && high[a] + margin <= outer.high[a])) return false;
  return true;
}

TEST(CurvedIllumination, PreparesNestedEnergySurfacesAroundTheMaterial) {
  struct Case {
    const char* name;
    int32_t low, high, cells;
    float cellM;
    int32_t subdivisions;
  };
  // 12 cells of 5 mm: the longest side is 0.84 wavelengths and gets the least subdivisions; 17
  // cells of 1 cm: 1.9 wavelengths at 12 samples per wavelength.
  const Case cases[] = {{"small block", 18, 29, 48, test::kCurvedCellM, 20},
                        {"larger block", 17, 33, 51, 0.01f, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VolumeGrid grid = test::blockGrid(c.low, c.high, c.cells, c.cellM);
    const VolumeWavefrontFit fit = test::planeWaveFit(grid);
    // Preparation refuses an unresolved fit, so a failure here is reported as the fixture's and
    // not as an exception from the call below.
    ASSERT_TRUE(fit.resolved);
    const CurvedIlluminationSetup setup = prepareCurvedIllumination(grid, fit);

    // The copy carries the fit as its incident field; the given grid is untouched.
    EXPECT_TRUE(setup.grid.illuminationEnabled);
    // The list is one shorter than the fit because one component is held outside it.
    EXPECT_EQ(setup.grid.compositeWaves.size() + 1, fit.components.size());
    EXPECT_FALSE(grid.illuminationEnabled);
    EXPECT_EQ(setup.frequency, test::kCurvedCarrierGHz);

    const std::array<VolumeSurface, 3>& s = setup.energySurfaces;
    const double d = c.cellM;
    const glm::dvec3 low(c.low * d), high(c.high * d);
    // The two cases take different branches: 5 mm cells give 15 mm against 0.15 wavelengths, so
    // 18.7 mm wins, while 1 cm cells give 30 mm, which wins.
    const double margin = std::max(3.0 * d, 0.15 * kWavelength);
    // Surfaces 0 and 1 are the same box at different subdivisions. Surface 2 keeps the
    // subdivisions of 1 on a box at least one cell further out on each side. The 1e-12 taken off
    // the margins below absorbs rounding.
    EXPECT_EQ(s[0].low, s[1].low);
    EXPECT_EQ(s[0].high, s[1].high);
    EXPECT_TRUE(encloses(s[0], low, high, margin - 1e-12));
    EXPECT_TRUE(encloses(s[2], s[1].low, s[1].high, d - 1e-12));
    // All three stay in the total-field region by more than a cell.
    const VolumeIllumination& box = setup.grid.illumination;
    // The injection box is stored in cells and the surfaces in metres, hence the factor d.
    for (int a = 0; a < 3; ++a) {
      EXPECT_GT(s[2].low[a], (box.boxLow[a] + 1.0) * d);
      EXPECT_LT(s[2].high[a], (box.boxHigh[a] - 1.0) * d);
    }
    EXPECT_EQ(s[0].subdivisions, c.subdivisions);
    EXPECT_GE(s[0].subdivisions, 12.0 * (s[2].high.x - s[2].low.x) / kWavelength);
    EXPECT_EQ(s[1].subdivisions, 2 * c.subdivisions);
    EXPECT_EQ(s[2].subdivisions, 2 * c.subdivisions);

    // The probes are the lattice flux samples of the surfaces' boxes, 0 (which 1 shares) then 2:
    // tangential edges on the box planes.
    const std::vector<LatticeFluxSample> samples =
        auditFluxSamples(s, {double(c.cellM), double(c.cellM), double(c.cellM)});
    ASSERT_EQ(setup.probes.size(), samples.size());
    // Checks a spread of probes. The stride is prime, so it does not fall into step with the rows
    // of samples on a face.
    for (std::size_t i = 0; i < samples.size(); i += 97) {
      int onPlane = 0;
      for (int a = 0; a < 3; ++a) {
        // Probes are single precision, so the sample position is rounded the same way before an
        // exact comparison. The plane test below uses the unrounded position, which must equal a
        // box coordinate exactly. Surface 1 needs no terms of its own, as it shares the planes of
        // surface 0.
        EXPECT_EQ(setup.probes[i][a], float(samples[i].position[a]));
        const double p = samples[i].position[a];
        onPlane += p == s[0].low[a] || p == s[0].high[a] || p == s[2].low[a] || p == s[2].high[a];
      }
      EXPECT_GE(onPlane, 1);
    }
  }
}

TEST(CurvedIllumination, RefusesAMaterialItCannotSurround) {
  // Returns a call to be made later, holding its own copies of grid and fit, so the table can be
  // built from temporaries and the exception appears inside refusalOf.
  auto preparing = [](VolumeGrid grid, const VolumeWavefrontFit& fit) {
    return [grid, fit] { prepareCurvedIllumination(grid, fit); };
  };
  const VolumeGrid block = test::blockGrid();
  const VolumeWavefrontFit fit = test::planeWaveFit(block);
  VolumeWavefrontFit unresolved = fit;
  unresolved.resolved = false;
  VolumeGrid plain = block;
  plain.cpml = false;
  // A block reaching within four cells of the fitted injection box at cell 11.25.
  const VolumeGrid wide = test::blockGrid(14, 30);
  // 35 cells of 1 cm: more than 40 subdivisions for 12 per wavelength.
  const VolumeGrid large = test::blockGrid(17, 51, 69, 0.01f);
  // With low above high the fill loops of blockGrid do not run and the grid stays vacuum. Having
  // no material bounds, planeWaveFit then spans 0.3 to 0.7 of the side, 0.072 m to 0.168 m.
  const VolumeGrid vacuum = test::blockGrid(1, 0);
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const char* refusal;
  };
  const Case cases[] = {
      {"unresolved fit", preparing(block, unresolved),
       "invalid: Unresolved wavefront, stale grid or existing excitation"},
      {"plain absorber", preparing(plain, test::planeWaveFit(plain)),
       "invalid: Curved material study requires a nonperiodic CPML domain"},
      {"no material", preparing(vacuum, test::planeWaveFit(vacuum)),
       "invalid: Curved scattering capture requires a material object"},
      {"material near the injection box", preparing(wide, test::planeWaveFit(wide)),
       "invalid: Total-energy surface reaches injection; enlarge the local study"},
      {"material too large to sample", preparing(large, test::planeWaveFit(large)),
       "invalid: Curved study energy surface exceeds its sampling budget"},
      {"stop requested",
       [&block, &fit] {
         // The stop is requested before the call, and block and fit are otherwise acceptable, so
         // cancellation is the one reason left to refuse.
         std::stop_source stopped;
         stopped.request_stop();
         prepareCurvedIllumination(block, fit, stopped.get_token());
       },
       "runtime: Solve set-up cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusalOf(c.prepare), c.refusal);
  }
}

// A harmonic solve that records what it was given and ends after `steps` steps with `result`.
struct RecordedSolve {
  RadiationSettings settings;
  size_t probes = 0;
  uint64_t stepsDone = 0;
  uint64_t steps = 10;
  bool running = false;
  // Makes begin throw before it records anything, so running stays false and the settings keep
  // their defaults.
  bool failBegin = false;
  CurvedMeasurementReadout result;
};

// Each callback shares ownership of the record, so a test can still inspect it after the study has
// dropped or cleared its solve.
HarmonicSolve solveOf(const std::shared_ptr<RecordedSolve>& r) {
  HarmonicSolve s;
  s.begin = [r](const VolumeGrid&, const RadiationSettings& settings,
                const std::vector<std::array<float, 3>>& probes, std::stop_token) {
    if (r->failBegin) throw std::runtime_error("Radiation measurement exceeds its work limit");
    r->settings = settings;
    r->probes = probes.size();
    r->running = true;
  };
  // Steps are capped at the total: ticks of 4 against 10 steps reach 4, 8 and then 10, where
  // running turns false and complete turns true. Stopping leaves the step count alone, so a solve
  // stopped early does not report completion.
  s.tick = [r](uint32_t steps) {
    r->stepsDone = std::min(r->steps, r->stepsDone + steps);
    r->running = r->stepsDone < r->steps;
  };
  s.complete = [r] { return r->stepsDone == r->steps; };
  s.readout = [r] { return r->result; };
  s.progress = [r] { return double(r->stepsDone) / double(r->steps); };
  s.stop = [r] { r->running = false; };
  return s;
}

TEST(CurvedIllumination, BeginGivesTheMeasurementItsAuditsAndStaysIdleWhenRefused) {
  const VolumeGrid grid = test::blockGrid();
  const VolumeWavefrontFit fit = test::planeWaveFit(grid);
  GlContext device;
  struct Case {
    const char* name;
    GlContext* device;
    bool solver;
    bool failBegin;
    const char* refusal;
  };
  const Case cases[] = {
      {"no device", nullptr, true, false,
       "invalid: Curved illumination requires a GPU device/context"},
      {"no solver", &device, false, false, "other: Curved illumination has no harmonic solver"},
      {"a refused solve", &device, true, true,
       "runtime: Radiation measurement exceeds its work limit"},
      {"started", &device, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto recorded = std::make_shared<RecordedSolve>();
    recorded->failBegin = c.failBegin;
    CurvedIllumination study;
    if (c.solver) study.solve = solveOf(recorded);
    // A leftover message, so that the check below shows begin replacing it even when it refuses. A
    // refused begin ends with an empty status, unlike a failed settling, which leaves its message
    // there.
    study.status = "earlier";
    RadiationSettings settings;
    settings.surfaceSubdivisions = 20;
    settings.sourceWorkAudit = true;
    // begin writes its own audit choices into the caller's settings. They are changed before the
    // solver is asked to start, which is why the refused solve is held to the same expectations as
    // the started one.
    EXPECT_EQ(refusalOf([&] { study.begin(c.device, grid, fit, settings); }), c.refusal);
    const bool started = !*c.refusal;
    EXPECT_EQ(study.active(), started);
    EXPECT_FALSE(study.complete);
    EXPECT_EQ(study.fit.components.empty(), !started);
    EXPECT_EQ(study.status, started ? kCurvedMeasuringStatus : "");
    if (!c.device || !c.solver) continue;
    // The study's own audits and subdivisions, whatever the caller asked.
    EXPECT_TRUE(settings.surfaceCheck);
    EXPECT_TRUE(settings.lossAudit);
    EXPECT_FALSE(settings.sourceWorkAudit);
    EXPECT_EQ(settings.surfaceSubdivisions, 52);
    if (!started) continue;
    EXPECT_EQ(recorded->settings.surfaceSubdivisions, 52);
    // The solver receives the prepared probes, and the study keeps their number to compare with
    // the readout at settling.
    EXPECT_EQ(recorded->probes, study.probeCount);
    study.clear();
    EXPECT_FALSE(recorded->running);  // clearing stops the solve
  }
}

// A passive point absorber at the block's centre under a plane wave: an ideal dipole driven by
// the incident field with a loss that takes exactly twice what it scatters, so the total field
// flows into any surface around it with the absorbed power.
struct AbsorberScene {
  test::PlaneWave incident;
  test::Dipole scatterer;
  double absorbed = 0.0;
  double scattered = 0.0;

  explicit AbsorberScene(const glm::dvec3& centre) {
    const double k = 2.0 * std::numbers::pi / kWavelength;
    // The electric vector has no part along x, the direction of travel, as a plane wave in free
    // space requires.
    incident = {
        {Complex(0.0), Complex(0.6, 0.2), Complex(0.0, -0.7)}, glm::dvec3(1.0, 0.0, 0.0), k};
    const ComplexVector e = incident.at(centre).electric;
    // p = -i beta E: the work it takes from the field is pi f eps0 beta |E|^2, the power it
    // radiates k^4 beta^2 |E|^2 / (12 pi Z0); beta is where the first is twice the second.
    const double reaction =
        std::numbers::pi * test::kCurvedCarrierGHz * 1e9 * kVacuumPermittivityFPerM;
    // Setting reaction beta equal to 2 k^4 beta^2 / (12 pi Z0) and solving for beta gives this
    // line, about 7.4e-5 m^3 at 2.4 GHz.
    const double beta = 0.5 * reaction * 12.0 * std::numbers::pi * 376.730313668 / std::pow(k, 4);
    scatterer = {
        {Complex(0.0, -beta) * e[0], Complex(0.0, -beta) * e[1], Complex(0.0, -beta) * e[2]},
        centre,
        k};
    scattered = scatterer.radiatedPower();
    const double e2 = std::norm(e[0]) + std::norm(e[1]) + std::norm(e[2]);
    // What is taken from the field and not radiated again is absorbed. As the work is twice the
    // radiated power, the two shares are equal, about 2.2e-6 W each for the |E|^2 of 0.89 used
    // here.
    absorbed = reaction * beta * e2 - scattered;
  }

  // Fields are added as complex amplitudes, not as powers. The net inward flow comes from the
  // interference of the two waves, which a sum of their separate powers would lose.
  VolumePhasor total(const glm::dvec3& x) const {
    const VolumePhasor a = incident.at(x), b = scatterer.at(x);
    VolumePhasor sum;
    for (int c = 0; c < 3; ++c) {
      sum.electric[c] = a.electric[c] + b.electric[c];
      sum.magnetic[c] = a.magnetic[c] + b.magnetic[c];
    }
    return sum;
  }
};

// A study set up on the fixture and a settled readout of the absorber scene.
struct SettledStudy {
  // Bypasses begin: the members that settling reads are filled by hand, so no device or solver is
  // needed. A test may edit the readout before handing it to settle.
  CurvedIllumination study;
  CurvedMeasurementReadout readout;
  AbsorberScene scene;

  // 23.5 is midway between cells 18 and 29 of the default block, which puts the absorber at 0.1175
  // m on each axis.
  SettledStudy() : scene(glm::dvec3(23.5 * test::kCurvedCellM)) {
    const VolumeGrid grid = test::blockGrid();
    const CurvedIlluminationSetup setup = prepareCurvedIllumination(grid, test::planeWaveFit(grid));
    study.energySurfaces = setup.energySurfaces;
    study.spacing = latticeSpacing(setup.grid);
    study.probeCount = setup.probes.size();
    study.frequency = setup.frequency;
    // Marks the study as active, so the tests can see that settling or a failure ends it.
    study.running = true;
    readout.settled = readout.surfacesCompared = readout.lossAudited = true;
    readout.materialLoss = scene.absorbed;
    readout.outwardPower = scene.scattered;
    // These diagnostics lie under the limits that the unresolved cases step over: 0.005 for the
    // loss change and the power differences, 0.02 for the field differences.
    readout.lossChange = 0.001;
    readout.surfacePowerDifferences = {0.002, 0.001};
    readout.surfaceFieldDifferences = {0.004, 0.01};
    // Fields are appended in probe order, since position in the list is what ties a field to its
    // probe. They hold the total field, because absorbed power shows up in the total flow.
    for (const std::array<float, 3>& p : setup.probes)
      readout.probeFields.push_back(scene.total({p[0], p[1], p[2]}));
    // The scattered field alone on three exterior surfaces, the third one cell inside.
    const double d = test::kCurvedCellM;
    // Cells 9 and 38 are also centred on 23.5. The first two surfaces share this box at 26 and 52
    // subdivisions, and the third is a cell smaller on each side at 52.
    const glm::dvec3 low(9.0 * d), high(38.0 * d);
    readout.exteriorSurfaces = {VolumeSurface{low, high, 26}, VolumeSurface{low, high, 52},
                                VolumeSurface{low + d, high - d, 52}};
    for (int s = 0; s < 3; ++s)
      readout.exteriorFields[s] = test::sampleOn(readout.exteriorSurfaces[s], scene.scatterer);
  }
};

// Drives the study through tick alone: settling must happen inside the tick that completes the
// solve, without a further call.
TEST(CurvedIllumination, TicksItsSolveAndSettlesOnTheTickThatEndsIt) {
  SettledStudy s;
  const auto recorded = std::make_shared<RecordedSolve>();
  recorded->result = s.readout;
  recorded->running = true;
  s.study.solve = solveOf(recorded);
  s.study.tick(4);
  EXPECT_TRUE(s.study.active());
  EXPECT_DOUBLE_EQ(s.study.progress(), 0.4);
  s.study.tick(4);
  EXPECT_FALSE(s.study.complete);
  s.study.tick(4);  // the solve ends within this budget
  EXPECT_FALSE(s.study.active());
  EXPECT_TRUE(s.study.complete);
  EXPECT_TRUE(s.study.resolved);
  EXPECT_EQ(s.study.progress(), 1.0);
  EXPECT_EQ(s.study.status, "Curved illumination captured; local sampling and energy checks passed");
  EXPECT_EQ(recorded->stepsDone, recorded->steps);
  s.study.tick(4);  // a complete study does not step on
  EXPECT_EQ(recorded->stepsDone, recorded->steps);

  // A readout that fails the checks clears the study on that tick, with its message.
  SettledStudy failing;
  const auto short_ = std::make_shared<RecordedSolve>();
  short_->result = failing.readout;
  short_->result.probeFields.pop_back();
  short_->running = true;
  failing.study.solve = solveOf(short_);
  // A budget of 16 covers all 10 steps, so this one tick finishes the solve, tries to settle and
  // lets the exception out after clearing the study.
  EXPECT_EQ(refusalOf([&] { failing.study.tick(16); }),
            "runtime: Incomplete curved-study energy probes");
  EXPECT_FALSE(failing.study.active());
  EXPECT_FALSE(failing.study.complete);
  EXPECT_EQ(failing.study.status, "Incomplete curved-study energy probes");
}

TEST(CurvedIllumination, SettlesWhenTheAbsorbedPowerFlowsIntoItsSurfaces) {
  SettledStudy s;
  // The tolerances below are fractions of this power and would be meaningless if it were zero or
  // negative.
  ASSERT_GT(s.scene.absorbed, 0.0);
  s.study.settle(s.readout);
  // Surface powers count outward flow as positive, so power absorbed inside appears as a negative
  // value of the same size.
  const CurvedEnergyAudit& e = s.study.energy;
  EXPECT_TRUE(s.study.complete);
  EXPECT_TRUE(s.study.resolved);
  EXPECT_FALSE(s.study.active());
  EXPECT_EQ(s.study.status,
            "Curved illumination captured; local sampling and energy checks passed");
  // The surfaces' powers are the lattice's flux, which for a field given at its samples is a
  // quadrature of second order in the 5 mm cell: 0.2 % at 25 cells per wavelength.
  for (int t = 0; t < 3; ++t) EXPECT_NEAR(e.powers[t], -s.scene.absorbed, 3e-3 * s.scene.absorbed);
  EXPECT_LT(e.energyResidual, 1e-3);
  EXPECT_LT(e.quadratureSpread, 1e-3);
  EXPECT_LT(e.placementSpread, 1e-3);
  EXPECT_EQ(e.absorbed, s.scene.absorbed);
  EXPECT_EQ(e.scattered, s.scene.scattered);
  EXPECT_EQ(e.lossDrift, 0.001);
  // The larger of the two field differences in the readout, 0.004 and 0.01.
  EXPECT_EQ(e.surfaceFieldChange, 0.01);

  // Its exterior results are the scatterer's field alone.
  const glm::dvec3 receiver(0.6, 0.1, 0.15);
  // The receiver is well outside the exterior surfaces, which end at 0.19 m. The field there is
  // rebuilt from their samples, so it is compared within 0.5 % and not exactly.
  const ExteriorPlacementAudit at = s.study.receiverField(receiver);
  const VolumePhasor want = s.scene.scatterer.at(receiver);
  EXPECT_TRUE(at.passed);
  EXPECT_LT(vectorDistance(at.field.electric, want.electric), 0.005 * vectorNorm(want.electric));
  const glm::dvec3 origin(4.0, -2.0, 0.5);
  const VolumeExchangeCapture capture = s.study.exchangeCapture(origin);
  EXPECT_EQ(capture.origin, origin);
  EXPECT_EQ(capture.frequency, test::kCurvedCarrierGHz);
  // A study has a single excitation. It fills channel 0 with weight 1, while channel 1 has weight
  // 0 and zero fields of matching length, so both channels can be read sample by sample.
  EXPECT_EQ(capture.channelWeights[0], Complex(1.0, 0.0));
  EXPECT_EQ(capture.channelWeights[1], Complex(0.0, 0.0));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(capture.fields.surfaces[k].subdivisions, s.readout.exteriorSurfaces[k].subdivisions);
    ASSERT_EQ(capture.fields.channel0[k].size(), s.readout.exteriorFields[k].size());
    ASSERT_EQ(capture.fields.channel1[k].size(), s.readout.exteriorFields[k].size());
    EXPECT_EQ(capture.fields.channel0[k][5].electric, s.readout.exteriorFields[k][5].electric);
    EXPECT_EQ(vectorNorm(capture.fields.channel1[k][5].magnetic), 0.0);
  }
}

// Each case spoils one value of a readout that otherwise passes, so the outcome can be put down to
// that check alone.
TEST(CurvedIllumination, AnyUnmetCheckLeavesItCompleteButUnresolved) {
  struct Case {
    const char* name;
    std::function<void(CurvedMeasurementReadout&)> edit;
  };
  const Case cases[] = {
      {"not settled", [](auto& r) { r.settled = false; }},
      {"no surface check", [](auto& r) { r.surfacesCompared = false; }},
      {"no loss audit", [](auto& r) { r.lossAudited = false; }},
      {"absorbed power 6 % too high", [](auto& r) { r.materialLoss *= 1.06; }},
      {"loss drift just above 0.005", [](auto& r) { r.lossChange = 0.0051; }},
      {"a surface power difference above 0.005",
       [](auto& r) { r.surfacePowerDifferences[1] = 0.0051; }},
      {"a surface field difference above 0.02",
       [](auto& r) { r.surfaceFieldDifferences[0] = 0.0201; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettledStudy s;
    c.edit(s.readout);
    s.study.settle(s.readout);
    EXPECT_TRUE(s.study.complete);
    EXPECT_FALSE(s.study.resolved);
    EXPECT_EQ(s.study.status,
              "Curved illumination unresolved; refine the grid, padding or settling");
    // Completion is not enough for results: both exterior queries throw until the study is
    // resolved as well, so a caller cannot pick up a field that failed its checks.
    EXPECT_EQ(refusalOf([&] {
                s.study.receiverField({0.6, 0.1, 0.15});
              }),
              "other: Curved exterior receiver requires a complete resolved study");
    EXPECT_EQ(refusalOf([&] {
                s.study.exchangeCapture({0.0, 0.0, 0.0});
              }),
              "other: Field exchange requires a complete resolved material study");
  }
}

// Covers readouts that are incomplete or physically impossible. Unlike a value over its limit,
// which ends in a complete but unresolved study, these throw and leave no completed study behind.
TEST(CurvedIllumination, ASettlingFailureClearsTheStudyWithItsMessage) {
  const char* noPower = "runtime: Curved study has no finite passive interacting power";
  const char* badDiagnostic = "runtime: Nonfinite or negative curved-study diagnostic";
  struct Case {
    const char* name;
    std::function<void(CurvedMeasurementReadout&)> edit;
    const char* refusal;
  };
  // There is no allowance around zero: an absorption of -1e-12 W is refused although the unedited
  // readout has about 2.2e-6 W. One NaN component in one probe is likewise enough to fail the
  // whole study.
  const Case cases[] = {
      {"a probe missing", [](auto& r) { r.probeFields.pop_back(); },
       "runtime: Incomplete curved-study energy probes"},
      {"nothing scattered", [](auto& r) { r.outwardPower = 0.0; }, noPower},
      {"negative absorption", [](auto& r) { r.materialLoss = -1e-12; }, noPower},
      {"non-finite absorption", [](auto& r) { r.materialLoss = kNan; }, noPower},
      {"non-finite loss drift", [](auto& r) { r.lossChange = kNan; }, badDiagnostic},
      {"negative surface power difference", [](auto& r) { r.surfacePowerDifferences[0] = -1e-9; },
       badDiagnostic},
      {"non-finite surface field difference", [](auto& r) { r.surfaceFieldDifferences[1] = kNan; },
       badDiagnostic},
      {"a non-finite probe field", [](auto& r) { r.probeFields[3].magnetic[2] = kNan; },
       "runtime: Nonfinite surface phasor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettledStudy s;
    c.edit(s.readout);
    const std::string refusal = refusalOf([&] { s.study.settle(s.readout); });
    EXPECT_EQ(refusal, c.refusal);
    // The status is the message without its category: cutting after the first colon and space
    // turns "runtime: Nonfinite surface phasor" into "Nonfinite surface phasor".
    EXPECT_EQ(s.study.status, refusal.substr(refusal.find(": ") + 2));
    EXPECT_FALSE(s.study.active());
    EXPECT_FALSE(s.study.complete);
    EXPECT_EQ(s.study.probeCount, 0u);
    // The energy surfaces stay for the panel to show.
    EXPECT_EQ(s.study.energySurfaces[0].subdivisions, 20);
  }

  // Starts from a study that resolves, so the first refusal is due to the origin alone and the
  // second to the clearing, which withdraws results that were available before.
  SettledStudy s;
  s.study.settle(s.readout);
  EXPECT_EQ(refusalOf([&] {
              s.study.exchangeCapture({0.0, kNan, 0.0});
            }),
            "invalid: Nonfinite exchange origin");
  s.study.clear();
  EXPECT_EQ(refusalOf([&] {
              s.study.receiverField({0.6, 0.1, 0.15});
            }),
            "other: Curved exterior receiver requires a complete resolved study");
}

}  // namespace
}  // namespace pelk
