/*
 * Checks the plan's radio overlay through the vertices ImGui emits. A test sets a project, the
 * view settings and a pulse time, draws a frame, then looks up vertices by colour and compares
 * their places with geometry computed in the test. Colour tells the kinds of mark apart, and alpha
 * separates marks that share a colour, such as an emitter's marker and its paths. The project has
 * to be in place before its paths are traced, and the paths before the draw, because the overlay
 * reads them from the coverage state. Plan metres become px through one origin, pan and zoom
 * shared by the drawing and the expectations.
 */
#include "model/physical_constants.hpp"
#include "ui/plan_radio_overlay.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/app_fixtures.hpp"
#include "interface/skin.hpp"
#include "files/builtin_projects.hpp"
#include "radio/path_delay.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/label_layer.hpp"

namespace pelk::testing {
namespace {

// Px offset of the plan inside the window. It is not zero, so a drawing that ignored the origin
// would miss the expected places.
constexpr glm::vec2 kOrigin{20.0f, 30.0f};
constexpr float kScale = 40.0f;  // px per m

struct Rgb8 {
  int r, g, b;
};
// These colours are search keys for verticesOf(), compared bit for bit. A changed shade in the
// overlay has to be changed here too, or the tests that expect an empty result would pass without
// checking anything.
constexpr Rgb8 kGoldFront{255, 205, 111};
constexpr Rgb8 kOrangeFront{255, 135, 75};
constexpr Rgb8 kMirrorFront{100, 220, 255};
constexpr Rgb8 kScreenEdgeFront{184, 107, 255};
constexpr Rgb8 kContactGlow{230, 240, 255};
constexpr Rgb8 kDirectDot{255, 204, 109};
constexpr Rgb8 kGrey{114, 114, 114};
constexpr Rgb8 kReceiver{255, 198, 87};
constexpr Rgb8 kReceiverSelection{255, 222, 155};
// Unlike the colours above, this one carries its alpha, because it is looked up with
// ui.verticesOfColour(), which takes a packed colour.
constexpr ImU32 kNumberDisc = IM_COL32(12, 20, 28, 235);

// Truncates each channel as a plain int cast does, so 0.999 gives 254 and not 255. The overlay's
// packed colour has to come out the same for the exact match in verticesOf().
Rgb8 palette(int i) {
  const Rgb c = emitterPalette(i);
  return {int(c.r * 255.0f), int(c.g * 255.0f), int(c.b * 255.0f)};
}

struct Vertex {
  glm::vec2 screen;
  int alpha;
};

// The last frame's vertices in one colour, any alpha but the transparent fringes.
std::vector<Vertex> verticesOf(Rgb8 c) {
  std::vector<Vertex> found;
  // Null until a first frame has been rendered; the loop condition then ends at once and the
  // result is empty.
  const ImDrawData* data = ImGui::GetDrawData();
  for (int n = 0; data && n < data->CmdListsCount; ++n) {
    for (const ImDrawVert& v : data->CmdLists[n]->VtxBuffer) {
      const int alpha = int(v.col >> IM_COL32_A_SHIFT & 0xFF);
      // Compares the three colour bytes with the alpha byte masked off, so one call finds a colour
      // at each strength it was drawn with. Vertices at alpha 0 are the outer rim of ImGui's
      // anti-aliasing and would widen the measured shapes.
      if ((v.col & 0x00FFFFFF) == (IM_COL32(c.r, c.g, c.b, 0) & 0x00FFFFFF) && alpha > 0)
        found.push_back({{v.pos.x, v.pos.y}, alpha});
    }
  }
  return found;
}

// Exact match, with no tolerance: the alpha identifies the kind of mark, for instance 245 for the
// selected path, 70 for the other paths and 255 for a marker.
std::vector<Vertex> withAlpha(const std::vector<Vertex>& all, int alpha) {
  std::vector<Vertex> kept;
  for (const Vertex& v : all)
    if (v.alpha == alpha) kept.push_back(v);
  return kept;
}

// The limit is exclusive: the default 256 admits all alphas, while 255 leaves out opaque marks.
// The result is 0 when nothing qualifies.
int maxAlpha(const std::vector<Vertex>& all, int below = 256) {
  int best = 0;
  for (const Vertex& v : all)
    if (v.alpha < below) best = std::max(best, v.alpha);
  return best;
}

float distanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  // The clamp keeps the nearest point between the two ends. The tiny lower bound avoids 0/0 when a
  // equals b, and the result is then the distance to a.
  const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-9f), 0.0f, 1.0f);
  return glm::length(p - (a + t * ab));
}

// Centres of the groups of vertices lying within `radius` px of each other.
std::vector<glm::vec2> clusters(const std::vector<Vertex>& all, float radius) {
  std::vector<glm::vec2> sums;
  std::vector<int> counts;
  std::vector<glm::vec2> firsts;
  for (const Vertex& v : all) {
    size_t k = 0;
    while (k < firsts.size() && glm::length(firsts[k] - v.screen) > radius) ++k;
    if (k == firsts.size()) {
      firsts.push_back(v.screen);
      sums.push_back({0.0f, 0.0f});
      counts.push_back(0);
    }
    // After the search k is either an existing group or the one just appended, so both cases add
    // up here.
    sums[k] += v.screen;
    ++counts[k];
  }
  for (size_t k = 0; k < sums.size(); ++k) sums[k] /= float(counts[k]);
  return sums;
}

// One wall across the bottom of an open plan, the router 3 m away from it, the receiver beside.
Project wallPlan() {
  Project p = blankProject();
  p.walls = {test::wall("w", {0.0f, 0.0f}, {10.0f, 0.0f})};
  p.walls[0].thickness = 0.2f;
  p.walls[0].material = 2;
  p.hasEmitter = true;
  p.primarySource = Source{};
  p.primarySource.pos = {5.0f, 3.0f};
  p.hasReceiver = true;
  p.currentReceiver.position = {8.0f, 5.0f, 1.2f};
  return p;
}

// The id is fixed, so a test that adds several of these gives the later ones an id of their own.
Source secondEmitter(PlanPoint at, int colour) {
  Source s;
  s.id = "second";
  s.name = "Emitter 2";
  s.pos = at;
  s.color = colour;
  return s;
}

// Draws the radio overlay alone, once, at 40 px per m.
class OverlayFrame : public UiTest {
 protected:
  void SetUp() override {
    app().plan.planZoom = kScale;
    app().plan.planPan = {60.0f, 50.0f};
    // Each test starts with the pulse at time 0 and sets its own time in ns when it wants fronts
    // or rings.
    app().waveField.fieldTime = 0.0f;
  }
  App& app() { return ui.app(); }
  // Px position of a plan point, e.g. (5, 3) gives (20 + 60 + 200, 30 + 50 + 120) = (280, 200). A
  // larger plan y lands at a larger screen y, so "below the wall" in plan terms, y < 0, means a
  // smaller screen y.
  glm::vec2 screen(PlanPoint p) const { return kOrigin + ui.app().plan.planPan + kScale * p; }
  // Stores the paths where draw() hands them to the overlay. They are not refreshed by draw(), so
  // a test that changes the project calls this again.
  void tracePathsOfActiveEmitter() {
    const Project& p = app().document.project;
    // The trace takes the receiver's plan position and its height as separate arguments.
    const glm::vec3 at = p.currentReceiver.position;
    app().coverage.receiverPaths =
        tracePaths(singleEmitterProject(p, p.activeEmitter), {at.x, at.y}, at.z);
  }
  void draw(bool withLabels = true) {
    // The callback stays in ui.draw and runs inside ui.frame(). It takes withLabels by value
    // because the argument is gone once draw() returns, and reaches the label layer through this.
    ui.draw = [this, withLabels](App& a) {
      TestWindow window("Overlay", ImVec2(900, 700));
      // A fresh layer for each run, otherwise the names of an earlier draw would still be in the
      // list that a test compares.
      labels = LabelLayer{};
      labels.viewMin = ImVec2(0, 0);
      labels.viewMax = ImVec2(900, 700);
      drawPlanRadioOverlay(a.document.project, a.viewSettings, a.coverage, a.waveField,
                           a.renderer.coverageBounds, ImGui::GetWindowDrawList(),
                           PlanTransform{kOrigin, a.plan}, withLabels ? &labels : nullptr);
    };
    ui.frame();
  }
  LabelLayer labels;
};

TEST(PlanRadioLevels, BrightnessRisesFromTheFloorAndNoSignalIsDark) {
  struct Case {
    float dbm;
    float brightness;
  };
  // The scale runs from -95 to -30 dBm with an exponent of 1.6. The middle value checks the curve:
  // (-62.5 + 95) / 65 = 0.5, and 0.5 to the power 1.6 is about 0.33. Levels outside the range are
  // clamped, but an infinite level of either sign counts as no signal, so +INFINITY gives 0 where
  // 10 dBm gives 1.
  const Case cases[] = {
      {-120.0f, 0.0f}, {-95.0f, 0.0f}, {-62.5f, std::pow(0.5f, 1.6f)}, {-30.0f, 1.0f},
      {10.0f, 1.0f},   {std::nanf(""), 0.0f}, {INFINITY, 0.0f}, {-INFINITY, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dbm);
    EXPECT_NEAR(levelBrightness(c.dbm), c.brightness, 1e-6f);
  }
}

TEST_F(OverlayFrame, TheDefaultProjectsPathsRunBetweenTheirPoints) {
  app().document.project = apartmentSample();
  tracePathsOfActiveEmitter();
  const std::vector<RadioPath>& paths = app().coverage.receiverPaths;
  ASSERT_GE(paths.size(), 3u);
  // An index of -1 marks the direct path, which has no bend. Paths with an index of 0 or more
  // carry a bend in point.
  ASSERT_EQ(paths[0].index, -1);
  // A position in the list of paths, not a wall index.
  app().coverage.selectedPath = 1;
  draw();
  const Source& router = app().document.project.primarySource;
  const glm::vec3 r = app().document.project.currentReceiver.position;
  const Rgb8 colour = palette(router.color);
  const std::vector<Vertex> all = verticesOf(colour);
  for (size_t k = 0; k < paths.size(); ++k) {
    SCOPED_TRACE(k);
    std::vector<glm::vec2> points = {screen(router.pos)};
    if (paths[k].index >= 0) points.push_back(screen({paths[k].point.x, paths[k].point.y}));
    points.push_back(screen({r.x, r.y}));
    // Opaque vertices of the same colour belong to the router's marker. Filtering by the path's
    // own alpha keeps that marker from standing in for a line end at the router.
    const std::vector<Vertex> own = withAlpha(all, k == 1 ? 245 : 70);
    // Every bend of the path has line ends at it.
    for (glm::vec2 p : points) {
      EXPECT_TRUE(std::any_of(own.begin(), own.end(),
                              [&](const Vertex& v) { return glm::length(v.screen - p) < 3.0f; }));
    }
    if (k == 1) {
      // The selected path alone is drawn strong, along its own two legs.
      for (const Vertex& v : own) {
        // Taking the nearer of the two legs allows a vertex anywhere on the bent line but not on
        // the straight one from router to receiver, unless that runs close by.
        EXPECT_LT(std::min(distanceToSegment(v.screen, points[0], points[1]),
                           distanceToSegment(v.screen, points[1], points[2])),
                  2.5f);
      }
    }
  }
}

TEST_F(OverlayFrame, RingsRunAlongTheAnimatedPathsOnly) {
  app().document.project = apartmentSample();
  tracePathsOfActiveEmitter();
  const std::vector<RadioPath>& paths = app().coverage.receiverPaths;
  ASSERT_GE(paths.size(), 2u);
  ASSERT_GE(paths[1].index, 0);
  app().waveField.fieldTime = 12.0f;
  const Source& router = app().document.project.primarySource;
  const glm::vec3 r = app().document.project.currentReceiver.position;
  // Distance in px to the line of a path: one segment for the direct path, the nearer of two legs
  // for a bent one.
  auto distanceToPath = [&](glm::vec2 p, const RadioPath& path) {
    const glm::vec2 from = screen(router.pos), to = screen({r.x, r.y});
    if (path.index < 0) return distanceToSegment(p, from, to);
    const glm::vec2 via = screen({path.point.x, path.point.y});
    return std::min(distanceToSegment(p, from, via), distanceToSegment(p, via, to));
  };
  struct Case {
    const char* name;
    bool allPaths;
    size_t paths;  // the rings lie on the first paths of the list
  };
  // With one animated path the limit of 0 skips the inner loop, so distances are taken to the
  // selected path alone. With all paths a dot may lie on any of them.
  const Case cases[] = {{"the selected path", false, 0}, {"all paths", true, paths.size()}};
  app().coverage.selectedPath = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app().waveField.allPathTrails = c.allPaths;
    draw();
    const std::vector<Vertex> dots = verticesOf({240, 255, 255});  // the rings' centre dots
    // Without dots the loop below would have nothing to check and would pass.
    ASSERT_FALSE(dots.empty());
    bool offTheSelected = false;
    for (const Vertex& v : dots) {
      float nearest = distanceToPath(v.screen, paths[1]);
      for (size_t k = 0; k < c.paths; ++k)
        nearest = std::min(nearest, distanceToPath(v.screen, paths[k]));
      EXPECT_LT(nearest, 3.0f);
      offTheSelected = offTheSelected || distanceToPath(v.screen, paths[1]) > 3.0f;
    }
    // Closeness to some path is not enough for the second case, since rings on the selected path
    // alone would satisfy it too. At least one dot must lie away from that path when all are
    // animated, and none when they are not.
    EXPECT_EQ(offTheSelected, c.allPaths);
  }
}

TEST_F(OverlayFrame, InspectionNumbersTheStrongestPathsAtHalfTheirTravel) {
  app().document.project = apartmentSample();
  tracePathsOfActiveEmitter();
  std::vector<RadioPath>& paths = app().coverage.receiverPaths;
  ASSERT_GE(paths.size(), 4u);
  // A limit of 0 means no limit on the number, and the indices come strongest first, so entry 2 is
  // the third strongest. The third case puts its floor 0.01 dB above that level, which leaves two
  // paths.
  const float thirdDbm = paths[strongestPathIndices(paths, 0, -300.0f)[2]].power;
  struct Case {
    const char* name;
    int32_t limit;
    float floorDbm;
    size_t shown;
  };
  const Case cases[] = {
      {"three strongest", 3, -300.0f, 3},
      {"one", 1, -300.0f, 1},
      {"all above the third's level", 0, thirdDbm + 0.01f, 2},
  };
  app().viewSettings.inspect = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app().viewSettings.pathLimit = c.limit;
    app().viewSettings.minimumPathDbm = c.floorDbm;
    draw();
    // The overlay is checked against the same selection function, and the fixed count in the case
    // guards against a wrong length of that list.
    const std::vector<int32_t> listed = strongestPathIndices(paths, c.limit, c.floorDbm);
    ASSERT_EQ(listed.size(), c.shown);
    std::vector<Vertex> discs;
    for (ImVec2 v : ui.verticesOfColour(kNumberDisc)) discs.push_back({{v.x, v.y}, 235});
    // The grouping turns the rim vertices of each disc into one centre. Vertices of a round disc
    // are spread evenly, so their mean is its middle.
    const std::vector<glm::vec2> centres = clusters(discs, 20.0f);  // 9 px discs
    ASSERT_EQ(centres.size(), c.shown);
    const Project single = singleEmitterProject(app().document.project, 0);
    const glm::vec3 r = app().document.project.currentReceiver.position;
    for (int32_t k : listed) {
      const RadioPath& path = paths[size_t(k)];
      const glm::vec3 half =
          pathPointAtTime(single, path, {r.x, r.y}, r.z, pathDelayNs(path) * 0.5f);
      const glm::vec2 expected = screen({half.x, half.y});
      EXPECT_TRUE(std::any_of(centres.begin(), centres.end(), [&](glm::vec2 centre) {
        return glm::length(centre - expected) < 1.0f;
      })) << "path " << k;
    }
    // A reflected path left out draws no leg to its wall, unless a listed path passes there.
    const glm::vec2 router = screen(app().document.project.primarySource.pos);
    const glm::vec2 receiver = screen({r.x, r.y});
    // The bend of a left-out path can lie on the line of a listed one. Its surroundings are then
    // rightly drawn over, so such a bend is not tested.
    auto onListedPath = [&](glm::vec2 q) {
      return std::any_of(listed.begin(), listed.end(), [&](int32_t k) {
        const RadioPath& path = paths[size_t(k)];
        if (path.index < 0) return distanceToSegment(q, router, receiver) < 4.0f;
        const glm::vec2 via = screen({path.point.x, path.point.y});
        return std::min(distanceToSegment(q, router, via), distanceToSegment(q, via, receiver)) <
               4.0f;
      });
    };
    // Lines in both strengths are gathered, as the selected path is drawn at 245 and the others at
    // 70. The opaque router marker stays out.
    std::vector<Vertex> lines = withAlpha(verticesOf(palette(0)), 70);
    const std::vector<Vertex> selected = withAlpha(verticesOf(palette(0)), 245);
    lines.insert(lines.end(), selected.begin(), selected.end());
    for (size_t k = 0; k < paths.size(); ++k) {
      if (paths[k].index < 0 || std::find(listed.begin(), listed.end(), int32_t(k)) != listed.end())
        continue;
      const glm::vec2 bend = screen({paths[k].point.x, paths[k].point.y});
      if (onListedPath(bend)) continue;
      for (const Vertex& v : lines) EXPECT_GT(glm::length(v.screen - bend), 2.0f) << "path " << k;
    }
  }
}

TEST_F(OverlayFrame, FrontsLieOnTheirCirclesInsideTheCoverageRectangle) {
  app().document.project = wallPlan();
  app().waveField.fieldTime =
      15.0f;  // 4.497 m from the router: past the wall and the rectangle's edge
  draw();
  // Radius in px: 15 ns times 0.2998 m per ns is 4.497 m, or 179.9 px. The receiver stands at the
  // router's height here, so the front has the full radius in the plan.
  const float e = 15.0f * kSpeedOfLightMPerNsF * kScale;
  const glm::vec2 router = screen({5.0f, 3.0f});
  // The wall's face looks at the router 0.1 m above its centre line: the image is at y = -2.8.
  const glm::vec2 image = screen({5.0f, -2.8f});
  std::vector<Vertex> direct = verticesOf(kGoldFront);
  const std::vector<Vertex> orange = verticesOf(kOrangeFront);
  direct.insert(direct.end(), orange.begin(), orange.end());
  const std::vector<Vertex> mirror = verticesOf(kMirrorFront);
  ASSERT_FALSE(direct.empty());
  ASSERT_FALSE(mirror.empty());
  EXPECT_FALSE(orange.empty());  // behind the concrete wall the front is well below free space
  // The rectangle ends at y = -1, which is 40 px on screen. The uncut circle would reach y = 3 -
  // 4.497 = -1.497, so the check on the lower edge does meet a front that has to be cut.
  const float lowestY = screen({0.0f, -1.0f}).y;
  // The widest stroke is 9 px, drawn 5.5 px to each side of its chord.
  for (const Vertex& v : direct) {
    EXPECT_NEAR(glm::length(v.screen - router), e, 7.0f);
    EXPECT_GE(v.screen.y, lowestY - 7.0f);
  }
  for (const Vertex& v : mirror) {
    EXPECT_NEAR(glm::length(v.screen - image), e, 7.0f);
    EXPECT_GE(v.screen.y, lowestY - 7.0f);
  }
  // Cut at the rectangle's lower edge, the direct front goes on on both sides of the gap.
  auto behindTheWall = [&](float side) {
    return std::any_of(direct.begin(), direct.end(), [&](const Vertex& v) {
      return v.screen.y < screen({0.0f, -0.2f}).y && (v.screen.x - router.x) * side > 0.0f;
    });
  };
  EXPECT_TRUE(behindTheWall(1.0f));
  EXPECT_TRUE(behindTheWall(-1.0f));
  // Where the fronts touch the wall's face they flash along it.
  const std::vector<Vertex> contacts = verticesOf(kContactGlow);
  ASSERT_FALSE(contacts.empty());
  // 12 px wide: 7 px to each side.
  for (const Vertex& v : contacts) EXPECT_NEAR(v.screen.y, screen({0.0f, 0.1f}).y, 8.0f);
}

TEST_F(OverlayFrame, FrontsOfTheFloorAndCeilingCentreOnTheEmitter) {
  Project p = wallPlan();
  // With no wall left, the floor and the ceiling are what can give fronts in the mirror colour.
  p.walls.clear();
  p.horizontalSurfaces = true;
  p.primarySource.pos = {5.0f, 4.0f};
  app().document.project = p;
  app().waveField.fieldTime = 20.0f;
  draw();
  const float r = 20.0f * kSpeedOfLightMPerNsF;
  // Images 1.2 m below the floor and 1.5 m above the 2.7 m ceiling.
  const float floorRadius = std::sqrt(r * r - 2.4f * 2.4f) * kScale;
  const float ceilingRadius = std::sqrt(r * r - 3.0f * 3.0f) * kScale;
  const glm::vec2 router = screen({5.0f, 4.0f});
  bool floor = false, ceiling = false;
  for (const Vertex& v : verticesOf(kMirrorFront)) {
    const float d = glm::length(v.screen - router);
    const bool onFloor = std::fabs(d - floorRadius) < 7.0f;
    const bool onCeiling = std::fabs(d - ceilingRadius) < 7.0f;
    EXPECT_TRUE(onFloor || onCeiling) << d;
    floor = floor || onFloor;
    ceiling = ceiling || onCeiling;
  }
  EXPECT_TRUE(floor);
  EXPECT_TRUE(ceiling);
}

TEST_F(OverlayFrame, AnOpaqueScreenHasAnEdgeFront) {
  Project p = wallPlan();
  p.walls[0].rfOpaqueScreen = true;
  // Low enough for the pulse to pass over: the top edge is 0.3 m above the router and the
  // receiver.
  p.walls[0].height = 1.5f;
  app().document.project = p;
  app().waveField.fieldTime = 15.0f;
  draw();
  const std::vector<Vertex> edge = verticesOf(kScreenEdgeFront);
  EXPECT_FALSE(edge.empty());
  // Each point of the front lies one travel c t from the router along the shortest path over the
  // screen's top edge (y = 0, 1.5 m high), unfolded about the edge: the router sits 3 m off the
  // screen and 0.3 m below its top, the front at the receiver's height, also 0.3 m below it.
  const float travel = 15.0f * kSpeedOfLightMPerNsF;
  const float routerToEdge = std::hypot(3.0f, 0.3f);
  for (const Vertex& v : edge) {
    // Inverse of screen(): back from px to plan metres.
    const glm::vec2 at = (v.screen - kOrigin - app().plan.planPan) / kScale;
    // Unfolding lays both sides of the edge in one plane: the distances across the edge add up,
    // and the shift along it is the other leg. At y = -0.5 they are 3.015 + 0.583 = 3.598 m, so
    // after 4.497 m of travel the front stands 2.70 m to the side of the router.
    const float unfolded = std::hypot(at.x - 5.0f, routerToEdge + std::hypot(at.y, 0.3f));
    // 9 px strokes: 5.5 px to each side of the front, at 40 px per m.
    EXPECT_NEAR(unfolded, travel, 0.15f) << at.x << ", " << at.y;
  }
  // The setting governs the edge front together with the mirror front, while the direct one stays.
  app().viewSettings.reflected = false;
  draw();
  EXPECT_TRUE(verticesOf(kScreenEdgeFront).empty());
  EXPECT_TRUE(verticesOf(kMirrorFront).empty());
  EXPECT_FALSE(verticesOf(kGoldFront).empty());
}

TEST_F(OverlayFrame, TwoEmittersDrawInTheirOwnColoursAndIsolationDimsTheOther) {
  Project p = wallPlan();
  p.extraSources = {secondEmitter({2.0f, 6.0f}, 1)};
  p.emitterView = EmitterView::allWaves;
  p.hasReceiver = false;  // no paths: the emitters' colours are their fronts and markers
  app().document.project = p;
  // 1.80 m of travel, short of the wall's face 2.9 m from the nearer emitter, so no wall lies
  // between an emitter and its direct front.
  app().waveField.fieldTime = 6.0f;
  draw();
  EXPECT_TRUE(verticesOf(kGoldFront).empty());
  EXPECT_TRUE(verticesOf(kMirrorFront).empty());
  // Below the opaque markers, the fronts: 225 at full brightness near each emitter.
  EXPECT_EQ(maxAlpha(verticesOf(palette(0)), 255), 225);
  EXPECT_EQ(maxAlpha(verticesOf(palette(1)), 255), 225);

  app().viewSettings.isolate = true;
  draw();
  EXPECT_EQ(maxAlpha(verticesOf(palette(0)), 255), 225);
  // The other emitter is dimmed to 0.45 and truncated: 101.25 becomes 101. The first emitter keeps
  // its full 225.
  EXPECT_EQ(maxAlpha(verticesOf(palette(1)), 255), int(0.45f * 225.0f));
}

TEST_F(OverlayFrame, NoPulseIsDrawnOverTheFieldViews) {
  struct Case {
    const char* name;
    bool field, architectural;
    bool paths;
  };
  const Case cases[] = {
      {"architectural field", false, true, true},
      {"2D field", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set up again for each case, including bands below, which the end of the loop body leaves
    // switched off.
    app().document.project = wallPlan();
    tracePathsOfActiveEmitter();
    app().waveField.fieldTime = 15.0f;
    app().viewSettings.bands = true;
    app().viewSettings.field = c.field;
    app().viewSettings.architecturalVolume = c.architectural;
    draw();
    for (Rgb8 pulse : {kGoldFront, kOrangeFront, kMirrorFront, kContactGlow})
      EXPECT_TRUE(verticesOf(pulse).empty());
    // Both views hide the pulse but treat the paths differently: they stay over the architectural
    // field and go with the 2D field.
    EXPECT_EQ(withAlpha(verticesOf(palette(0)), 70).empty(), !c.paths);
    EXPECT_FALSE(withAlpha(verticesOf(palette(0)), 255).empty());  // the router's marker
    EXPECT_FALSE(verticesOf(kReceiver).empty());
    // With the bands off the pulse would show as a dotted ring, so that form needs its own check.
    app().viewSettings.bands = false;
    draw();
    EXPECT_TRUE(verticesOf(kDirectDot).empty());
  }
}

TEST_F(OverlayFrame, APulseBelowTheReceiverHeightShowsNoFrontOrRing) {
  Project p = wallPlan();
  p.currentReceiver.position.z = 3.0f;  // 1.8 m above the router
  app().document.project = p;
  struct Case {
    float timeNs;
    bool bands;
    bool drawn;
  };
  // After 5 ns the pulse has gone 1.50 m, less than the 1.8 m up to the receiver's plane, so its
  // sphere does not cut that plane. After 10 ns it has gone 3.00 m and cuts it in a circle of
  // about 2.40 m. Each time is tried with bands and with the dotted ring.
  const Case cases[] = {{5.0f, true, false}, {5.0f, false, false}, {10.0f, true, true},
                        {10.0f, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeNs);
    app().waveField.fieldTime = c.timeNs;
    app().viewSettings.bands = c.bands;
    draw();
    // Which colour proves the direct pulse depends on the bands setting. The orange front counts
    // in either case, as a weakened front takes that colour.
    const bool drawn = !verticesOf(c.bands ? kGoldFront : kDirectDot).empty() ||
                       !verticesOf(kOrangeFront).empty();
    EXPECT_EQ(drawn, c.drawn);
  }
}

TEST_F(OverlayFrame, TheDirectRingIsDottedAtTheReceiverHeight) {
  Project p = wallPlan();
  p.currentReceiver.position.z = 2.5f;
  app().document.project = p;
  app().waveField.fieldTime = 10.0f;
  app().viewSettings.bands = false;
  draw();
  // The sphere of the pulse cut 1.3 m above the router: 2.70 m across the plan, not 3.
  const float r = 10.0f * kSpeedOfLightMPerNsF;
  const float radius = std::sqrt(r * r - 1.3f * 1.3f) * kScale;
  const std::vector<Vertex> dots = verticesOf(kDirectDot);
  ASSERT_FALSE(dots.empty());
  // 3.5 px allows for the size of a dot around the 108 px circle. A ring drawn with the full
  // travel would lie at 120 px and fail.
  for (const Vertex& v : dots)
    EXPECT_NEAR(glm::length(v.screen - screen({5.0f, 3.0f})), radius, 3.5f);
}

TEST_F(OverlayFrame, MarkersShowStateSelectionAndNames) {
  Project p = wallPlan();
  Source off = secondEmitter({2.0f, 6.0f}, 2);
  off.enabled = false;
  Source hidden = secondEmitter({7.0f, 7.0f}, 3);
  hidden.id = "hidden";
  hidden.visible = false;
  // A colour number past the end of the palette; the marker is expected in the last colour, number
  // 7.
  Source beyond = secondEmitter({3.0f, 1.0f}, 9);
  beyond.id = "beyond";
  p.extraSources = {off, hidden, beyond};
  p.emitterView = EmitterView::allWaves;
  Receiver second;
  second.id = "r2";
  second.name = "Kitchen";
  second.position = {1.0f, 7.0f, 1.2f};
  p.extraReceivers = {second};
  app().document.project = p;
  app().viewSettings.selectedId = "r2";
  draw();
  struct Case {
    const char* name;
    Rgb8 colour;
    PlanPoint at;
    bool drawn;
  };
  const Case markers[] = {
      {"active router", palette(0), {5.0f, 3.0f}, true},
      {"disabled emitter", kGrey, {2.0f, 6.0f}, true},
      {"colour number 9 takes the last colour", palette(7), {3.0f, 1.0f}, true},
      {"hidden emitter", palette(3), {7.0f, 7.0f}, false},
      {"receiver", kReceiver, {8.0f, 5.0f}, true},
  };
  for (const Case& c : markers) {
    SCOPED_TRACE(c.name);
    // Alpha 255 picks the solid discs and leaves out fainter marks in the same colour, such as
    // fronts.
    const std::vector<Vertex> discs = withAlpha(verticesOf(c.colour), 255);
    const bool there = std::any_of(discs.begin(), discs.end(), [&](const Vertex& v) {
      return glm::length(v.screen - screen(c.at)) < 10.0f;
    });
    EXPECT_EQ(there, c.drawn);
  }
  // The selected receiver has its ring at 13 px; names go to the label layer by priority.
  const std::vector<Vertex> ring = verticesOf(kReceiverSelection);
  EXPECT_TRUE(std::any_of(ring.begin(), ring.end(), [&](const Vertex& v) {
    return std::fabs(glm::length(v.screen - screen({1.0f, 7.0f})) - 13.0f) < 2.0f;
  }));
  std::vector<std::string> names;
  for (const LabelItem& item : labels.items) {
    // The order of the items matters below: the emitters first, then the active receiver, then the
    // extra one. The hidden emitter adds no name.
    names.push_back(item.text);
    EXPECT_EQ(item.priority, item.text == "Kitchen" ? 100 : 20);
  }
  // PELK's own names in the interface language (French here), the user's as typed.
  EXPECT_EQ(names, (std::vector<std::string>{"Routeur 1", "\xC3\x89metteur 2", "\xC3\x89metteur 2",
                                             "R\xC3\xA9" "cepteur", "Kitchen"}));
  // A reference into the label layer, which the next draw() replaces, so it is used before that
  // call.
  const LabelItem& kitchen = labels.items.back();
  EXPECT_EQ(glm::vec2(kitchen.position.x, kitchen.position.y), screen({1.0f, 7.0f}) +
                                                                 glm::vec2(14.0f, -8.0f));

  // Without a label layer the names are drawn at once, in the marker colours.
  draw(false);
  // The ring is the same in both frames, so the extra vertices in its colour are the glyphs of the
  // selected receiver's name.
  EXPECT_GT(verticesOf(kReceiverSelection).size(), ring.size());
}

TEST_F(OverlayFrame, RingsAndParticlesAreDrawnByTypeAndStrength) {
  // Position, strength, reflected or not, and the index of the wall, with -1 for the direct ring.
  // The strengths and walls differ so that scaling and highlighting can be told apart.
  const std::vector<PulseRingMarker> rings = {
      {{1.0f, 1.0f, 1.2f}, 1.0f, false, -1},
      {{3.0f, 1.0f, 1.2f}, 0.5f, true, 2},
      {{5.0f, 1.0f, 1.2f}, 1.0f, true, 4},
  };
  const std::vector<RayParticle> particles = {
      {{2.0f, 5.0f, 1.2f}, -30.0f, 0, false},
      {{4.0f, 5.0f, 1.2f}, -30.0f, 1, true},
  };
  struct Case {
    const char* name;
    int32_t colour;
    bool direct;
    int32_t highlighted;
    std::vector<std::pair<ImU32, PlanPoint>> discs;  // middle discs: colour and alpha at a ring
    std::vector<ImU32> absent;
  };
  // The middle disc has alpha 220 times the strength, so 0.5 gives 110. With a highlight the other
  // rings drop to 0.3 of that, 66, while the highlighted one keeps 110. No highlight is written as
  // -2 because -1 already stands for the direct ring. The absent list holds the direct ring's full
  // and dimmed colours, so hiding is not confused with dimming.
  const Case cases[] = {
      {"no highlight",
       -1,
       true,
       -2,
       {{IM_COL32(255, 205, 111, 220), {1, 1}},
        {IM_COL32(99, 222, 255, 110), {3, 1}},
        {IM_COL32(99, 222, 255, 220), {5, 1}}},
       {}},
      {"wall 2 highlighted, direct hidden",
       -1,
       false,
       2,
       {{IM_COL32(99, 222, 255, 110), {3, 1}}, {IM_COL32(99, 222, 255, 66), {5, 1}}},
       {IM_COL32(255, 205, 111, 220), IM_COL32(255, 205, 111, 66)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The callback refers to the case and the lists by reference, so the frame is run within the
    // same pass of the loop.
    ui.draw = [&](App& a) {
      TestWindow window("Overlay", ImVec2(900, 700));
      const PlanTransform t{kOrigin, a.plan};
      drawPulseRingMarkers(ImGui::GetWindowDrawList(), t, rings, c.colour, c.direct, true,
                           c.highlighted);
      drawRayParticles(ImGui::GetWindowDrawList(), t, particles, c.colour, 0.5f);
    };
    ui.frame();
    for (const auto& [colour, at] : c.discs) {
      const std::vector<ImVec2> found = ui.verticesOfColour(colour);
      EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](ImVec2 v) {
        return glm::length(glm::vec2(v.x, v.y) - screen(at)) < 8.0f;
      })) << std::hex << colour;
    }
    for (ImU32 colour : c.absent) EXPECT_TRUE(ui.verticesOfColour(colour).empty());
    // Particles at full level and half fade: the core at alpha 127, violet over a screen's edge.
    EXPECT_FALSE(ui.verticesOfColour(IM_COL32(100, 220, 255, 127)).empty());
    // The particle marked as passing an edge has the violet of the edge fronts. -30 dBm is full
    // brightness, so the fade of 0.5 alone sets the alpha: 127.5 truncated to 127.
    EXPECT_FALSE(ui.verticesOfColour(IM_COL32(184, 107, 255, 127)).empty());
  }
}

}  // namespace
}  // namespace pelk::testing
