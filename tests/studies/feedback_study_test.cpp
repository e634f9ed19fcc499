#include "studies/feedback_study.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "message_of.hpp"
#include "volume/illumination.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;

constexpr double kCarrierGHz = 2.4;
// The sources carry their frequency in single precision.
constexpr double kWavelengthM = 0.299792458 / double(float(kCarrierGHz));
const glm::dvec3 kPhaseCentre(0.2, 0.2, 0.2);

// 40 cells of 1 cm with a four-cell absorber, one weak vertical current in the middle.
VolumeGrid drivenGrid() {
  VolumeGrid g = makeVolumeGrid({40, 40, 40}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 4);
  VolumeSource s;
  s.position = {0.2f, 0.2f, 0.2f};
  s.orientation = {0.0f, 0.0f, 1.0f};
  s.width = 0.01f;
  s.amplitude = 1e-6f;
  s.frequency = float(kCarrierGHz);
  setVolumeSources(g, {s});
  return g;
}

// A mirror 1 m away along +x: the far field leaving along +x comes back along -x.
ExteriorReturnPath mirror(double length = 2.0) {
  return passiveNormalReflection({1.0, 0.0, 0.0}, length, kCarrierGHz, 1.0, "mirror");
}

// The sum of the incident waves of a grid at a point (grid metres): each is E0 exp(-i k . r).
ComplexVector3 incidentPhasor(const VolumeGrid& grid, const glm::dvec3& r) {
  ComplexVector3 sum{};
  if (!grid.illuminationEnabled) return sum;
  std::vector<VolumeIllumination> waves = grid.compositeWaves;
  waves.push_back(grid.illumination);
  for (const VolumeIllumination& w : waves) {
    Complex phase = 0.0;
    for (int a = 0; a < 3; ++a) phase += w.wavevector[a] * r[a];
    for (int a = 0; a < 3; ++a) sum[a] += w.polarization[a] * std::exp(Complex(0.0, -1.0) * phase);
  }
  return sum;
}

// A local region whose outgoing far field responds linearly to the incident field at its centre:
// F = base + gain E_inc. Each solve takes 40 steps.
struct FakeLocalRegion {
  ComplexVector3 base{0.0, 0.0, 1.0};
  Complex gain = 0.0;
  uint32_t stepsPerSolve = 40;
  bool settles = true;
  bool validates = false;  // checks every grid it is given
  std::function<void(const VolumeGrid&)> surfaceCheck = [](const VolumeGrid&) {};

  uint32_t steps = 0;
  bool running = false;
  std::vector<VolumeGrid> solvedGrids;   // without their cells
  std::vector<ComplexVector3> incident;  // per solve, at the phase centre
  RadiationSettings settings;
  int stops = 0;
};

FeedbackLocalSolver solverOf(const std::shared_ptr<FakeLocalRegion>& fake) {
  FeedbackLocalSolver s;
  s.checkSurface = [fake](const VolumeGrid& g) { fake->surfaceCheck(g); };
  s.begin = [fake](const VolumeGrid& g, const RadiationSettings& settings, std::vector<glm::vec3>) {
    if (fake->validates) validateVolumeGrid(g);
    VolumeGrid waves = g;
    waves.cells.clear();
    fake->solvedGrids.push_back(std::move(waves));
    fake->incident.push_back(incidentPhasor(g, kPhaseCentre));
    fake->settings = settings;
    fake->steps = 0;
    fake->running = true;
  };
  s.tick = [fake](uint32_t budget) {
    fake->steps = std::min(fake->steps + budget, fake->stepsPerSolve);
    fake->running = fake->steps < fake->stepsPerSolve;
  };
  s.running = [fake] { return fake->running; };
  s.report = [fake] {
    FeedbackSolveReport r;
    r.complete = true;
    r.settled = fake->settles;
    r.outwardPowerW = 1e-9;
    return r;
  };
  s.farFields = [fake](std::span<const glm::dvec3> directions, double wavelength,
                       const glm::dvec3& centre) {
    EXPECT_DOUBLE_EQ(wavelength, kWavelengthM);
    EXPECT_EQ(centre, kPhaseCentre);
    std::vector<ComplexVector3> out;
    for (std::size_t i = 0; i < directions.size(); ++i) {
      ComplexVector3 f = fake->base;
      for (int a = 0; a < 3; ++a) f[a] += fake->gain * fake->incident.back()[a];
      out.push_back(f);
    }
    return out;
  };
  s.stop = [fake] {
    fake->running = false;
    ++fake->stops;
  };
  return s;
}

// Ticks of 32 steps until the study ends.
int runToEnd(FeedbackStudy& study) {
  int ticks = 0;
  while (study.running && ticks < 1000) {
    study.tick(32);
    ++ticks;
  }
  return ticks;
}

// With one mirror path of transfer g and a response gain a, the loop gain is q = a g. Solve k
// then leaves the far field F_k = F_0 (1 + q + ... + q^k) and returns R_k = g F_k, so record k
// has return residual |q|^k / max(|S_k|, 1) and outgoing change |q|^k / |S_k|, S_k that sum.
TEST(FeedbackStudy, ConvergesWithALinearLocalResponseAfterTheHandCountedSolves) {
  struct Case {
    const char* name;
    double q;
    double base;
    uint32_t iterationLimit;
    std::size_t records;
    bool converged;
  };
  const Case cases[] = {
      // 0.1^3 / 1.111 passes, then 0.1^4 / 1.1111 does again.
      {"weak feedback", 0.1, 1.0, 12, 5, true},
      // 0.5^7 / 1.99 = 0.0039 is the first pass.
      {"strong feedback", 0.5, 1.0, 12, 9, true},
      // The returns fall below the source-only one: 0.5^8 = 0.0039 passes on the return residual
      // but 0.5^8 / 0.667 = 0.0059 not on the outgoing change; 9 and 10 pass both.
      {"alternating feedback", -0.5, 1.0, 12, 11, true},
      {"too slow for the limit", 0.9, 1.0, 4, 5, false},
      {"nothing returns", 0.5, 0.0, 12, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExteriorReturnPath path = mirror();
    auto fake = std::make_shared<FakeLocalRegion>();
    fake->base = {0.0, 0.0, c.base};
    fake->gain = c.q / path.transfer[2][2];
    FeedbackSettings settings;
    settings.iterationLimit = c.iterationLimit;
    FeedbackStudy study;
    study.begin(solverOf(fake), drivenGrid(), kPhaseCentre, {path}, settings, {});
    EXPECT_EQ(study.status, "Measuring source-only field before exterior feedback");
    EXPECT_TRUE(fake->settings.sourceWorkAudit);

    EXPECT_EQ(runToEnd(study), 2 * int(c.records));  // 40 steps take two ticks of 32
    ASSERT_EQ(study.iterations.size(), c.records);
    EXPECT_EQ(fake->solvedGrids.size(), c.records);
    EXPECT_TRUE(study.done);
    EXPECT_EQ(study.converged, c.converged);
    EXPECT_EQ(study.status, c.converged
                                ? "Exterior feedback converged for the supplied paths"
                                : "Exterior feedback did not converge within the iteration limit");
    Complex sum = 0.0;
    for (std::size_t k = 0; k < c.records; ++k) {
      SCOPED_TRACE(k);
      const FeedbackIteration& record = study.iterations[k];
      sum += std::pow(c.q, double(k));
      const double change = std::pow(std::fabs(c.q), double(k));
      EXPECT_EQ(record.iteration, k);
      if (c.base == 0.0) {
        EXPECT_EQ(record.returnResidual, 0.0);
      } else {
        EXPECT_NEAR(record.returnResidual, change / std::max(std::abs(sum), 1.0), 1e-9);
      }
      EXPECT_NEAR(record.outgoingChange, k == 0 ? 0.0 : change / std::abs(sum), 1e-9);
      // The wave injected into solve k arrives at the phase centre as the applied return.
      ASSERT_EQ(record.appliedReturns.size(), 1u);
      for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(std::abs(fake->incident[k][a] - record.appliedReturns[0][a]), 0.0, 1e-12);
      if (k > 0) {
        EXPECT_EQ(record.appliedReturns, study.iterations[k - 1].newReturns);
      }
      EXPECT_EQ(record.localOutgoingW, 1e-9);
    }
  }
}

TEST(FeedbackStudy, ReturnsAreInjectedAsRampedPlaneWavesThroughTheFeedbackBox) {
  auto fake = std::make_shared<FakeLocalRegion>();
  const ExteriorReturnPath toX = mirror();
  ExteriorReturnPath toY = passiveNormalReflection({0, 1, 0}, 3.0, kCarrierGHz, -0.5, "y");
  ExteriorReturnPath up = passiveNormalReflection({0, 0, 1}, 4.0, kCarrierGHz, -1.0, "up");
  fake->base = {0.0, 0.0, 1.0};  // vertical: every path returns something but the upward one
  fake->gain = 0.1;
  fake->validates = true;
  FeedbackStudy study;
  study.begin(solverOf(fake), drivenGrid(), kPhaseCentre, {toX, toY, up}, FeedbackSettings{}, {});
  EXPECT_FALSE(fake->solvedGrids[0].illuminationEnabled);  // source-only
  study.tick(32);
  study.tick(32);
  ASSERT_EQ(fake->solvedGrids.size(), 2u);
  const VolumeGrid& g = fake->solvedGrids[1];
  ASSERT_TRUE(g.illuminationEnabled);
  ASSERT_EQ(g.compositeWaves.size(), 1u);  // the return of the vertical path is exactly zero
  for (const VolumeIllumination& w : {g.illumination, g.compositeWaves[0]}) {
    EXPECT_EQ(w.rampCycles, 16.0);
    EXPECT_EQ(w.boxLow, (std::array<double, 3>{11.25, 11.25, 11.25}));
    EXPECT_EQ(w.boxHigh, (std::array<double, 3>{27.25, 27.25, 27.25}));
  }
  EXPECT_LT(g.illumination.wavevector[0].real(), 0.0);  // back along -x
  EXPECT_LT(g.compositeWaves[0].wavevector[1].real(), 0.0);
  const std::vector<ComplexVector3>& applied = study.iterations[0].newReturns;
  EXPECT_EQ(applied[2], ComplexVector3{});
  for (int a = 0; a < 3; ++a)
    EXPECT_NEAR(std::abs(fake->incident[1][a] - applied[0][a] - applied[1][a]), 0.0, 1e-12);

  // Returns too weak to inject leave the next solve source-only, and nothing changes any more.
  auto faint = std::make_shared<FakeLocalRegion>();
  faint->base = {0.0, 0.0, 1e-16};
  faint->gain = 0.1;
  FeedbackStudy quiet;
  quiet.begin(solverOf(faint), drivenGrid(), kPhaseCentre, {mirror()}, FeedbackSettings{}, {});
  runToEnd(quiet);
  EXPECT_TRUE(quiet.converged);
  EXPECT_EQ(quiet.iterations.size(), 3u);
  for (const VolumeGrid& solved : faint->solvedGrids) EXPECT_FALSE(solved.illuminationEnabled);
}

TEST(FeedbackStudy, BeginRefusesWhatTheFeedbackCannotQualify) {
  const char* driven =
      "Feedback needs driven local currents, no pre-existing illumination, and one to eight "
      "exterior paths";
  const char* controls = "Invalid feedback convergence controls";
  struct Setup {
    VolumeGrid grid = drivenGrid();
    glm::dvec3 centre = kPhaseCentre;
    std::vector<ExteriorReturnPath> paths = {mirror()};
    FeedbackSettings settings;
    FeedbackLocalSolver solver;
  };
  struct Case {
    const char* name;
    std::function<void(Setup&)> edit;
    const char* refusal;  // "" accepted
  };
  const Case cases[] = {
      {"defaults", [](Setup&) {}, ""},
      {"eight paths", [](Setup& s) { s.paths.assign(8, mirror()); }, ""},
      {"nine paths", [](Setup& s) { s.paths.assign(9, mirror()); }, driven},
      {"no path", [](Setup& s) { s.paths.clear(); }, driven},
      {"no solver", [](Setup& s) { s.solver.farFields = nullptr; }, driven},
      {"an illumination already",
       [](Setup& s) {
         s.grid.illumination = makeClosedIllumination(s.grid, {1, 0, 0}, {0, 0, 1}, kCarrierGHz);
         s.grid.illuminationEnabled = true;
       },
       driven},
      {"periodic", [](Setup& s) { s.grid.periodicAxes = 1; },
       "Invalid volume source count or periodic drive"},
      {"pulsed source", [](Setup& s) { s.grid.sources[0].pulseCycles = 4.0f; },
       "Feedback requires continuous sources at one shared carrier"},
      {"iteration limit 1", [](Setup& s) { s.settings.iterationLimit = 1; }, controls},
      {"iteration limit 33", [](Setup& s) { s.settings.iterationLimit = 33; }, controls},
      {"tolerance 0.06", [](Setup& s) { s.settings.tolerance = 0.06; }, controls},
      {"settling 0.0011 for feedback 0.005", [](Setup& s) { s.settings.local.tolerance = 0.0011; },
       "Local settling tolerance must be at least five times tighter than feedback convergence"},
      {"a leg inside the far zone", [](Setup& s) { s.paths = {mirror(0.6)}; },
       "Return path must have unit directions and two far-field legs"},
      {"phase centre on the grid's edge",
       [](Setup& s) {
         s.centre.x = 0.0;
         s.paths = {mirror(20.0)};
       },
       ""},
      {"phase centre beyond it",
       [](Setup& s) {
         s.centre.x = -1e-9;
         s.paths = {mirror(20.0)};
       },
       "Feedback phase center is outside the local grid"},
      {"surface check refusal",
       [](Setup& s) {
         s.solver.checkSurface = [](const VolumeGrid&) {
           throw std::runtime_error(
               "Scattered-field measurement surface must enclose the illumination box with an "
               "air margin");
         };
       },
       "Scattered-field measurement surface must enclose the illumination box with an air "
       "margin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_shared<FakeLocalRegion>();
    Setup s;
    s.solver = solverOf(fake);
    c.edit(s);
    FeedbackStudy study;
    study.iterations.resize(2);  // an earlier study's records
    EXPECT_EQ(messageOf([&] { study.begin(s.solver, s.grid, s.centre, s.paths, s.settings, {}); }),
              c.refusal);
    EXPECT_EQ(study.running, *c.refusal == '\0');
    EXPECT_TRUE(study.iterations.empty());
  }

  // The dry check sees the first path's return through the feedback box, polarised across it.
  auto fake = std::make_shared<FakeLocalRegion>();
  VolumeGrid checked;
  fake->surfaceCheck = [&checked](const VolumeGrid& g) { checked = g; };
  FeedbackStudy study;
  study.begin(solverOf(fake), drivenGrid(), kPhaseCentre,
              {passiveNormalReflection({0, 0, 1}, 4.0, kCarrierGHz, -1.0, "ceiling")},
              FeedbackSettings{}, {});
  ASSERT_TRUE(checked.illuminationEnabled);
  EXPECT_EQ(checked.illumination.boxLow[2], 11.25);
  EXPECT_LT(checked.illumination.wavevector[2].real(), 0.0);
  EXPECT_NEAR(std::abs(checked.illumination.polarization[0]), 1.0, 1e-9);  // x for a vertical wave
}

TEST(FeedbackStudy, AnUnsettledSolveOrACancelStopsTheStudyAndKeepsItsRecords) {
  auto fake = std::make_shared<FakeLocalRegion>();
  fake->gain = 0.5;
  FeedbackStudy study;
  study.begin(solverOf(fake), drivenGrid(), kPhaseCentre, {mirror()}, FeedbackSettings{}, {});
  study.tick(32);
  study.tick(32);
  EXPECT_EQ(study.status, "Solving local field with exterior feedback, iteration 1");
  study.cancel();
  EXPECT_FALSE(study.running || study.done || study.converged);
  EXPECT_FALSE(fake->running);
  EXPECT_EQ(study.iterations.size(), 1u);
  study.tick(32);  // nothing while idle
  EXPECT_EQ(study.iterations.size(), 1u);

  fake->settles = false;
  study.begin(solverOf(fake), drivenGrid(), kPhaseCentre, {mirror()}, FeedbackSettings{}, {});
  study.tick(32);
  EXPECT_EQ(messageOf([&] { study.tick(32); }),
            "Local harmonic solve did not settle; feedback is unqualified");
  EXPECT_FALSE(study.running || study.done);
  EXPECT_EQ(study.status, "Local harmonic solve did not settle; feedback is unqualified");
  EXPECT_FALSE(fake->running);
}

// The current reaches less than 0.1 m from the centre; the cell at index 34 along x and the
// middle of the other axes reaches 0.15 m; which of 2 lambda, 5 D and 8 D^2 / lambda wins depends
// on the carrier.
TEST(FarFieldDistance, IsTheLargestOfTwoWavelengthsFiveReachesAndTheFresnelDistance) {
  VolumeGrid g = drivenGrid();
  g.cells[34 + 40 * (20 + 40 * 20)].epsilon = {4.0f, 4.0f, 4.0f};
  const double reach = std::sqrt(0.15 * 0.15 + 2 * 0.01 * 0.01);
  struct Case {
    double f;
    double expected;
  };
  const Case cases[] = {
      {0.3, 2.0 * 0.299792458 / 0.3},
      {1.0, 5.0 * reach},
      {2.4, 8.0 * reach * reach / kWavelengthM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    EXPECT_NEAR(farFieldDistance(g, kPhaseCentre, c.f), c.expected, 1e-6);
  }
  EXPECT_EQ(refusalOf([&] { farFieldDistance(g, kPhaseCentre, 0.0); }),
            "invalid: Invalid feedback frequency");
  EXPECT_EQ(refusalOf([&] {
              farFieldDistance(g, {0.2, 0.4 + 1e-9, 0.2}, 2.4);
            }),
            "invalid: Feedback phase center is outside the local grid");
  EXPECT_NO_THROW(farFieldDistance(g, {0.2, 40 * double(0.01f), 0.0}, 2.4));
}

}  // namespace
}  // namespace pelk
