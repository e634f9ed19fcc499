#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/app.hpp"
#include "app/app_guided_field.hpp"
#include "app/guided_field_commands.hpp"
#include "message_of.hpp"
#include "model/physical_constants.hpp"
#include "studies/dipole_fields.hpp"
#include "studies/field_exchange.hpp"
#include "studies/ideal_dipole.hpp"
#include "studies/source_wavefront.hpp"
#include "volume/volume_scene_build.hpp"

namespace pelk::testing {
namespace {

FurnitureObject block(const char* id, PlanPoint pos, float side, float epsilon = 1.3f) {
  FurnitureObject o;
  o.id = id;
  o.name = id;
  o.pos = pos;
  o.size = {side, side};
  o.height = side;
  o.epsilon = epsilon;
  o.sigma = 0.0f;
  o.fieldEnabled = true;
  return o;
}

// A blank plan with one 2.4 GHz emitter at `at`, at its default height.
Project emitterPlan(PlanPoint at) {
  Project p = blankProject();
  p.hasEmitter = true;
  p.primarySource = Source{};
  p.primarySource.id = "tx";
  p.primarySource.pos = at;
  p.primarySource.frequency = 2.4f;
  return p;
}

// Two 0.1 m blocks a metre apart, their half-metre cubes clear of each other and of the emitter;
// the guide open on a square around both.
void loadGuidePlan(App& app) {
  Project p = emitterPlan({0.5f, 0.5f});
  p.primarySource.height = 1.0f;
  p.furniture = {block("a", {2.0f, 1.0f}, 0.1f), block("b", {3.0f, 1.0f}, 0.1f)};
  app.document.project = p;
  openGuide(app);
  GuidedFieldState& g = app.guidedField;
  g.hasArea = true;
  g.low = {1.9f, 0.9f};
  g.high = {3.3f, 2.3f};
}

std::string preflightRefusal(const App& app) {
  std::vector<VolumeStudySettings> settings;
  return refusalOf([&] { guidedFieldPreflight(app, settings); });
}

TEST(GuidedFieldPreflight, RefusesWhatTheAutomaticSetupCannotSolve) {
  struct Case {
    const char* name;
    std::function<void(App&)> edit;
    const char* refusal;
  };
  const auto furniture = [](App& a) -> std::vector<FurnitureObject>& {
    return a.document.project.furniture;
  };
  const Case cases[] = {
      {"no area", [](App& a) { a.guidedField.hasArea = false; },
       "Draw a study area on the plan first."},
      {"an area too narrow", [](App& a) { a.guidedField.high.x = a.guidedField.low.x + 0.005f; },
       "Use an area 0.01 to 100 m wide and a positive height range."},
      {"no height range", [](App& a) { a.guidedField.depth = 0.0f; },
       "Use an area 0.01 to 100 m wide and a positive height range."},
      {"no such transmitter", [](App& a) { a.guidedField.emitter = 1; },
       "Choose an available transmitter."},
      {"a silent transmitter", [](App& a) { a.document.project.primarySource.enabled = false; },
       "Enable the selected transmitter before running."},
      {"a half-wave dipole", [](App& a) { a.document.project.primarySource.halfWaveDipole = true; },
       "This solver requires an ideal short dipole. Choose a compatible transmitter in its "
       "antenna settings."},
      {"one saved region",
       [](App& a) {
         a.guidedField.saved = true;
         a.localVolume.exchangeStudy.regions.push_back(shareExchangeDomain({}));
         a.localVolume.exchangeStudy.regionKeys.emplace_back();
       },
       "Save two to four local regions in the advanced solver, or choose automatic setup."},
      {"floor and ceiling slabs", [](App& a) { a.document.project.horizontalSurfaces = true; },
       "Automatic isolated-object setup excludes floor/ceiling slabs. Use advanced local regions "
       "for this scene."},
      {"one object", [&](App& a) { furniture(a).pop_back(); },
       "Include 2-4 separate field-enabled objects, or use saved regions."},
      {"one field-enabled object", [&](App& a) { furniture(a)[1].fieldEnabled = false; },
       "Include 2-4 separate field-enabled objects, or use saved regions."},
      {"five objects",
       [&](App& a) {
         for (const PlanPoint p : {PlanPoint{2.5f, 1.5f}, {2.0f, 2.0f}, {3.0f, 2.0f}})
           furniture(a).push_back(block("c", p, 0.1f));
       },
       "Include 2-4 separate field-enabled objects, or use saved regions."},
      {"a small object outside the area but inside a cube",
       [&](App& a) {
         furniture(a).push_back(block("c", {1.82f, 0.81f}, 0.05f));
       },
       "An object is too close to a wall or another object for automatic setup. Use separate "
       "saved local regions."},
      {"the transmitter in a cube",
       [](App& a) {
         a.document.project.primarySource.pos = {2.05f, 1.05f};
         a.document.project.primarySource.height = 0.3f;
       },
       "The transmitter is inside an object study region. Move it outside or use different "
       "regions."},
      {"cubes sharing a face", [&](App& a) { furniture(a)[1].pos.x = 2.5f; },
       "Object study regions overlap. Use more widely separated objects or advanced saved "
       "regions."},
      {"the transmitter half a metre from a fifth-of-a-metre box",
       [&](App& a) {
         furniture(a)[0] = block("a", {2.0f, 1.0f}, 0.2f);
         a.document.project.primarySource.pos = {2.1f, 1.6f};
         a.document.project.primarySource.height = 0.1f;
       },
       "The transmitter is too close to an object for its wave to be fitted. Move it at least "
       "0.63 m from the object's centre, or use a smaller object."},
      {"the antenna pointing down at an object",
       [](App& a) {
         a.document.project.primarySource.pos = {2.05f, 1.08f};
         a.document.project.primarySource.height = 1.0f;
       },
       "The transmitter's antenna points straight at an object. Move the transmitter to one side "
       "of it or turn its antenna."},
      {"a block whose energy surfaces would need more than 40 subdivisions",
       [&](App& a) {
         furniture(a)[0] = block("a", {1.9f, 0.9f}, 0.45f);
       },
       "The objects are too large for this frequency and the available grid budget. Use a "
       "smaller local study in advanced controls."},
      {"a half-metre object of permittivity 4",
       [&](App& a) {
         furniture(a)[0] = block("a", {1.9f, 0.9f}, 0.5f, 4.0f);
       },
       "The objects are too large for this frequency and the available grid budget. Use a "
       "smaller local study in advanced controls."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    loadGuidePlan(app);
    ASSERT_EQ(preflightRefusal(app), "");
    c.edit(app);
    EXPECT_EQ(preflightRefusal(app), std::string("runtime: ") + c.refusal);
  }
}

TEST(GuidedFieldPreflight, SizesEachObjectCubeFromTheWavelength) {
  App app;
  loadGuidePlan(app);
  std::vector<VolumeStudySettings> settings;
  // A 0.1 m block gets four wavelengths rounded up to the millimetre; a 0.3 m block its size and
  // a wavelength and a half on each side. The second block only touches the area's edge.
  app.document.project.furniture[0] = block("a", {1.9f, 0.9f}, 0.3f);
  app.guidedField.high = {3.0f, 2.0f};
  std::vector<HybridRegion> regions = guidedFieldPreflight(app, settings);
  ASSERT_EQ(regions.size(), 2u);
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_FLOAT_EQ(settings[0].span, 0.675f);
  EXPECT_FLOAT_EQ(settings[1].span, 0.5f);
  EXPECT_EQ(settings[0].resolution, 129);
  EXPECT_FLOAT_EQ(settings[1].radius, float(2.0 * 0.5 / 128.0));
  EXPECT_TRUE(settings[0].cpml && settings[0].requireResolvedStructures &&
              settings[0].localInterfacePoles && !settings[0].customCenter);
  EXPECT_EQ(regions[1].furniture, std::vector<std::string>{"b"});
  EXPECT_NEAR(regions[1].low.x, 3.05 - 0.25, 1e-6);
  EXPECT_NEAR(regions[1].low.z, 0.1 - 0.25, 1e-6);
  // A block raised onto a table at the transmitter's height: its cube is centred on it.
  app.document.project.furniture[1].elevation = 1.1f;
  regions = guidedFieldPreflight(app, settings);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[1].furniture, std::vector<std::string>{"b"});
  EXPECT_NEAR(regions[1].low.z, 1.15 - 0.25, 1e-6);
  EXPECT_NEAR(regions[1].high.z, 1.15 + 0.25, 1e-6);
  app.document.project.furniture[1].elevation = 0.0f;

  // Four objects share the budget: 113 nodes, 112 intervals.
  app.document.project.furniture.push_back(block("c", {2.0f, 2.5f}, 0.1f));
  app.document.project.furniture.push_back(block("d", {3.0f, 2.5f}, 0.1f));
  app.guidedField.high = {3.3f, 3.0f};
  regions = guidedFieldPreflight(app, settings);
  ASSERT_EQ(regions.size(), 4u);
  for (const VolumeStudySettings& s : settings) EXPECT_EQ(s.resolution, 113);
}

// Frames of the guide until `done` holds.
void ticksUntil(App& app, const std::function<bool()>& done) {
  while (!done()) {
    tickGuidedField(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A run whose plan or transmitter changes after its first object is built stops with the
// reason; the object volumes are built on the worker, so no frame waits for one.
TEST(GuidedFieldRun, AnEditDuringTheRunMakesItStale) {
  struct Case {
    const char* name;
    std::function<void(App&)> edit;
    const char* status;
  };
  const Case cases[] = {
      {"the built object moved",
       [](App& a) { a.document.project.furniture[0].pos.x += 0.05f; },
       "Saved geometry changed. Clear the regions and save rebuilt volumes."},
      {"a wall added",
       [](App& a) {
         Wall w;
         w.id = "w";
         w.a = {5.0f, 0.0f};
         w.b = {5.0f, 3.0f};
         a.document.project.walls.push_back(w);
       },
       "The plan or transmitter changed. Run the guide again."},
      {"the transmitter louder", [](App& a) { a.document.project.primarySource.power += 3.0f; },
       "The plan or transmitter changed. Run the guide again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    loadGuidePlan(app);
    GuidedFieldState& g = app.guidedField;
    g.cubeIntervals = 56;
    startGuidedField(app);
    ASSERT_EQ(g.stage, GuideStage::preparingObjects) << g.status;
    EXPECT_EQ(g.status, "Preparing the selected study...");
    ticksUntil(app, [&] { return g.prepared == 1 || g.stage == GuideStage::idle; });
    ASSERT_EQ(g.prepared, 1u) << g.status;
    EXPECT_EQ(g.status, "Prepared 1 / 2 objects");
    ASSERT_EQ(g.builtRegions.size(), 1u);
    const VolumeGrid& grid = g.builtRegions[0]->grid;
    EXPECT_EQ(grid.size[0], 57u);
    EXPECT_TRUE(grid.sources.empty());
    EXPECT_NEAR(g.builtRegions[0]->origin.x, 2.05 - 0.25, 1e-4);
    EXPECT_EQ(g.builtRegionKeys[0].furniture, std::vector<std::string>{"a"});

    c.edit(app);
    tickGuidedField(app);
    EXPECT_EQ(g.stage, GuideStage::idle);
    EXPECT_EQ(g.status, c.status);
    EXPECT_TRUE(g.builtRegions.empty());
    EXPECT_FALSE(g.build.valid());
  }
}

// A run's picture shows the waves: its samples lie an eighth of a wavelength apart or closer, up
// to the combined field's budget of 32768 samples (a plane of 181 x 181); where that is not
// enough, the detail's own grid, which shows the amplitude only.
TEST(GuidedFieldSampling, SamplesCloseEnoughToShowTheWavesWithinTheBudget) {
  struct Case {
    const char* name;
    float width;
    int32_t quality;
    int32_t side, layers;
    bool waves;
  };
  const Case cases[] = {
      {"a quick preview of 0.4 m, its own 32 per side", 0.4f, 0, 32, 1, true},
      {"two boxes a metre apart in 2.53 m", 2.53f, 0, 163, 1, true},
      {"a plane of 2.8 m", 2.8f, 0, 180, 1, true},
      {"a plane of 2.9 m, beyond the budget", 2.9f, 0, 32, 1, false},
      {"a balanced volume over 0.5 m", 0.5f, 1, 33, 13, true},
      {"a balanced volume over 2.53 m", 2.53f, 1, 32, 8, false},
      {"fine detail over 0.6 m", 0.6f, 2, 48, 13, true},
  };
  const double wavelength = freeSpaceWavelengthM(2.4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuidedFieldState g;
    g.hasArea = true;
    g.low = {0.0f, 0.0f};
    g.high = {c.width, c.width};
    g.quality = GuideDetail(c.quality);
    g.depth = 0.2f;
    const GuidedSampling s = guidedSampling(g, wavelength);
    EXPECT_EQ(s.side, c.side);
    EXPECT_EQ(s.layers, c.layers);
    EXPECT_EQ(s.waves, c.waves);
    EXPECT_LE(std::size_t(s.side) * std::size_t(s.side) * std::size_t(s.layers), 32768u);
    if (!c.waves) continue;
    EXPECT_LE(double(c.width) / s.side, wavelength / 8.0);
    if (s.layers > 1) {
      EXPECT_LE(0.2 / s.layers, wavelength / 8.0);
    }
  }
}

// A user's placement: a router put down at its default height at `router`, two
// fifth-of-a-metre wooden boxes raised onto shelves at that height, a metre apart and nearly in
// line with the router, and the study area drawn around them.
void loadRaisedBoxesPlan(App& app, PlanPoint router = {0.6f, 2.0f}) {
  Project p = emitterPlan(router);
  for (const auto& [id, x] : {std::pair{"near", 1.7f}, std::pair{"far", 2.7f}}) {
    FurnitureObject o = block(id, {x, 1.7f}, 0.2f, 2.0f);
    o.sigma = 0.008f;
    o.elevation = 1.1f;
    p.furniture.push_back(o);
  }
  app.document.project = p;
  openGuide(app);
  GuidedFieldState& g = app.guidedField;
  g.hasArea = true;
  g.low = {1.5f, 1.5f};
  g.high = {3.2f, 2.2f};
}

// What a region of a box returns: a point scatterer at the box's centre, driven by the router's
// field there, whose field a metre away is 5 % of what it receives, about the echo of a
// fifth-of-a-metre wooden box. Sampled on a region's exterior surfaces as its solve captures them.
struct BoxEcho {
  test::Dipole scatterer;
  VolumeExchangeCapture capture;
};

BoxEcho boxEcho(const Source& tx, const VolumeExchangeDomain& region, const glm::dvec3& centre) {
  const double k = 2.0 * std::numbers::pi / freeSpaceWavelengthM(double(tx.frequency));
  const ComplexVector e = idealDipolePhasor(tx, centre).electric;
  // E = k^2 p / (4 pi eps0 r) broadside: 5 % at 1 m in the fields' units, where eps0 is folded in.
  const double strength = 0.05 * 4.0 * std::numbers::pi / (k * k);
  BoxEcho echo;
  echo.scatterer = {{strength * e[0], strength * e[1], strength * e[2]}, centre, k};
  const glm::dvec3 low = centre - region.origin - 0.15, high = centre - region.origin + 0.15;
  VolumeExchangeCapture& c = echo.capture;
  c.fields.surfaces = {VolumeSurface{low, high, 30}, VolumeSurface{low, high, 60},
                       VolumeSurface{low + 0.005, high - 0.005, 60}};
  const test::Dipole local{echo.scatterer.moment, centre - region.origin, k};
  for (int s = 0; s < 3; ++s) {
    c.fields.channel0[s] = test::sampleOn(c.fields.surfaces[s], local);
    c.fields.channel1[s].assign(c.fields.channel0[s].size(), VolumePhasor{});
  }
  c.origin = region.origin;
  c.frequency = double(tx.frequency);
  return echo;
}

// A box's region as the guide builds it: the preflight's cube, its grid without sources.
struct BoxRegion {
  std::string box;
  VolumeExchangeDomain domain;
  glm::dvec3 centre;
};

// The regions do not depend on the router: they are taken with it 2 m across the boxes' line,
// where the guide accepts the placement.
std::vector<BoxRegion> boxRegions(App& app) {
  std::vector<VolumeStudySettings> settings;
  PlanPoint& router = app.document.project.primarySource.pos;
  const PlanPoint placed = router;
  router = {2.3f, -0.2f};
  const std::vector<HybridRegion> keys = guidedFieldPreflight(app, settings);
  router = placed;
  EXPECT_EQ(keys.size(), 2u);
  std::vector<BoxRegion> regions;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Project built = app.document.project;
    const glm::dvec3 centre = (keys[i].low + keys[i].high) / 2.0;
    built.primarySource.pos = {float(centre.x), float(centre.y)};
    built.primarySource.height = float(centre.z);
    VolumeScene scene = buildVolumeScene(built, settings[i]);
    EXPECT_TRUE(scene.wavelengthResolved);
    scene.grid.sources.clear();
    regions.push_back({keys[i].furniture[0],
                       {std::move(scene.grid), {scene.origin[0], scene.origin[1], scene.origin[2]}},
                       centre});
  }
  return regions;
}

// The fit of a box's incoming field, the router's plus the other box's echo, and how it compares
// with the router's field as the grid carries it and the echo's exact field at points
// independent of the fit's own: the worst relative error and the echo's largest share.
struct BoxFit {
  VolumeWavefrontFit fit;
  double worst = 0.0, echoShare = 0.0;
};

BoxFit fitBoxField(const Source& tx, const BoxRegion& box, const BoxRegion& other) {
  const VolumeExchangeDomain& region = box.domain;
  const BoxEcho echo = boxEcho(tx, other.domain, other.centre);
  const VolumeWavefrontFit first = fitSourceVolumeWavefront(region.grid, region.origin, tx, {});
  BoxFit out;
  if (!first.resolved) {
    ADD_FAILURE() << "the router's own field is not fitted";
    return out;
  }
  const VolumeFieldExchange exchange = makeExchangeCaptureSet(tx, {echo.capture});
  out.fit = exchange.fit(region.grid, region.origin, first.supportMin, first.supportMax, {});
  const GridCarriedDipole carried = gridCarriedDipole(
      region.grid, tx, region.origin + 0.5 * (first.supportMin + first.supportMax));
  for (const glm::dvec3& p : wavefrontSamplePoints(first.supportMin, first.supportMax, 5, true)) {
    const glm::dvec3 w = p + region.origin;
    const VolumePhasor scattered = echo.scatterer.at(w);
    const VolumePhasor incoming = addPhasors(gridCarriedPhasor(carried, w), scattered);
    const double size = test::vectorNorm(incoming.electric);
    out.worst = std::max(out.worst, test::vectorDistance(wavefrontField(region.grid, out.fit, p).electric,
                                                         incoming.electric) / size);
    out.echoShare = std::max(out.echoShare, test::vectorNorm(scattered.electric) / size);
  }
  return out;
}

// The incoming field of each box's region is the router's plus the other box's echo: the
// nearer box, 1.2 m from the router, hears the farther one from behind, the farther one hears
// the nearer one from the router's side. Each fit must match that field inside its box at every
// resolution. (The guide refuses this placement for the nearer box's shadow, which the point
// scatterer leaves out; the fit must still follow the echo.)
TEST(GuidedFieldExchange, FitsEachBoxsIncomingFieldOnAUsersPlacement) {
  App app;
  loadRaisedBoxesPlan(app);
  const Source tx = app.document.project.primarySource;
  for (const int32_t intervals : {80, 96}) {
    SCOPED_TRACE(intervals);
    app.guidedField.cubeIntervals = intervals;
    const std::vector<BoxRegion> regions = boxRegions(app);
    ASSERT_EQ(regions.size(), 2u);
    for (std::size_t i = 0; i < regions.size(); ++i) {
      SCOPED_TRACE(regions[i].box);
      const BoxFit f = fitBoxField(tx, regions[i], regions[1 - i]);
      EXPECT_TRUE(f.fit.resolved) << "E " << f.fit.electricError << ", H " << f.fit.magneticError;
      EXPECT_LT(f.worst, 0.006);
      // The echo is well above the tolerance: a fit that left it out would fail.
      EXPECT_GT(f.echoShare, 0.01);
    }
  }
}

// The user's raised boxes under routers in line with them, off it and across it, at the guide's
// own detail, with the verdicts of their solved regions. In line and 20 degrees off it, the
// farther box stands in the nearer one's shadow wave, which the fit cannot follow wherever the
// router stands, nor with the boxes 1.75 m apart: refused with how far off their line the router
// must go. 45 degrees off the line at 2 m the regions converge. With the nearer box hearing the
// farther one's echo from behind, a router nearer than the distance given is refused; across the
// line both boxes are accepted. The point-scatterer fixture has no shadow and is kinder than a
// solved region's field, so it is only required to fit where the placement is accepted; at
// 0.82 m even it fails.
TEST(GuidedFieldExchange, RefusesBeforeTheRunWhereTheBoxesFieldsCannotBeFitted) {
  // For these boxes the shadow ends 39 degrees off their line.
  const std::string shadow =
      "runtime: An object stands in the shadow of another, where the waves between them cannot "
      "be fitted. Move the transmitter at least 39 degrees off the objects' line as seen from the "
      "nearer object, or use smaller objects.";
  const std::string tooClose =
      "runtime: The transmitter is too close to an object that another object's echo reaches "
      "from behind. Move it at least 1.40 m from that object's centre, or use smaller objects.";
  struct Case {
    const char* name;
    PlanPoint router;
    std::string refusal;
  };
  const Case cases[] = {
      {"in line, 0.82 m from the nearer box", {0.99f, 1.95f}, shadow},
      {"in line, 1.3 m", {0.5f, 2.0f}, shadow},
      {"in line, 2.0 m", {-0.2f, 2.0f}, shadow},
      {"in line, 3.0 m", {-1.2f, 2.0f}, shadow},
      {"2.0 m, 20 degrees off the line", {-0.0794f, 2.484f}, shadow},
      {"2.0 m, 45 degrees off the line", {0.3858f, 3.2142f}, ""},
      {"1.3 m from the nearer box, 70 degrees off the line", {1.355f, 3.02f}, tooClose},
      {"2.0 m across the line", {2.3f, -0.2f}, ""},
  };
  App app;
  loadRaisedBoxesPlan(app);
  const std::vector<BoxRegion> regions = boxRegions(app);
  ASSERT_EQ(regions.size(), 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.document.project.primarySource.pos = c.router;
    EXPECT_EQ(preflightRefusal(app), c.refusal);
    if (!c.refusal.empty()) continue;
    for (std::size_t i = 0; i < regions.size(); ++i) {
      const BoxFit f =
          fitBoxField(app.document.project.primarySource, regions[i], regions[1 - i]);
      EXPECT_TRUE(f.fit.resolved) << "E " << f.fit.electricError << ", H " << f.fit.magneticError;
    }
  }
  app.document.project.primarySource.pos = cases[0].router;
  EXPECT_FALSE(fitBoxField(app.document.project.primarySource, regions[0], regions[1]).fit.resolved);

  app.document.project.primarySource.pos = {-0.2f, 2.0f};
  app.document.project.furniture[1].pos.x += 0.75f;
  app.guidedField.high.x += 0.75f;
  EXPECT_EQ(preflightRefusal(app), shadow) << "the boxes 1.75 m apart";
}

}  // namespace
}  // namespace pelk::testing
