#include "field2d/scattering_study.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "builders.hpp"
#include "materials/layer_stack.hpp"
#include "materials/wall_materials.hpp"
#include "measurement_runs.hpp"
#include "message_of.hpp"
#include "model/physical_constants.hpp"

namespace pelk {
namespace {

const glm::vec2 kRegionMin{0.0f, 0.0f};
const glm::vec2 kRegionMax{3.2f, 3.2f};

FieldSettings measurementSettings(int32_t cells) {
  FieldSettings s;
  s.electromagnetic = true;
  s.transverseElectric = true;
  s.sourceRadius = 0.06f;
  s.resolution = cells;
  return s;
}

// A row of in-phase emitters across the whole region at y = 0.8 m, between two perfectly
// conducting bars along y at x = 0.4 to 0.5 m and 2.7 to 2.8 m: in TEz the bars are the plates of
// a waveguide whose TEM mode is a plane wave, and the Gaussians, 0.1 m apart, excite it alone.
Project lineArrayProject() {
  Project p;
  for (const float x : {0.4f, 2.7f}) {
    FurnitureObject plate;
    plate.id = "plate" + std::to_string(p.furniture.size());
    plate.pos = {x, -1.0f};
    plate.size = {0.1f, 5.2f};
    plate.height = 3.0f;
    plate.perfectConductor = true;
    p.furniture.push_back(plate);
  }
  p.primarySource.pos = {0.05f, 0.8f};
  for (float x = 0.15f; x < 3.2f; x += 0.1f) {
    Source e = p.primarySource;
    e.id = "e" + std::to_string(p.extraSources.size());
    e.pos.x = x;
    p.extraSources.push_back(e);
  }
  return p;
}

double decibels(double ratio) { return 10.0 * std::log10(ratio); }

// A 4 m wall along x at y = 3 with the emitter 1.5 m in front of it, the field slice at 1.2 m.
Project wallInFront() {
  return test::planOf({test::wall("w", {1.0f, 3.0f}, {5.0f, 3.0f}, {.thickness = 0.2f})},
                      {3.0f, 1.5f});
}

// The measurement's start as the App makes it: the projects, the structure run's study on the
// rectangle the study asks for, then the contour.
FieldScatteringState startScattering(const Project& project, int32_t wall, const FieldSettings& view,
                                     bool allEmitters, bool wholeScene, int32_t periods = 32) {
  FieldScatteringState state;
  state.allEmitters = allEmitters || wholeScene;
  state.wholeScene = wholeScene;
  prepareScatteringProjects(state, project, wall, view);
  const FieldRegion region =
      fieldStudyRegion(state.structureProject, state.planMin, state.planMax, state.settings);
  prepareScatteringContour(state,
                           buildFieldStudy(state.structureProject, region.min, region.max, state.settings),
                           periods);
  return state;
}

// A wall across the whole region, lit at normal incidence by the line array: the contour's
// middle part measures the slab's plane-wave reflection and transmission, which the layer stack
// gives, and the closed flux its absorption; no flux leaves through the short lateral faces.
TEST(ScatteringStudy, AWallAtNormalIncidenceReflectsAndTransmitsAsItsLayerStack) {
  const WallMaterial& concrete = kWallMaterials[2];
  struct Case {
    const char* name;
    WallLayer layer;
  };
  const Case cases[] = {
      {"lossless", test::layer(0.2f, 4.0f)},
      {"concrete", test::layer(0.2f, concrete.epsilon, concrete.sigma)},
  };
  const FieldSettings settings = measurementSettings(128);  // 2.5 cm cells, 8 across the wall
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project structure = lineArrayProject();
    Wall wall;
    wall.id = "slab";
    wall.a = {0.5f, 1.5f};
    wall.b = {2.7f, 1.5f};
    wall.thickness = c.layer.thickness;
    wall.layers = {c.layer};
    structure.walls = {wall};
    const FieldStudy withWall = buildFieldStudy(structure, kRegionMin, kRegionMax, settings);
    const FieldStudy without = buildFieldStudy(lineArrayProject(), kRegionMin, kRegionMax, settings);

    FieldScatteringState state;
    state.structureProject = structure;
    state.settings = settings;
    Wall middle = wall;  // the measured part, 1.1 m of it
    middle.a.x = 1.05f;
    middle.b.x = 2.15f;
    state.measuredWall = middle;
    prepareScatteringContour(state, withWall, kMinSettlingPeriods);
    state.runTime = 16.0 * state.period;  // settled long before: the slab rings down in 1 ns
    runScattering(state, without, withWall);

    const LayerStackResponse stack =
        layerStackTransmission({c.layer}, float(double(kSpeedOfLightMPerNsF) / withWall.wavelength), 1.0f, false);
    const double reflected = std::norm(std::complex<double>(stack.reflectionTE));
    const double transmitted = std::norm(std::complex<double>(stack.transmissionTE));
    const WallFluxRatios& r = state.wallRatios[1];
    EXPECT_TRUE(state.settled) << state.fieldDrift << " " << state.unexplainedAc;
    EXPECT_NEAR(decibels(r.reflected), decibels(reflected), 0.5);
    EXPECT_NEAR(decibels(r.transmitted), decibels(transmitted), 0.5);
    EXPECT_NEAR(r.reflected + r.transmitted + r.absorbed, 1.0, 0.02);
    EXPECT_NEAR(r.absorbed, 1.0 - reflected - transmitted, 0.02);
  }
}

// A perfectly conducting post lit by one line source: its scattered field on the contour, carried
// outward by the exterior projection, is the scattered field the solver itself shows outside the
// contour, in magnitude and phase (time factor exp(-i w t)).
TEST(ScatteringStudy, TheProjectedScatteredFieldIsTheSimulatedOneOutsideTheContour) {
  const FieldSettings settings = measurementSettings(128);
  Project reference;
  reference.primarySource.pos = {0.8f, 1.6f};
  Project structure = reference;
  FurnitureObject post;
  post.id = "post";
  post.pos = {1.75f, 1.45f};
  post.size = {0.3f, 0.3f};
  post.height = 3.0f;
  post.perfectConductor = true;
  structure.furniture = {post};
  FieldSettings tm = settings;
  tm.transverseElectric = false;
  const FieldStudy withPost = buildFieldStudy(structure, kRegionMin, kRegionMax, tm);
  const FieldStudy without = buildFieldStudy(reference, kRegionMin, kRegionMax, tm);

  FieldScatteringState state;
  state.structureProject = structure;
  state.settings = tm;
  Wall box;  // the post's footprint as the measured structure
  box.a = {1.9f, 1.45f};
  box.b = {1.9f, 1.75f};
  box.thickness = 0.3f;
  state.measuredWall = box;
  state.allEmitters = true;
  prepareScatteringContour(state, withPost, kMinSettlingPeriods);
  state.runTime = 16.0 * state.period;

  // The field at receivers outside the contour, fitted like the contour's.
  const std::vector<glm::vec2> receivers = {{2.65f, 1.6f}, {1.9f, 2.45f}, {1.2f, 2.3f}};
  std::vector<ContourMonitor> direct(2, ContourMonitor(receivers.size(), 1.0 / state.period));
  const MeasurementTap tap = [&](int32_t run, int32_t window, double t, const FieldStudy& s,
                                 const ElectromagneticField& field) {
    if (window == 1) direct[size_t(run)].addSamples(t, t - s.dt / 2.0, gatherOnCpu(s, field, receivers));
  };
  runScattering(state, without, withPost, tap);
  ASSERT_TRUE(state.settled);

  std::vector<ContourPhasor> scattered;
  for (size_t j = 0; j < state.contour.size(); ++j) {
    const ContourPhasor& b = state.phasors[scatteringSet(1, 1)][j];
    const ContourPhasor& a = state.phasors[scatteringSet(0, 1)][j];
    scattered.push_back({b.z - a.z, b.x - a.x, b.y - a.y});
  }
  const std::vector<ContourPhasor> incident = fitContourMonitor(direct[0], nullptr);
  const std::vector<ContourPhasor> total = fitContourMonitor(direct[1], nullptr);
  for (size_t k = 0; k < receivers.size(); ++k) {
    SCOPED_TRACE(k);
    const std::complex<double> expected = std::conj(total[k].z - incident[k].z);
    const std::complex<double> projected =
        projectExteriorField(state.contour, scattered, withPost.wavelength, glm::dvec2(receivers[k]));
    EXPECT_LT(std::abs(projected - expected), 0.02 * std::abs(expected))
        << projected << " " << expected;
  }
}

TEST(ScatteringStudy, RefusesMeasurementsItCannotMake) {
  FieldSettings view;
  view.resolution = 96;
  struct Case {
    const char* name;
    std::function<void(Project&, FieldSettings&)> change;
    int32_t wall;
    bool allEmitters, wholeScene;
    const char* message;
  };
  const auto none = [](Project&, FieldSettings&) {};
  const Case cases[] = {
      {"the selected wall", none, 0, false, false, ""},
      {"no wall selected", none, -1, false, false, "Select a wall to measure."},
      {"a pulsed emitter", [](Project& p, FieldSettings&) { p.primarySource.fieldPulseCycles = 2.0f; },
       0, false, false, "Scattering measurement requires a continuous source."},
      {"a global pulse", [](Project&, FieldSettings& s) { s.pulseCycles = 3.0f; }, 0, false, false,
       "Scattering measurement requires a continuous source."},
      {"two carriers",
       [](Project& p, FieldSettings&) {
         Source e = p.primarySource;
         e.id = "second";
         e.frequency = 5.0f;
         p.extraSources = {e};
       },
       0, true, false, "Use continuous emitters at the same carrier for coherent scattering."},
      {"no emitter", [](Project& p, FieldSettings&) { p.hasEmitter = false; }, 0, false, false,
       "Enable an emitter for the measurement."},
      {"nothing at the slice",
       [](Project& p, FieldSettings&) {
         p.walls[0].height = 1.0f;
         FurnitureObject low;
         low.pos = {2.0f, 4.0f};
         low.size = {0.5f, 0.5f};
         low.height = 0.7f;
         p.furniture = {low};
       },
       -1, true, true, "Add structures at the field slice for a scene measurement."},
      {"a wall below the slice", [](Project& p, FieldSettings&) { p.walls[0].height = 1.0f; }, 0,
       false, false, "Selected wall is below the field slice."},
      {"an emitter at the wall",
       [](Project& p, FieldSettings&) { p.primarySource.pos = {3.0f, 2.75f}; }, 0, false, false,
       "Move the emitter farther from the selected wall for measurement clearance."},
      {"an emitter whose Gaussian reaches the box",
       [](Project& p, FieldSettings&) { p.primarySource.pos = {3.0f, 2.3f}; }, 0, false, false,
       "Move every emitter and its source radius outside the measurement box."},
      {"a crop smaller than the box",
       [](Project&, FieldSettings& s) {
         s.localStudy = true;
         s.physicalSpan = 0.5f;
       },
       0, false, false, "Measurement box intersects the absorber; enlarge the study region."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = wallInFront();
    FieldSettings settings = view;
    c.change(project, settings);
    EXPECT_EQ(messageOf([&] { startScattering(project, c.wall, settings, c.allEmitters, c.wholeScene); }),
              c.message);
  }
}

// The measured wall and its openings alone, lit by the active emitter, in a rectangle 2 m around
// both; the run settles for the chosen periods plus eight sampled ones, longer for slow Debye
// relaxation, and samples only its last eight periods, at most 32 times per period.
TEST(ScatteringStudy, RunsTheSettlingPeriodsThenSamplesTheLastEight) {
  Project project = wallInFront();
  Wall other = project.walls[0];
  other.id = "other";
  other.a.y = other.b.y = 6.0f;
  project.walls.push_back(other);
  Opening door;
  door.wall = "w";
  Opening elsewhere;
  elsewhere.wall = "other";
  project.openings = {door, elsewhere};
  FieldSettings view;
  view.resolution = 96;
  view.selectedOnly = view.alternatePhase = true;

  FieldScatteringState state = startScattering(project, 0, view, false, false, 32);
  ASSERT_EQ(state.structureProject.walls.size(), 1u);
  EXPECT_EQ(state.structureProject.openings.size(), 1u);
  EXPECT_TRUE(state.referenceProject.walls.empty());
  EXPECT_EQ(state.referenceProject.primarySource.pos, project.primarySource.pos);
  EXPECT_TRUE(state.settings.electromagnetic);
  EXPECT_FALSE(state.settings.selectedOnly || state.settings.alternatePhase);
  EXPECT_EQ(state.planMin, glm::vec2(-1.0f, -0.5f));
  EXPECT_EQ(state.planMax, glm::vec2(7.0f, 5.0f));
  const double T = state.period;
  EXPECT_NEAR(T, state.settings.wavelength / 0.299792458, 1e-9);
  EXPECT_NEAR(state.runTime, 40.0 * T, 1e-9);
  EXPECT_NEAR(startScattering(project, 0, view, false, false, 1000).runTime, 520.0 * T, 1e-9);

  Project dispersive = project;
  dispersive.walls[0].layers = {WallLayer{0.2f, 4.0f, 0.01f, "", 2.0f, float(5.0 * T)}};
  EXPECT_NEAR(startScattering(dispersive, 0, view, false, false).runTime, 58.0 * T, 1e-3);

  state.lastSampleTime = -1.0;
  EXPECT_FALSE(takeScatteringSample(state, 31.9 * T));
  EXPECT_EQ(takeScatteringSample(state, 32.0 * T), std::optional<int32_t>(0));
  EXPECT_FALSE(takeScatteringSample(state, 32.0 * T + T / 40.0));
  EXPECT_EQ(takeScatteringSample(state, 32.0 * T + T / 32.0), std::optional<int32_t>(0));
  EXPECT_EQ(takeScatteringSample(state, 36.0 * T), std::optional<int32_t>(1));
}

}  // namespace
}  // namespace pelk
