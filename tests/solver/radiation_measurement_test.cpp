#include "solver/radiation_measurement.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <stop_token>

#include "../radio/radio_fixtures.hpp"
#include "../render/gpu_context.hpp"
#include "../volume_engine/volume_engine_fixtures.hpp"
#include "../volume_engine/volume_wave_fixtures.hpp"
#include "message_of.hpp"
#include "model/physical_constants.hpp"
#include "radio/antenna_pattern_file.hpp"
#include "radio/reception.hpp"
#include "studies/pattern_capture.hpp"
#include "studies/radiation_cuts.hpp"
#include "solver/radiation_results.hpp"
#include "temp_folder.hpp"
#include "studies/surface_projection.hpp"
#include "volume/volume_sources.hpp"
#include "volume_engine/cpu_engine.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

constexpr double kGHz = 2.4;
constexpr double kPi = std::numbers::pi;

// The CPU engine steps and samples on the host; the stepper still belongs to a device.
GlContext* device() { return &sharedHeadlessGlContext(); }

// A short Gaussian z-current in the middle of (by default) 40^3 cells of lambda / 12 in vacuum. An absorber
// of 12 cells: with 8, its reflections ripple the equatorial cut by half a decibel.
VolumeGrid dipoleGrid(int32_t cells = 40, int32_t cellsPerWavelength = 12) {
  const double lambda = kSpeedOfLightMPerNs / kGHz;
  const float d = float(lambda / cellsPerWavelength);
  VolumeGrid g = makeVolumeGrid({cells, cells, cells}, {d, d, d}, 1.0f, false, 12);
  g.cpml = true;
  g.cpmlFrequency = float(kGHz);
  VolumeSource s = gaussianSource({cells / 2 * d, cells / 2 * d, cells / 2 * d}, {0.0f, 0.0f, 1.0f});
  s.width = 0.6f * d;
  s.frequency = float(kGHz);
  return withSources(g, {s});
}

// eta0 k^2 p^2 / (12 pi), reduced by exp(-k^2 w^2) for a Gaussian current of width w.
double dipolePower(const VolumeGrid& g) {
  const double k = 2.0 * kPi * kGHz / kSpeedOfLightMPerNs;
  const double p = g.sources[0].amplitude, w = g.sources[0].width;
  return kFreeSpaceImpedanceOhm * k * k * p * p / (12.0 * kPi) * std::exp(-k * k * w * w);
}

void runToCompletion(RadiationMeasurement& m) {
  while (m.running) m.tick(kMaxRadiationTickSteps);
}

FarFieldProjector cpuProjector() {
  return [](const VolumeSurface& s, const std::vector<VolumePhasor>& f, double wavelength,
            std::span<const glm::dvec3> d, const glm::dvec3& c) {
    return projectFarFields(s, f, wavelength, d, c);
  };
}

// One default measurement of the dipole, shared by the tests that only read it.
struct MeasuredDipole {
  VolumeGrid grid = dipoleGrid();
  RadiationMeasurement m;
  MeasuredDipole() {
    m.begin(device(), ComputeEngine::cpu, grid, RadiationSettings{}, {});
    runToCompletion(m);
  }
};

const MeasuredDipole& measuredDipole() {
  static const MeasuredDipole dipole;
  return dipole;
}

TEST(RadiationMeasurement, AShortDipoleSettlesOnItsRadiatedPowerAndSinSquaredCuts) {
  const MeasuredDipole& d = measuredDipole();
  const RadiationMeasurement& m = d.m;
  ASSERT_TRUE(m.complete);
  EXPECT_TRUE(m.settled);
  EXPECT_FALSE(m.running);
  EXPECT_GE(m.settlingChecks, 2);
  EXPECT_LE(m.surfaceChange, m.settings.tolerance);
  std::printf("default dipole measurement: %llu steps\n", static_cast<unsigned long long>(m.step));

  // The same current and box at finer cells: the lattice radiates more than the continuum by its
  // second-order dispersion error.
  const int32_t resolutions[] = {12, 17, 24};  // cells per wavelength
  std::vector<double> errors{m.outwardPower / dipolePower(d.grid) - 1.0};
  for (size_t i = 1; i < std::size(resolutions); ++i) {
    const VolumeGrid g = dipoleGrid(24 + int32_t(std::lround(16.0 * resolutions[i] / 12.0)),
                                    resolutions[i]);
    RadiationMeasurement finer;
    finer.begin(device(), ComputeEngine::cpu, g, RadiationSettings{}, {});
    runToCompletion(finer);
    EXPECT_TRUE(finer.settled);
    errors.push_back(finer.outwardPower / dipolePower(g) - 1.0);
  }
  for (size_t i = 0; i < errors.size(); ++i)
    std::printf("%d cells per wavelength: power %+.3f %% of analytic\n", resolutions[i],
                100.0 * errors[i]);
  expectSecondOrder(errors, {std::begin(resolutions), std::end(resolutions)});
  EXPECT_GT(errors.back(), 0.0);
  EXPECT_LT(errors.front(), 0.04);

  const RadiationCuts cuts = radiationCuts(m.surface, m.surfaceFields, m.frequency);
  ASSERT_EQ(cuts.xy.size(), 181u);
  ASSERT_EQ(cuts.xz.size(), 181u);
  EXPECT_EQ(cuts.radius, 1.0) << "a box this small is in its far field at 1 m";
  for (int j = 0; j < kRadiationCutSamples; ++j) {
    SCOPED_TRACE(j);
    // XY is the equator; in XZ the angle from the dipole axis is 90 degrees minus the cut angle.
    EXPECT_NEAR(cuts.xy[j], 0.0, 0.5);
    const double c = std::cos(2.0 * kPi * j / 180.0), expected = 10.0 * std::log10(c * c);
    if (expected > -10.0) {
      EXPECT_NEAR(cuts.xz[j], expected, 0.5);
    }
  }
}

TEST(RadiationMeasurement, TheCapturedPatternOfAShortDipoleHasDirectivityOneAndAHalf) {
  const RadiationMeasurement& m = measuredDipole().m;
  const glm::dvec3 centre = (m.surface.low + m.surface.high) * 0.5;
  PatternCapture capture = capturePattern(cpuProjector(), m.surface, m.surfaceFields, m.frequency,
                                          centre, {0.0, 0.0, 0.0}, 48);
  EXPECT_LT(capture.angularError, 0.02);
  EXPECT_LT(capture.fluxError, 0.05);
  const AntennaPattern pattern(std::move(capture.pattern), 1.0);
  double peak = 0.0;
  for (const PatternSample& s : pattern.data.fields) {
    const double g = (std::norm(s[0]) + std::norm(s[1]) + std::norm(s[2])) *
                     pattern.normalization * pattern.normalization;
    peak = std::max(peak, g);
  }
  EXPECT_NEAR(peak, 1.5, 0.075);
}

// The ray model's power at a receiver changes by the pattern's gain over the gain of the
// emitter's own short dipole in the receiver's direction.
TEST(RadiationMeasurement, TheCapturedPatternOnTheEmitterSetsTheReceivedPower) {
  const RadiationMeasurement& m = measuredDipole().m;
  const glm::dvec3 centre = (m.surface.low + m.surface.high) * 0.5;
  PatternCapture capture = capturePattern(cpuProjector(), m.surface, m.surfaceFields, m.frequency,
                                          centre, {0.0, 0.0, 0.0}, 48);
  Project plain = radio_fixtures::emptyRoom();
  plain.primarySource.frequency = float(kGHz);
  plain.polarizedAntennas = true;  // as a pattern makes it
  Project patterned = plain;
  attachAntennaPattern(patterned,
                       std::make_shared<const AntennaPattern>(std::move(capture.pattern), 1.0));
  const Source& tx = patterned.primarySource;
  const glm::dvec3 emitter(tx.pos.x, tx.pos.y, tx.height);
  const struct {
    const char* name;
    PlanPoint at;
    float height;
  } receivers[] = {{"level", {7.0f, 2.5f}, 1.2f},
                   {"raised", {6.0f, 2.5f}, 3.2f},
                   {"diagonal", {5.0f, 4.5f}, 0.6f}};
  for (const auto& r : receivers) {
    SCOPED_TRACE(r.name);
    const glm::dvec3 d = glm::dvec3(r.at.x, r.at.y, r.height) - emitter;
    const double sine2 = (d.x * d.x + d.y * d.y) / (d.x * d.x + d.y * d.y + d.z * d.z);
    const PatternSample s = AntennaPattern::sample(tx.radiationPattern->data, d);
    const double n2 = tx.radiationPattern->normalization * tx.radiationPattern->normalization;
    const double gain = (std::norm(s[0]) + std::norm(s[1]) + std::norm(s[2])) * n2;
    const double expected = 10.0 * std::log10(gain / (1.5 * sine2));
    const float change = combinedReceivedPower(patterned, r.at, r.height) -
                         combinedReceivedPower(plain, r.at, r.height);
    EXPECT_NEAR(change, expected, 0.05);
    EXPECT_NEAR(gain / sine2, 1.5, 0.075);
  }
}

// Without material: at this time step the continuous and the leapfrog loss conventions of a lossy
// block differ by (pi f dt)^2 = 2 %, which the balance rightly refuses as unresolved.
// Run as the harmonic solve of a scattering study, which reads it back through its readout.
TEST(RadiationMeasurement, TheEnergyAuditOfAShortDipoleCloses) {
  // Larger, so that the inset check surface stays clear of the current.
  const VolumeGrid g = dipoleGrid(48);
  RadiationSettings s;
  s.tolerance = 0.002;
  s.surfaceCheck = s.sourceWorkAudit = s.lossAudit = true;
  auto shared = std::make_shared<RadiationMeasurement>();
  ScatteringMeasurement solve = scatteringMeasurementOn(shared, device(), ComputeEngine::cpu);
  solve.begin(g, s, {});
  const RadiationMeasurement& m = *shared;
  EXPECT_TRUE(m.supportBoxReady);
  while (!solve.done()) solve.tick(kMaxRadiationTickSteps);
  ASSERT_TRUE(m.settled);
  EXPECT_TRUE(m.lossDone);
  EXPECT_EQ(m.materialLoss, 0.0);
  EXPECT_LT(m.checkPowerSpread, 0.01);
  const GlobalEnergyResult e = m.globalEnergy();
  EXPECT_TRUE(e.passed) << e.balance << " " << e.quadratureSpread << " " << e.placementSpread;
  EXPECT_LE(e.balance, kGlobalBalanceTolerance);
  EXPECT_NEAR(m.sourceWork, e.powers[1] + m.materialLoss, kGlobalBalanceTolerance * m.sourceWork);

  // A pattern levelled at the measured power radiates what the current delivers, with the shape
  // its surface currents give.
  const glm::dvec3 centre = (m.surface.low + m.surface.high) * 0.5;
  PatternCapture capture = capturePattern(cpuProjector(), m.surface, m.surfaceFields, m.frequency,
                                          centre, {0.0, 0.0, 0.0}, 48);
  const double angularError = capture.angularError, fluxError = capture.fluxError;
  levelPattern(capture, m.outwardPower);
  EXPECT_EQ(capture.angularError, angularError);
  EXPECT_EQ(capture.fluxError, fluxError);
  const AntennaPattern levelled(std::move(capture.pattern), 1.0);
  EXPECT_NEAR(levelled.power, m.sourceWork, 1e-3 * m.sourceWork);
  EXPECT_NEAR(levelled.power, capture.power, 1e-9 * capture.power);
  EXPECT_EQ(messageOf([&] { levelPattern(capture, 0.0); }),
            "A radiating pattern needs finite positive outward power");

  const ScatteringChannelReadout r = solve.readout();
  EXPECT_TRUE(r.converged && r.surfaceChecked && r.lossAudited);
  EXPECT_EQ(r.quality.outwardPower, m.outwardPower);
  const CurvedMeasurementReadout c = curvedReadoutOf(m);
  EXPECT_TRUE(c.settled && c.surfacesCompared && c.lossAudited);
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(r.exteriorPhasors[k].size(), r.exteriorSurfaces[k].quadrature().size());
    EXPECT_EQ(c.exteriorFields[k].size(), r.exteriorPhasors[k].size());
  }
  EXPECT_EQ(r.exteriorSurfaces[1].subdivisions, 2 * m.surface.subdivisions);
}

// A current on one edge at the centre of a CPML cube whose measurement box is 0.8 wavelengths
// wide, at `cellsPerWavelength` cells per free-space wavelength.
VolumeGrid pointDipoleGrid(int32_t cellsPerWavelength) {
  const double lambda = kSpeedOfLightMPerNs / kGHz;
  const float d = float(lambda / cellsPerWavelength);
  const int32_t pml = 8, n = int32_t(std::lround(0.8 * cellsPerWavelength)) + 2 * pml + 7;
  VolumeGrid g = makeVolumeGrid({n, n, n}, {d, d, d}, 1.0f, false, pml);
  g.cpml = true;
  g.cpmlFrequency = float(kGHz);
  const int32_t c = n / 2;
  VolumeSource s = gaussianSource({c * d, c * d, (c + 0.5f) * d}, {0.0f, 0.0f, 1.0f});
  s.width = 0.25f * d;  // 0.03 % of the weight on each nearest edge
  s.frequency = float(kGHz);
  return withSources(g, {s});
}

// The lattice radiates more than the continuum by its second-order dispersion error, and what
// leaves through the surface is what the current delivers, at every resolution. The surface
// currents that the far field is projected from are interpolated between the lattice's nodes:
// their power falls short of the lattice's, also at second order.
TEST(RadiationMeasurement, APointDipoleRadiatesTheAnalyticPowerAtSecondOrder) {
  const int32_t resolutions[] = {10, 14, 20};
  std::vector<double> powerErrors, currentErrors;
  for (const int32_t r : resolutions) {
    SCOPED_TRACE(r);
    const VolumeGrid g = pointDipoleGrid(r);
    RadiationSettings s;
    s.tolerance = 0.002;
    s.surfaceCheck = s.sourceWorkAudit = s.lossAudit = true;
    s.surfaceSubdivisions = 10;
    RadiationMeasurement m;
    m.begin(device(), ComputeEngine::cpu, g, s, {});
    runToCompletion(m);
    const double k = 2.0 * kPi * kGHz / kSpeedOfLightMPerNs, p = g.sources[0].amplitude;
    const double analytic = kFreeSpaceImpedanceOhm * k * k * p * p / (12.0 * kPi);
    const GlobalEnergyResult e = m.globalEnergy();
    EXPECT_TRUE(e.passed) << e.balance;
    EXPECT_LT(e.balance, 0.001);
    powerErrors.push_back(m.outwardPower / analytic - 1.0);
    currentErrors.push_back(1.0 - surfacePower(m.surface, m.surfaceFields) / m.outwardPower);
    std::printf("%d cells per wavelength: power %+.3f %% of analytic, balance %.4f %%, surface "
                "currents %.3f %% short\n",
                r, 100.0 * powerErrors.back(), 100.0 * e.balance, 100.0 * currentErrors.back());
  }
  for (size_t i = 0; i + 1 < powerErrors.size(); ++i) {
    SCOPED_TRACE(resolutions[i]);
    const double ratio = std::log(double(resolutions[i + 1]) / double(resolutions[i]));
    const double power = std::log(powerErrors[i] / powerErrors[i + 1]) / ratio;
    EXPECT_GE(power, 1.8);
    EXPECT_LE(power, 2.2);
    EXPECT_LT(currentErrors[i + 1], currentErrors[i]);
  }
  // Where the quadrature points fall between the nodes changes with the resolution, so the
  // currents' error is not smooth from one step to the next; over the table it is second order.
  EXPECT_GE(std::log(currentErrors.front() / currentErrors.back()) /
                std::log(double(resolutions[2]) / double(resolutions[0])),
            1.8);
}

TEST(RadiationMeasurement, TheCutTablesOfAMeasuredDipoleAreWrittenInFull) {
  const RadiationMeasurement& m = measuredDipole().m;
  test::TempFolder scratch;
  const glm::dvec3 origin(10.0, 20.0, 1.0);
  const FarFieldCuts far = farFieldCutsOf(m, cpuProjector(), origin);
  const fs::path farPath = scratch.path / "volume-farfield.csv";
  writeFarFieldCsv(farPath, far);
  const RadiationCuts cuts = radiationCuts(m.surface, m.surfaceFields, m.frequency);
  const fs::path cutsPath = scratch.path / "volume-radiation.csv";
  writeRadiationCutsCsv(cutsPath, radiationCutsTableOf(m, cuts, origin, std::nullopt));
  for (const fs::path& path : {farPath, cutsPath}) {
    std::ifstream in(path);
    size_t rows = 0;
    for (std::string line; std::getline(in, line);) ++rows;
    EXPECT_EQ(rows, 363u) << path;
  }
  // Along the dipole's axis (XZ at 90 degrees) the far field vanishes.
  const double equator = std::abs(far.fields[0][2]), axis = std::abs(far.fields[181 + 45][2]);
  EXPECT_LT(axis, 0.01 * equator);
  EXPECT_NEAR(far.phaseCentre.x, origin.x + 0.5 * (m.surface.low.x + m.surface.high.x), 1e-12);

  RadiationMeasurement idle;
  EXPECT_EQ(messageOf([&] { farFieldCutsOf(idle, cpuProjector(), origin); }),
            "Complete the radiation measurement before exporting far-field cuts");
  EXPECT_EQ(messageOf([&] { radiationCutsTableOf(idle, cuts, origin, std::nullopt); }),
            "Complete a radiation measurement before exporting");
}

TEST(RadiationMeasurement, WarmUpRunsInBatchesToTheFirstSampleThenSamplesEveryThirdStep) {
  RadiationMeasurement m;
  m.begin(device(), ComputeEngine::cpu, dipoleGrid(), RadiationSettings{}, {});
  const uint64_t first = m.firstSampleStep;
  while (first - m.step > 32) m.tick(32);
  // A budget beyond the first sample step stops there and goes on sampling.
  const uint64_t left = first - m.step;
  // The monitors hold their samples until a check or until asked to add them.
  const auto sampled = [&m] {
    m.addHeldSamples();
    return m.chunks[0].a.sampleCount;
  };
  m.tick(uint32_t(left));
  EXPECT_EQ(m.step, first);
  EXPECT_EQ(sampled(), 0u);
  m.tick(2);
  EXPECT_EQ(sampled(), 0u);
  m.tick(1);
  EXPECT_EQ(sampled(), 1u);
  // The split is sampled even off the every-third-step grid.
  while (m.step < m.windowSplitStep) m.tick(1);
  const uint32_t atSplit = sampled();
  EXPECT_EQ(atSplit, (m.windowSplitStep - first) / 3 + ((m.windowSplitStep - first) % 3 ? 1 : 0));
  EXPECT_EQ(m.chunks[0].b.sampleCount, 0u);
}

// Each check compares the last two windows: every monitor (the surface points, the lattice flux,
// the source work) slides with them, so none keeps samples of an earlier window.
TEST(RadiationMeasurement, EveryMonitorSlidesWithTheSettlingWindows) {
  RadiationSettings s;
  s.warmupPeriods = 4;
  s.windowPeriods = 2;
  s.maxPeriods = 12;
  s.tolerance = 1e-8;
  s.sourceWorkAudit = true;
  RadiationMeasurement m;
  m.begin(device(), ComputeEngine::cpu, dipoleGrid(), s, {});
  ASSERT_FALSE(m.fluxChunks.empty());
  for (int32_t check = 1; check <= 3; ++check) {
    while (m.settlingChecks < check) m.tick(kMaxRadiationTickSteps);
    // A few samples into the next window.
    for (int i = 0; i < 4; ++i) m.tick(3);
    m.addHeldSamples();
    SCOPED_TRACE(check);
    const HarmonicMonitor& a = m.chunks[0].a;
    const HarmonicMonitor& b = m.chunks[0].b;
    ASSERT_GT(b.sampleCount, 0u);
    for (const FluxChunk& flux : m.fluxChunks) {
      EXPECT_EQ(flux.a.sampleCount, a.sampleCount);
      EXPECT_EQ(flux.b.sampleCount, b.sampleCount);
    }
    EXPECT_EQ(m.sourceWorkMonitors[0].sampleCount, a.sampleCount);
    EXPECT_EQ(m.sourceWorkMonitors[1].sampleCount, b.sampleCount);
  }
}

TEST(RadiationMeasurement, ATimeLimitOfTwoChecksEndsCompleteButUnsettledWhenTooStrict) {
  RadiationSettings s;
  s.warmupPeriods = 4;
  s.windowPeriods = 2;
  s.maxPeriods = 10;
  s.tolerance = 1e-8;
  // Run as the harmonic solve of a curved-illumination study.
  auto shared = std::make_shared<RadiationMeasurement>();
  const HarmonicSolve solve = harmonicSolveOn(shared, device(), ComputeEngine::cpu);
  solve.begin(dipoleGrid(), s, {}, {});
  const RadiationMeasurement& m = *shared;
  while (m.running) solve.tick(kMaxRadiationTickSteps);
  EXPECT_TRUE(m.complete);
  EXPECT_FALSE(m.settled);
  EXPECT_EQ(m.settlingChecks, 2);
  EXPECT_EQ(m.step, m.maxStep);
  EXPECT_THROW(m.auditSurfaces(), std::logic_error);
  EXPECT_THROW(m.globalEnergy(), std::logic_error);
}

TEST(RadiationMeasurement, BeginRefusesWhatCannotBeMeasured) {
  const struct {
    const char* name;
    void (*change)(VolumeGrid&, RadiationSettings&);
    const char* message;
  } cases[] = {
      {"pulsed source", [](VolumeGrid& g, RadiationSettings&) { g.sources[0].pulseCycles = 3.0f; },
       "Radiation measurement requires continuous sources at one shared frequency"},
      {"two carriers",
       [](VolumeGrid& g, RadiationSettings&) {
         VolumeSource other = g.sources[0];
         other.frequency *= 1.00001f;
         setVolumeSources(g, {g.sources[0], other});
       },
       "Radiation measurement requires continuous sources at one shared frequency"},
      {"window beyond the limit",
       [](VolumeGrid&, RadiationSettings& s) { s.maxPeriods = 30; },
       "Invalid radiation settling settings"},
      {"uneven windows", [](VolumeGrid&, RadiationSettings& s) { s.maxPeriods = 127; },
       "Invalid radiation settling settings"},
      {"too fine a check", [](VolumeGrid&, RadiationSettings& s) {
         s.surfaceCheck = true;
         s.surfaceSubdivisions = 53;
       },
       "Invalid requested exterior surface quadrature"},
      {"source-work audit without currents",
       [](VolumeGrid& g, RadiationSettings& s) {
         g.sources.clear();
         s.sourceWorkAudit = true;
       },
       "Source-work audit requires prescribed currents"},
      {"material on the surface",
       [](VolumeGrid& g, RadiationSettings&) { g.cells[cellIndex(g, 20, 20, 24)].sigma[0] = 0.1f; },
       "Exterior projection needs all material enclosed by an air shell; increase the crop or use "
       "a finite specimen without crossing floors/walls"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeGrid g = dipoleGrid();
    RadiationSettings s;
    c.change(g, s);
    RadiationMeasurement m;
    EXPECT_EQ(messageOf([&] { m.begin(device(), ComputeEngine::cpu, g, s, {}); }), c.message);
    EXPECT_FALSE(m.running);
  }
  RadiationMeasurement m;
  EXPECT_EQ(messageOf([&] {
              m.begin(device(), ComputeEngine::cpu, dipoleGrid(), RadiationSettings{},
                      {{0.0f, 0.0f, 0.0f}});
            }),
            "Interior measurement probe reaches the absorber");
  EXPECT_FALSE(m.running);
}

// A stop request ends the set-up of a large region before it has built everything; here it comes
// before begin, so each stage that looks at it refuses at once and leaves nothing running.
TEST(RadiationMeasurement, AStopRequestEndsTheSetUpAsARefusalDoes) {
  std::stop_source stopped;
  stopped.request_stop();
  const std::stop_token stop = stopped.get_token();
  RadiationSettings checked;
  checked.surfaceCheck = checked.lossAudit = true;
  const VolumeGrid grid = dipoleGrid();
  VolumeGrid taken = dipoleGrid();
  RadiationMeasurement kept, moved;
  VolumeStepper stepper;
  stepper.attach(nullptr, ComputeEngine::cpu);
  const struct {
    const char* name;
    std::function<void()> begin;
  } cases[] = {
      {"measurement", [&] { kept.begin(device(), ComputeEngine::cpu, grid, checked, {}, stop); }},
      {"measurement taking the grid",
       [&] { moved.begin(device(), ComputeEngine::cpu, std::move(taken), {}, {}, stop); }},
      {"stepper", [&] { stepper.configure(grid, stop); }},
      {"CPU engine", [&] { makeVolumeCpuEngine(grid, nullptr, stop); }},
      {"harmonic solve",
       [&] { harmonicSolveOn(std::make_shared<RadiationMeasurement>(), device(),
                             ComputeEngine::cpu).begin(grid, {}, {}, stop); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf(c.begin), "Solve set-up cancelled");
  }
  EXPECT_FALSE(kept.running);
  EXPECT_FALSE(kept.stepper.configured());
  EXPECT_FALSE(moved.running);
  EXPECT_EQ(taken.cells.size(), grid.cells.size());  // refused before it was taken
  EXPECT_FALSE(stepper.configured());

  // A live token does not stand in the way.
  std::stop_source live;
  moved.begin(device(), ComputeEngine::cpu, std::move(taken), {}, {}, live.get_token());
  EXPECT_TRUE(moved.running);
  EXPECT_EQ(moved.stepper.grid.size, grid.size);
}

TEST(RadiationMeasurement, ATickOutsideItsBudgetIsRefusedAndAnIdleTickDoesNothing) {
  RadiationMeasurement m;
  m.tick(5);
  EXPECT_EQ(m.step, 0u);
  for (uint32_t budget : {0u, 129u})
    EXPECT_EQ(messageOf([&] { m.tick(budget); }), "Invalid radiation measurement work budget");
}

}  // namespace
}  // namespace pelk
