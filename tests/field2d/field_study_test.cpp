/*
 * Checks the path from a project and its settings to a study that a solver can step: choosing the
 * region, refusing bad input, judging whether the grid resolves the wavelength and the thin walls,
 * and filling the per-cell coefficients, absorber profile and sources. Most tests choose a region
 * and then build on it with the same settings, because the region depends on the mode and the
 * absorber. Others fill a bare study by hand to check source weights and signals against closed
 * formulas. The last test fixes which inputs change the hash of a study and which leave it alone.
 */
#include "field2d/field_study.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "builders.hpp"
#include "field2d/absorbing_layers.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

const glm::vec2 kPlanMin{0.0f, 0.0f}, kPlanMax{10.0f, 8.0f};

Wall wallAlongX(const char* id, float y, float thickness, std::vector<WallLayer> layers = {}) {
  return test::wall(id, {2.0f, y}, {8.0f, y},
                    {.thickness = thickness, .layers = std::move(layers)});
}

// The same settings must go to both calls: the electromagnetic, local and physical modes each
// choose another rectangle, and the cell size, and with it the time step, follows from that
// rectangle.
FieldStudy build(const Project& project, const FieldSettings& settings) {
  const FieldRegion region = fieldStudyRegion(project, kPlanMin, kPlanMax, settings);
  return buildFieldStudy(project, region.min, region.max, settings);
}

TEST(FieldStudy, DefaultsCoverThePlanWithAMargin) {
  const Project project;
  const FieldSettings settings;
  const FieldRegion region = fieldStudyRegion(project, kPlanMin, kPlanMax, settings);
  EXPECT_FLOAT_EQ(region.min.x, -0.8f);  // 0.08 x the larger side
  EXPECT_FLOAT_EQ(region.min.y, -0.8f);
  EXPECT_FLOAT_EQ(region.max.x, 10.8f);
  EXPECT_FLOAT_EQ(region.max.y, 8.8f);
  const FieldStudy study = buildFieldStudy(project, region.min, region.max, settings);
  EXPECT_EQ(study.cells, 384);
  // The grid has 384 cells on both sides whatever the region's shape, so cells need not be square:
  // 11.6 m gives dx = 0.0302 m and 9.6 m gives dy = 0.025 m. The time step is taken from the
  // smaller of the two, here dy, which gives about 0.035 ns.
  EXPECT_FLOAT_EQ(study.dx, 11.6f / 384.0f);
  EXPECT_FLOAT_EQ(study.dy, 9.6f / 384.0f);
  EXPECT_FLOAT_EQ(study.dt, study.dy * 0.42f / 0.29979247f);  // Courant number 0.42
  EXPECT_FLOAT_EQ(study.wavelength, 1.2f);
  EXPECT_TRUE(study.bandwidthResolved);
  EXPECT_TRUE(study.thinResolved);
  EXPECT_FALSE(study.pulsed);
  EXPECT_EQ(study.sources.size(), 1u);
  EXPECT_EQ(study.scalarCoefficients.size(), 384u * 384u);
  EXPECT_TRUE(study.cpml.empty());
}

TEST(FieldStudy, RegionFollowsModeAndAbsorber) {
  Project project;
  project.currentReceiver.position = {7.0f, 5.0f, 1.2f};
  project.extraSources.push_back(project.primarySource);
  project.extraSources[0].pos = {4.0f, 3.0f};
  // Emitter 0 is the primary source and the extra sources count from 1, so this selects the one at
  // (4, 3), around which the local study is centred.
  project.activeEmitter = 1;
  struct Case {
    const char* name;
    std::function<void(FieldSettings&)> change;
    glm::vec2 min, max;
  };
  const float physicalMargin = 0.59958494f / 2.4f;  // two wavelengths at 2.4 GHz
  const Case cases[] = {
      {"electromagnetic: at least 2 m",
       [](FieldSettings& s) { s.electromagnetic = true; },
       {-2.0f, -2.0f},
       {12.0f, 10.0f}},
      {"electromagnetic: clear of a wide absorber",
       [](FieldSettings& s) {
         // The absorber takes a fraction of the enlarged region, so the margin depends on itself.
         // With a margin of 7.75 m the side is 10 + 2 x 7.75 = 25.5 m and the absorber 0.3 x 25.5
         // = 7.65 m wide, which leaves 0.1 m between it and the plan.
         s.electromagnetic = true;
         s.pmlFraction = 0.3f;
       },
       {-7.75f, -7.75f},
       {17.75f, 15.75f}},
      {"local study at the active emitter",
       [](FieldSettings& s) { s.localStudy = true; },
       {3.42f, 2.42f},
       {4.58f, 3.58f}},
      {"physical mode at the receiver",
       [](FieldSettings& s) {
         // The span of 2 m is laid around the receiver at (7, 5), giving 6 to 8 and 4 to 6, and
         // the margin of two wavelengths, about 0.25 m, is added on each side.
         s.physicalFrequency = true;
         s.studyAtReceiver = true;
         s.physicalSpan = 2.0f;
       },
       {6.0f - physicalMargin, 4.0f - physicalMargin},
       {8.0f + physicalMargin, 6.0f + physicalMargin}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldSettings settings;
    c.change(settings);
    const FieldRegion region = fieldStudyRegion(project, kPlanMin, kPlanMax, settings);
    EXPECT_NEAR(region.min.x, c.min.x, 1e-5f);
    EXPECT_NEAR(region.min.y, c.min.y, 1e-5f);
    EXPECT_NEAR(region.max.x, c.max.x, 1e-5f);
    EXPECT_NEAR(region.max.y, c.max.y, 1e-5f);
  }
}

TEST(FieldStudy, RefusalsAndLimits) {
  const char* grid = "Invalid scalar field grid";
  const char* source = "Invalid source radius or pulse duration";
  const char* extent = "Invalid boundary or study extent";
  const char* calibration = "Electric line-current calibration requires TMz electromagnetic mode.";
  const char* extended = "Extended 2D absorber requires at least 24 cells per side.";
  const char* pulse = "Invalid pulse duration for sampling assessment";
  const char* dispersive = "Dispersive materials require the electromagnetic solver.";
  struct Case {
    const char* name;
    std::function<void(Project&, FieldSettings&, FieldRegion&)> change;
    const char* message;  // empty: accepted
    // Selects the exception type the case expects: std::invalid_argument for the pulse checks of
    // an emitter, std::runtime_error for the rest.
    bool invalidArgument = false;
  };
  // Lifts a change that touches the settings alone to the three-argument form of the table, so
  // such cases need not name the project and the region.
  auto settings = [](std::function<void(FieldSettings&)> f) {
    return [f](Project&, FieldSettings& s, FieldRegion&) { f(s); };
  };
  auto emitterCycles = [](float cycles, bool enabled) {
    return [cycles, enabled](Project& p, FieldSettings&, FieldRegion&) {
      p.primarySource.fieldPulseCycles = cycles;
      p.primarySource.enabled = enabled;
    };
  };
  // Adds walls 1 m apart whose relaxation times are 0.05, 0.1, 0.15 and so on, so the number of
  // walls is also the number of distinct times. Five walls therefore go one past the limit of
  // four, and the suffix on the identifier keeps the walls apart.
  auto debyeWall = [](int times, bool electromagnetic) {
    return [times, electromagnetic](Project& p, FieldSettings& s, FieldRegion&) {
      s.electromagnetic = electromagnetic;
      for (int t = 0; t < times; ++t) {
        p.walls.push_back(wallAlongX("d", 1.0f + float(t), 0.2f,
                                     {test::layer(0.2f, 3.0f, 0.0f, 2.0f, 0.05f * float(t + 1))}));
        p.walls.back().id += std::to_string(t);
      }
    };
  };
  const Case cases[] = {
      {"32 cells", settings([](FieldSettings& s) { s.resolution = 32; }), ""},
      {"1024 cells", settings([](FieldSettings& s) { s.resolution = 1024; }), ""},
      {"31 cells", settings([](FieldSettings& s) { s.resolution = 31; }), grid},
      {"1025 cells", settings([](FieldSettings& s) { s.resolution = 1025; }), grid},
      {"no wavelength", settings([](FieldSettings& s) { s.wavelength = 0.0f; }), grid},
      {"corner not a number", [](Project&, FieldSettings&, FieldRegion& r) { r.min.x = NAN; },
       grid},
      {"empty rectangle", [](Project&, FieldSettings&, FieldRegion& r) { r.max.y = r.min.y; },
       grid},
      {"grid first", settings([](FieldSettings& s) {
         // Both the grid and the radius are invalid here; the expected message fixes the order of
         // the checks, with the grid before the source.
         s.resolution = 31;
         s.sourceRadius = 0.0f;
       }),
       grid},
      {"smallest radius", settings([](FieldSettings& s) { s.sourceRadius = 0.005f; }), ""},
      {"largest radius", settings([](FieldSettings& s) { s.sourceRadius = 2.0f; }), ""},
      {"radius too small", settings([](FieldSettings& s) { s.sourceRadius = 0.004f; }), source},
      {"radius too large", settings([](FieldSettings& s) { s.sourceRadius = 2.01f; }), source},
      {"negative pulse", settings([](FieldSettings& s) { s.pulseCycles = -1.0f; }), source},
      {"longest pulse", settings([](FieldSettings& s) { s.pulseCycles = 100.0f; }), ""},
      {"pulse too long", settings([](FieldSettings& s) { s.pulseCycles = 101.0f; }), source},
      {"narrowest absorber", settings([](FieldSettings& s) { s.pmlFraction = 0.04f; }), ""},
      {"widest absorber", settings([](FieldSettings& s) { s.pmlFraction = 0.3f; }), ""},
      {"absorber too wide", settings([](FieldSettings& s) { s.pmlFraction = 0.35f; }), extent},
      {"span too small", settings([](FieldSettings& s) { s.physicalSpan = 0.09f; }), extent},
      {"line current, scalar", settings([](FieldSettings& s) { s.calibratedLine = true; }),
       calibration},
      {"line current, TE", settings([](FieldSettings& s) {
         s.calibratedLine = s.electromagnetic = s.transverseElectric = true;
       }),
       calibration},
      {"line current, TM",
       settings([](FieldSettings& s) { s.calibratedLine = s.electromagnetic = true; }), ""},
      {"extended absorber of 23 cells", settings([](FieldSettings& s) {
         // With the same absorber fraction, 192 cells per side give an absorber of 23 cells and
         // the 200 of the next case give 24, the smallest the extended profile accepts.
         s.electromagnetic = s.convolutionPml = s.extendedCpml = true;
         s.resolution = 192;
       }),
       extended},
      {"extended absorber of 24 cells", settings([](FieldSettings& s) {
         s.electromagnetic = s.convolutionPml = s.extendedCpml = true;
         s.resolution = 200;
       }),
       ""},
      {"emitter with negative pulse cycles", emitterCycles(-1.0f, true), pulse, true},
      {"emitter with pulse cycles not a number", emitterCycles(NAN, true), pulse, true},
      {"silent emitter with negative pulse cycles", emitterCycles(-1.0f, false), ""},
      {"emitter pulse too short to sample", emitterCycles(1e-40f, true),
       "Pulse bandwidth exceeds numeric range", true},
      {"Debye layer, scalar", debyeWall(1, false), dispersive},
      {"Debye layer, electromagnetic", debyeWall(1, true), ""},
      {"five relaxation times", debyeWall(5, true),
       "Sampled field slice exceeds its 4 distinct Debye relaxation times."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    FieldSettings s;
    // The region comes from the unchanged default settings, before the case is applied. A refusal
    // can then come from buildFieldStudy alone, and the cases that spoil the rectangle can edit a
    // valid one.
    FieldRegion region = fieldStudyRegion(project, kPlanMin, kPlanMax, s);
    c.change(project, s, region);
    auto call = [&] { buildFieldStudy(project, region.min, region.max, s); };
    if (c.invalidArgument) {
      EXPECT_EQ(messageOf<std::invalid_argument>(call), c.message);
    } else {
      EXPECT_EQ(messageOf<std::runtime_error>(call), c.message);
    }
  }
}

TEST(FieldStudy, PulsesWidenTheBandwidthTheGridMustResolve) {
  Project project;
  FieldSettings settings;
  settings.wavelength = 0.01f;  // below what the grid resolves: the study takes its own limit
  const FieldStudy continuous = build(project, settings);
  project.primarySource.fieldPulseCycles = 2.0f;  // bandwidth factor 1 + 4 / 2
  const FieldStudy pulsed = build(project, settings);
  EXPECT_FALSE(continuous.pulsed);
  EXPECT_TRUE(pulsed.pulsed);
  // The factor 1 + 4 / 2 = 3 shortens the shortest wavelength the pulse contains, so the carrier
  // must be three times longer for the same grid to resolve it: about 0.91 m when continuous and
  // 2.73 m when pulsed.
  EXPECT_FLOAT_EQ(pulsed.wavelength / continuous.wavelength, 3.0f);
  // The shortest resolved wavelength: 12 cells in the densest material (glass, 6.3).
  EXPECT_FLOAT_EQ(continuous.wavelength, continuous.dx * 12.0f * std::sqrt(6.3f));
}

TEST(FieldStudy, UnresolvedStudiesHaveNoSources) {
  Project project;
  FieldSettings physical;
  physical.physicalFrequency = true;
  physical.physicalSpan = 2.0f;
  physical.resolution = 32;
  const FieldStudy coarse = build(project, physical);
  // In physical mode the wavelength is kept at 0.125 m instead of being raised to what the grid
  // resolves. The region is about 2.5 m wide, so 32 cells leave only 1.6 cells per wavelength.
  // Such a study is still returned, with the needed cell count but without sources, and
  // requireResolved turns the state into an error.
  EXPECT_FALSE(coarse.bandwidthResolved);
  EXPECT_GT(coarse.bandwidthCells, 32);
  EXPECT_TRUE(coarse.sources.empty());
  EXPECT_FLOAT_EQ(coarse.wavelength, 0.29979247f / 2.4f);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { coarse.requireResolved(); }),
            "Carrier / pulse bandwidth is unresolved: refine the 2D grid or explicitly reduce the "
            "study region.");
  // Feeding the reported count back in must be enough to resolve the study; a count rounded down
  // would leave it one cell short.
  physical.resolution = coarse.bandwidthCells;
  const FieldStudy fine = build(project, physical);
  EXPECT_TRUE(fine.bandwidthResolved);
  EXPECT_EQ(fine.sources.size(), 1u);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { fine.requireResolved(); }), "");

  Project thin;
  thin.walls = {wallAlongX("w", 4.0f, 0.05f)};
  FieldSettings settings;
  const FieldStudy lenient = build(thin, settings);
  EXPECT_TRUE(lenient.thinResolved);  // thin walls never block a study unless asked to
  // The lenient study also reports how many cells the 0.05 m wall needs, although it does not act
  // on it. Asking for resolved structures changes the verdict and drops the sources, but not the
  // count.
  EXPECT_GT(lenient.thinCells, settings.resolution);
  EXPECT_EQ(lenient.sources.size(), 1u);
  settings.requireResolvedStructures = true;
  const FieldStudy strict = build(thin, settings);
  EXPECT_FALSE(strict.thinResolved);
  EXPECT_EQ(strict.thinCells, lenient.thinCells);
  EXPECT_TRUE(strict.sources.empty());
  EXPECT_EQ(messageOf<std::runtime_error>([&] { strict.requireResolved(); }),
            fmt::format("Thin 2D structures unresolved: use at least {} cells per side or "
                        "explicitly reduce the study region.",
                        strict.thinCells));
}

TEST(FieldStudy, RefinementRaisesTheGridForThinStructures) {
  Project project;
  project.walls = {wallAlongX("w", 4.0f, 0.06f)};
  FieldSettings settings;
  const FieldRegion region = fieldStudyRegion(project, kPlanMin, kPlanMax, settings);
  const FieldStudy before = assessFieldStudy(project, region.min, region.max, settings);
  ASSERT_GT(before.thinCells, settings.resolution);
  ASSERT_LE(before.thinCells, 1024);
  const FieldSettings refined = refineFieldResolution(project, kPlanMin, kPlanMax, settings);
  // The refined settings take exactly the reported count and switch the strict check on. They also
  // carry over the wavelength the first assessment settled on, so the finer grid does not quietly
  // move the study to a shorter wave.
  EXPECT_EQ(refined.resolution, before.thinCells);
  EXPECT_TRUE(refined.requireResolvedStructures);
  EXPECT_FLOAT_EQ(refined.wavelength, before.wavelength);
  const FieldStudy after = assessFieldStudy(project, region.min, region.max, refined);
  EXPECT_TRUE(after.thinResolved);
  EXPECT_EQ(after.thinCells, before.thinCells);  // the requirement does not depend on the grid

  project.walls = {wallAlongX("w", 4.0f, 0.03f,
                              {test::layer(0.015f, 4.0f, 0.0f), test::layer(0.015f, 2.0f, 0.0f)})};
  // The 0.015 m layers decide here, not the 0.03 m wall. Even at the limit of 1024 cells the 11.6
  // m side has cells of about 0.0113 m, little more than one per layer, so the refinement has to
  // refuse instead of stopping at the limit.
  const FieldStudy needy = assessFieldStudy(project, region.min, region.max, settings);
  ASSERT_GT(needy.thinCells, 1024);
  EXPECT_EQ(messageOf<std::runtime_error>(
                [&] { refineFieldResolution(project, kPlanMin, kPlanMax, settings); }),
            fmt::format("Thin structures require {} cells per side, beyond the 1024-cell 2D "
                        "limit. Choose a smaller study explicitly.",
                        needy.thinCells));

  // The two layers still add up to 0.03 m, so the wall now contradicts itself. Only the presence
  // of a message is checked, because its text belongs to the project's own validation.
  project.walls[0].thickness = 0.02f;  // an invalid project is refused as the project says
  EXPECT_NE(messageOf<std::runtime_error>(
                [&] { refineFieldResolution(project, kPlanMin, kPlanMax, settings); }),
            "");
}

TEST(FieldStudy, MaterialCoefficientsPerCell) {
  Project project;
  project.walls = {
      wallAlongX("lossy", 4.0f, 0.4f, {test::layer(0.4f, 4.0f, 0.05f)}),
      wallAlongX("dispersive", 6.0f, 0.4f, {test::layer(0.4f, 3.0f, 0.0f, 2.0f, 0.1f)})};
  FurnitureObject metal;
  metal.id = "m";
  metal.pos = {1.0f, 1.0f};
  metal.size = {0.5f, 0.5f};
  metal.height = 2.0f;
  metal.perfectConductor = true;
  project.furniture = {metal};
  FieldSettings settings;
  settings.electromagnetic = true;
  const FieldStudy s = build(project, settings);
  // Gives the row-major index of the cell that contains a plan point. The cast truncates toward
  // zero, which equals rounding down only for points at or above the region's lower corner, as the
  // points used here are.
  auto cell = [&](float x, float y) {
    const int32_t i = int32_t((x - s.regionMin.x) / s.dx), j = int32_t((y - s.regionMin.y) / s.dy);
    return size_t(j) * s.cells + i;
  };
  // The region is 14 m by 12 m, so dt is about 0.0438 ns and the loss about 0.247 per step. The
  // two update coefficients hold it divided by the permittivity of 4, about 0.062, while the
  // permittivity array keeps it undivided.
  const float lossPerStep = 0.05f * 112.9409f * s.dt;  // sigma dt / epsilon0
  const size_t lossy = cell(5.0f, 4.0f), dispersive = cell(5.0f, 6.0f), air = cell(5.0f, 5.0f);
  EXPECT_FLOAT_EQ(s.scalarCoefficients[lossy].x, 0.25f);
  EXPECT_NEAR(s.scalarCoefficients[lossy].y, lossPerStep / 4.0f, 1e-6f * lossPerStep);
  EXPECT_FLOAT_EQ(s.electricCoefficients[lossy].x, 0.25f);
  EXPECT_NEAR(s.electricCoefficients[lossy].w, lossPerStep / 4.0f, 1e-6f * lossPerStep);
  EXPECT_FLOAT_EQ(s.permittivity[lossy].x, 4.0f);
  EXPECT_NEAR(s.permittivity[lossy].w, lossPerStep, 1e-6f * lossPerStep);
  EXPECT_EQ(s.scalarCoefficients[air], glm::vec2(1.0f, 0.0f));
  // An inverse permittivity is positive for a real material, so a negative value is free to mark a
  // conductor; the surface test in the readout relies on the same sign.
  EXPECT_EQ(s.scalarCoefficients[cell(1.25f, 1.25f)].x, -1.0f);  // perfect conductor
  EXPECT_EQ(s.debyePoles, 1);
  EXPECT_FLOAT_EQ(s.debyeTau[0], 0.1f);
  EXPECT_FLOAT_EQ(s.debyeStrength[dispersive].x, 2.0f);
  EXPECT_FLOAT_EQ(s.scalarCoefficients[dispersive].x, 1.0f / 3.0f);  // the instantaneous value
  EXPECT_EQ(s.debyeStrength[lossy], glm::vec4(0.0f));
  EXPECT_FALSE(s.tensorCoupling);

  // The scalar wave carries its own absorber in the loss of the outer 0.15 N cells.
  project.walls.pop_back();
  // Default settings select the scalar solver, which refuses Debye materials; the dispersive wall
  // therefore had to be removed first.
  const FieldStudy scalar = build(project, FieldSettings{});
  const size_t row = size_t(200) * scalar.cells;
  // Row 200 lies far from the upper and lower absorbers, and columns 0 to 58 end at x = 0.98 m,
  // before the wall begins at 2 m, so any loss found there is the absorber's. Its width is 0.15 x
  // 384 = 57.6 cells, which makes column 58 the first one without loss.
  EXPECT_FLOAT_EQ(scalar.scalarCoefficients[row].y, float(scalarAbsorberLoss(0, 384)));
  EXPECT_GT(scalar.scalarCoefficients[row + 30].y, 0.0f);
  EXPECT_EQ(scalar.scalarCoefficients[row + 58].y, 0.0f);

  // An in-plane anisotropic layer couples the TE faces.
  WallLayer turned = test::layer(0.4f, 3.0f, 0.0f);
  // Unequal permittivities along the axes matter only once they are turned: at 30 degrees the
  // off-diagonal term has the size (6 - 2) sin 30 cos 30 = 1.73, whereas at 0 or 90 degrees it
  // would vanish. The same wall without the transverse-electric mode must not report coupling.
  turned.epsilonX = 6.0f;
  turned.epsilonY = 2.0f;
  turned.tensorAngle = 30.0f;
  project.walls = {wallAlongX("turned", 4.0f, 0.4f, {turned})};
  settings.transverseElectric = true;
  const FieldStudy te = build(project, settings);
  EXPECT_TRUE(te.tensorCoupling);
  EXPECT_NE(te.permittivity[cell(5.0f, 4.0f)].y, 0.0f);
  settings.transverseElectric = false;
  EXPECT_FALSE(build(project, settings).tensorCoupling);
}

TEST(FieldStudy, ConvolutionalAbsorberIsBuiltWithTheStudy) {
  FieldSettings settings;
  settings.electromagnetic = settings.convolutionPml = true;
  settings.resolution = 200;
  const FieldStudy standard = build(Project{}, settings);
  ASSERT_EQ(standard.cpml.size(), 200u * 200u);
  // The entry is the reciprocal of kappa, so 0.25 stands for a stretch of 4. The extended profile
  // must give 1 at the same cell, meaning no stretch there, which shows that the setting really
  // selects another profile.
  EXPECT_FLOAT_EQ(standard.cpml[0].r[0], 0.25f);  // kappa 4 at the edge
  settings.extendedCpml = true;
  const FieldStudy extended = build(Project{}, settings);
  EXPECT_EQ(extended.cpml[0].r[0], 1.0f);
}

TEST(FieldStudy, EmittersBecomeNormalisedSources) {
  Project project;
  project.primarySource.pos = {2.0f, 2.0f};
  project.primarySource.power = 26.0f;  // 10^(6/20) = 1.995
  project.primarySource.fieldPhase = 90.0f;
  Source second = project.primarySource;
  second.id = "second";
  second.pos = {6.0f, 5.0f};
  second.frequency = 4.8f;
  second.fieldPulseCycles = 3.0f;
  second.fieldPhase = 0.0f;
  Source silent = second;
  silent.id = "silent";
  silent.enabled = false;
  project.extraSources = {second, silent};
  project.activeEmitter = 1;

  FieldSettings settings;
  settings.independentFrequencies = true;
  settings.alternatePhase = true;
  const FieldStudy s = build(project, settings);
  ASSERT_EQ(s.sources.size(), 2u);  // the silent emitter does not radiate
  // Source coordinates count from cell centres, hence the half cell: a source on the centre of
  // cell 92 has coordinate 92, not 92.5.
  EXPECT_NEAR(s.sources[0].x, (2.0f - s.regionMin.x) / s.dx - 0.5f, 1e-4f);
  EXPECT_NEAR(s.sources[0].w, std::numbers::pi_v<float> / 2.0f, 1e-6f);
  // The second emitter has phase 0 of its own, so the whole of pi comes from the alternating
  // phase. The first has an even index and keeps its 90 degrees.
  EXPECT_NEAR(s.sources[1].w, std::numbers::pi_v<float>, 1e-6f);  // odd emitter: half a turn
  EXPECT_FLOAT_EQ(s.sourceShapes[1].z, 2.0f);                     // frequency ratio
  EXPECT_FLOAT_EQ(s.sourceShapes[1].w, 3.0f);
  // The weights of each source add up to its amplitude.
  for (int32_t m = 0; m < 2; ++m) {
    // The stored amplitude is already divided by the sum of the Gaussian weights, so adding up
    // weight times amplitude over the grid must return 10^(6/20) = 1.995 whatever the radius or
    // the position within a cell.
    double total = 0.0;
    for (int32_t j = 0; j < s.cells; ++j) {
      for (int32_t i = 0; i < s.cells; ++i) total += s.sourceWeight(m, i, j);
    }
    EXPECT_NEAR(total * s.sources[m].z, std::pow(10.0, 6.0 / 20.0), 1e-5) << m;
  }

  settings.selectedOnly = true;
  const FieldStudy selected = build(project, settings);
  ASSERT_EQ(selected.sources.size(), 1u);
  EXPECT_NEAR(selected.sources[0].x, (6.0f - s.regionMin.x) / s.dx - 0.5f, 1e-4f);

  // A source far narrower than a cell puts its whole amplitude into the cell under it.
  settings.selectedOnly = false;
  // A radius of 0.005 m against cells of 0.030 by 0.025 m puts the nearest neighbours at least
  // five radii away, where the weight is about exp(-12.5) = 4e-6. The source is placed on the
  // centre of cell (92, 70), so that cell holds the full amplitude within the tolerance.
  settings.sourceRadius = 0.005f;
  project.extraSources.clear();
  project.primarySource.pos = {s.regionMin.x + 92.5f * s.dx, s.regionMin.y + 70.5f * s.dy};
  const FieldStudy narrow = build(project, settings);
  EXPECT_NEAR(narrow.sources[0].z * narrow.sourceWeight(0, 92, 70), std::pow(10.0, 6.0 / 20.0),
              1e-4);
}

TEST(FieldStudy, WeightSumAgreesWithTheWholeLattice) {
  struct Case {
    float x, y, sx, sy;
  };
  const Case cases[] = {{10.3f, 20.7f, 0.25f, 0.25f},
                        {10.5f, 20.5f, 1.0f, 0.4f},
                        {3.0f, 4.0f, 3.0f, 2.5f},
                        {7.9f, 1.1f, 6.0f, 6.0f},
                        {-5.2f, 0.05f, 0.6f, 1.7f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} {} {}", c.x, c.y, c.sx, c.sy));
    FieldStudy s;
    s.sources = {{c.x, c.y, 1.0f, 0.0f}};
    s.sourceShapes = {{c.sx, c.sy, 1.0f, 0.0f}};
    double direct = 0.0;
    // The shape values are reciprocal radii in cells, so the smaller one belongs to the wider
    // direction: 0.25 means a radius of 4 cells and a reach of 20. The two extra cells on each
    // side make up for the casts, which drop the fraction of the centre.
    const int reach = int(std::ceil(5.0 / std::min(c.sx, c.sy)));
    for (int j = int(c.y) - reach - 2; j <= int(c.y) + reach + 2; ++j) {
      for (int i = int(c.x) - reach - 2; i <= int(c.x) + reach + 2; ++i)
        direct += s.sourceWeight(0, i, j);
    }
    EXPECT_NEAR(sourceWeightSum(s, 0) / direct, 1.0, 1e-6);
  }
  // A source wider than any grid: the integral of its Gaussian.
  FieldStudy wide;
  wide.sources = {{0.0f, 0.0f, 1.0f, 0.0f}};
  wide.sourceShapes = {{1e-7f, 1e-7f, 1.0f, 0.0f}};
  // Adding up cells is out of the question at a radius of 1e7 cells. The weight exp(-r^2 / 2)
  // integrates to 2 pi / (1e-7 x 1e-7), so multiplying by 1e-14 / (2 pi) must give 1.
  EXPECT_NEAR(sourceWeightSum(wide, 0) * 1e-14 / (2.0 * std::numbers::pi), 1.0, 2e-4);
}

TEST(FieldStudy, SourceSignals) {
  FieldStudy s;
  s.dt = 0.01f;
  s.wavelength = 0.29979246854782104f;  // one carrier cycle per ns
  s.sources = {{0.0f, 0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 1.0f, std::numbers::pi_v<float> / 2.0f}};
  s.sourceShapes = {{1.0f, 1.0f, 1.0f, 3.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};
  // A sine-squared envelope over three cycles: at 1.25 cycles it is sin^2(75 degrees) and the
  // carrier at its crest; silence once the three cycles are over.
  const float crest = std::sin(5.0f * std::numbers::pi_v<float> / 12.0f);
  // Step n is evaluated at time (n + 1) dt, so with 100 steps per cycle step 124 falls at 1.25
  // cycles. The envelope there is 0.933 and the amplitude 2, which gives 1.866. Step 298, at 2.99
  // cycles, is still inside the pulse; the check for silence starts at 300, clear of rounding at
  // exactly three cycles.
  EXPECT_NEAR(s.sourceSignal(0, 124), 2.0f * crest * crest, 1e-4f);
  EXPECT_NE(s.sourceSignal(0, 298), 0.0f);
  for (int64_t n = 300; n < 400; ++n) EXPECT_EQ(s.sourceSignal(0, n), 0.0f) << n;
  // The continuous carrier turns on smoothly and then runs at full amplitude; its phase offsets
  // the sine (a cosine here).
  EXPECT_NEAR(s.sourceSignal(1, 99), 1.0f - std::exp(-0.25f), 1e-4f);  // one cycle in
  // After ten cycles the turn-on has died away and the cosine is at its crest; a quarter cycle
  // later, at step 1024, it crosses zero.
  EXPECT_NEAR(s.sourceSignal(1, 999), 1.0f, 1e-4f);
  EXPECT_NEAR(s.sourceSignal(1, 1024), 0.0f, 1e-4f);
  EXPECT_EQ(s.sourceSignal(5, 10), 0.0f);  // no such source
}

TEST(FieldStudy, HashFollowsWhatTheStudyReads) {
  Project project;
  project.walls = {wallAlongX("w", 4.0f, 0.2f, {test::layer(0.2f, 4.0f, 0.01f)})};
  Opening door;
  door.wall = "w";
  project.openings = {door};
  project.extraSources.push_back(project.primarySource);
  project.extraSources[0].id = "second";
  const FieldSettings settings;
  const uint64_t base = fieldStudyHash(project, {-1.0f, -1.0f}, {11.0f, 9.0f}, settings);
  struct Case {
    const char* name;
    std::function<void(Project&, FieldSettings&, glm::vec2&)> change;
    bool rebuilds;
  };
  const Case cases[] = {
      {"nothing", [](Project&, FieldSettings&, glm::vec2&) {}, false},
      {"display contrast", [](Project&, FieldSettings& s, glm::vec2&) { s.contrast = 3.0f; },
       false},
      {"display relief and colour",
       [](Project&, FieldSettings& s, glm::vec2&) {
         s.relief = 1.0f;
         s.monochrome = s.raised = true;
       },
       false},
      {"active emitter", [](Project& p, FieldSettings&, glm::vec2&) { p.activeEmitter = 1; },
       false},
      {"active emitter, selected only",
       [](Project& p, FieldSettings& s, glm::vec2&) {
         // The active emitter is read by the study only when it alone radiates, so the same change
         // of index that left the hash alone in the case before must alter it here.
         p.activeEmitter = 1;
         s.selectedOnly = true;
       },
       true},
      {"receiver moved in plan",
       [](Project& p, FieldSettings&, glm::vec2&) { p.currentReceiver.position.x += 1.0f; }, false},
      {"receiver height",
       [](Project& p, FieldSettings&, glm::vec2&) { p.currentReceiver.position.z = 1.5f; }, true},
      {"region", [](Project&, FieldSettings&, glm::vec2& low) { low.x = -2.0f; }, true},
      {"resolution", [](Project&, FieldSettings& s, glm::vec2&) { s.resolution = 512; }, true},
      {"absorber kind", [](Project&, FieldSettings& s, glm::vec2&) { s.convolutionPml = true; },
       true},
      {"wall end", [](Project& p, FieldSettings&, glm::vec2&) { p.walls[0].b.x = 9.0f; }, true},
      {"wall identifier", [](Project& p, FieldSettings&, glm::vec2&) { p.walls[0].id = "x"; },
       true},
      {"layer conductivity",
       [](Project& p, FieldSettings&, glm::vec2&) { p.walls[0].layers[0].sigma = 0.02f; }, true},
      {"opening width", [](Project& p, FieldSettings&, glm::vec2&) { p.openings[0].width = 1.0f; },
       true},
      {"opening closed", [](Project& p, FieldSettings&, glm::vec2&) { p.openings[0].open = false; },
       true},
      {"object", [](Project& p, FieldSettings&, glm::vec2&) { p.furniture.emplace_back(); }, true},
      {"second emitter power",
       [](Project& p, FieldSettings&, glm::vec2&) { p.extraSources[0].power = 10.0f; }, true},
      {"emitter pulse",
       [](Project& p, FieldSettings&, glm::vec2&) { p.primarySource.fieldPulseCycles = 2.0f; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works on fresh copies, so a difference from the base hash comes from that one
    // change and the order of the table does not matter.
    Project p = project;
    FieldSettings s = settings;
    glm::vec2 low{-1.0f, -1.0f};
    c.change(p, s, low);
    EXPECT_EQ(fieldStudyHash(p, low, {11.0f, 9.0f}, s) != base, c.rebuilds);
  }
  Project withMaterial = project;
  withMaterial.furniture.emplace_back();
  const uint64_t plain = fieldStudyHash(withMaterial, {-1.0f, -1.0f}, {11.0f, 9.0f}, settings);
  // The material is left at its defaults, so what must alter the hash is that one is present at
  // all. The comparison needs its own baseline, because adding the object has already changed the
  // hash.
  withMaterial.furniture[0].volumeMaterial = VolumeMaterial{};
  EXPECT_NE(fieldStudyHash(withMaterial, {-1.0f, -1.0f}, {11.0f, 9.0f}, settings), plain);
}

}  // namespace
}  // namespace pelk
