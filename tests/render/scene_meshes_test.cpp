/*
 * Builds small scenes on the CPU and holds the resulting triangle lists to exact counts, positions
 * and style codes. Boxes are tested first, then the walls, junction patches, markers and slices,
 * and whole static scenes with their view modes. The builders append to the vertex vector that the
 * SceneMeshContext points to, and wall and patch builders also record ranges into it, so the order
 * of pieces is part of what is tested. The alpha of a vertex holds its style code, and a negative
 * code also carries the wall number. Scene coordinates are x, height and plan y.
 */
#include "render/scene_meshes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "builders.hpp"
#include "model/fnv_hash.hpp"
#include "model/plan_analysis.hpp"
#include "render/mesh_checks.hpp"

namespace pelk {
namespace {

// Low x, low y, high x, high y of the plan. The two extents differ so that a mix-up of the axes
// shows in the texture coordinates.
constexpr std::array<float, 4> kBounds{0.0f, 0.0f, 10.0f, 8.0f};

// A default project brings an emitter and a receiver, whose marker boxes would upset the vertex
// counts of the wall and furniture tests.
Project quietProject() {
  Project p;
  p.hasEmitter = false;
  p.hasReceiver = false;
  return p;
}

// The centre is a fraction of the wall's length, not metres: 0.5 on a 4 m wall puts the opening at
// 2 m.
Opening openingIn(const char* wall, float centre, float width, float sill, float height,
                  bool window, bool open) {
  Opening o;
  o.id = std::string(wall) + "-opening";
  o.wall = wall;
  o.center = centre;
  o.width = width;
  o.bottom = sill;
  o.height = height;
  o.window = window;
  o.open = open;
  return o;
}

// Each call points c.vertices at a vector of its own, so one context can serve several boxes and
// the returned list holds just the one box.
std::vector<SceneVertex> box(SceneMeshContext& c, PlanPoint a, PlanPoint b, float thickness,
                             float bottom, float top, SceneColour colour) {
  std::vector<SceneVertex> out;
  c.vertices = &out;
  addSceneBox(c, a, b, thickness, bottom, top, colour);
  return out;
}

TEST(SceneBox, PlainAndBevelledBoxesAreClosedSolidsInsideTheirBox) {
  struct Case {
    const char* name;
    float alpha;
    bool bevels;
    int32_t wallNumber;
    float thickness;
    size_t vertices;
    float storedAlpha;
    float radius;  // of the rounded edges, 0 for a plain box
  };
  // A plain box has 12 triangles, 36 vertices. A bevelled one has 44: two for each of 6 faces and
  // 12 edges and one for each of 8 corners, 132 vertices. A negative code is stored as code - 16 *
  // wall number, so metal on wall 3 becomes -6 - 48 = -54, while 0 and 2 are stored as they are
  // and are not bevelled.
  const Case cases[] = {
      {"marker code", 2.0f, true, 0, 0.2f, 36, 2.0f, 0.0f},
      {"floor code", 0.0f, true, 0, 0.2f, 36, 0.0f, 0.0f},
      {"metal beyond the bevel budget", -6.0f, false, 0, 0.2f, 36, -6.0f, 0.0f},
      {"wall piece of wall 1", -5.0f, true, 1, 0.2f, 132, -21.0f, 0.007f},
      {"metal", -6.0f, true, 0, 0.2f, 132, -6.0f, 0.012f},
      {"metal of wall 3", -6.0f, true, 3, 0.2f, 132, -54.0f, 0.012f},
      {"thin metal sheet", -6.0f, true, 0, 0.03f, 132, -6.0f, 0.003f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneMeshContext context;
    context.bevels = c.bevels;
    context.wallNumber = c.wallNumber;
    context.bounds = kBounds;
    const std::vector<SceneVertex> v = box(context, {1.0f, 2.0f}, {3.0f, 2.0f}, c.thickness, 0.5f,
                                           1.5f, {0.1f, 0.2f, 0.3f, c.alpha});
    ASSERT_EQ(v.size(), c.vertices);
    EXPECT_TRUE(closedSurface(v));
    EXPECT_EQ(normalsAgainstWinding(v), 0);
    // Length 2 times thickness times height 1. Bevels may only take material away, so the volume
    // stays just under this value, and a plain box reaches it within rounding. A flipped winding
    // would make the sum negative.
    const double volume = 2.0 * c.thickness * 1.0;
    EXPECT_GT(signedVolume(v), 0.97 * volume);
    EXPECT_LT(signedVolume(v), volume * (1.0 + 1e-5));
    const MeshBox b = meshBox(v);
    // The outer size is that of the requested box with or without bevels; rounding does not shrink
    // it.
    EXPECT_NEAR(b.low.x, 1.0f, 1e-5f);
    EXPECT_NEAR(b.high.x, 3.0f, 1e-5f);
    EXPECT_NEAR(b.low.y, 0.5f, 1e-5f);
    EXPECT_NEAR(b.high.y, 1.5f, 1e-5f);
    EXPECT_NEAR(b.low.z, 2.0f - c.thickness / 2.0f, 1e-5f);
    EXPECT_NEAR(b.high.z, 2.0f + c.thickness / 2.0f, 1e-5f);
    // The top face is inset by the radius at both ends.
    float topStart = 1e30f;
    for (const SceneVertex& s : v) {
      EXPECT_EQ(s.colour[3], c.storedAlpha);
      EXPECT_FLOAT_EQ(s.uv[0], s.position[0] / 10.0f);
      EXPECT_FLOAT_EQ(s.uv[1], s.position[2] / 8.0f);
      // Only vertices of the flat top reach full height, so their lowest x tells where that face
      // begins: 1.007 for a wall piece, 1.0 for a plain box.
      if (s.position[1] > 1.5f - 1e-5f) topStart = std::min(topStart, s.position[0]);
    }
    EXPECT_NEAR(topStart - 1.0f, c.radius, 1e-5f);
  }
}

TEST(SceneBox, DegenerateBoxesAreDropped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    PlanPoint b;
    float bottom, top;
  };
  // Lengths and heights here are in metres, so 0.0009 falls just short of a millimetre. An
  // upside-down box is dropped and not turned over. The not-a-number cases matter because every
  // ordered comparison with such a value is false, so a test for "too small" alone would let them
  // through.
  const Case cases[] = {
      {"zero length", {0.0f, 0.0f}, 0.0f, 2.0f},
      {"under a millimetre long", {0.0009f, 0.0f}, 0.0f, 2.0f},
      {"under a millimetre high", {1.0f, 0.0f}, 0.0f, 0.0009f},
      {"upside down", {1.0f, 0.0f}, 2.0f, 0.0f},
      {"top not a number", {1.0f, 0.0f}, 0.0f, nan},
      {"end not a number", {nan, 0.0f}, 0.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneMeshContext context;
    // One code that is built as a plain box and one that can be bevelled, so both kinds of box
    // have to reject the same input.
    for (float alpha : {2.0f, -6.0f})
      EXPECT_TRUE(box(context, {0.0f, 0.0f}, c.b, 0.2f, c.bottom, c.top, {1, 1, 1, alpha}).empty());
  }
}

TEST(SceneBox, TopsEndAt065WhenWallsAreLowered) {
  struct Case {
    const char* name;
    bool lowered, lowerFrontWalls, cutawayActive, cutaway, openingPart;
    float bottom;
    float top;  // of the box built, NaN for none
  };
  const float none = std::numeric_limits<float>::quiet_NaN();
  // An ordinary box is lowered when lowered and lowerFrontWalls are both set, or cutawayActive and
  // cutaway are. A box made by addCutawayBox follows view.cutaway alone. Lowering limits the top
  // to 0.65, so a bottom of 0.7 leaves no height and no box.
  const Case cases[] = {
      {"lowered front wall", true, true, false, false, false, 0.0f, 0.65f},
      {"lowered flag alone", true, false, false, false, false, 0.0f, 2.0f},
      {"lowered above its bottom", true, true, false, false, false, 0.7f, none},
      {"all walls lowered", false, false, true, true, false, 0.0f, 0.65f},
      {"furniture under all walls lowered", false, false, false, true, false, 0.0f, 2.0f},
      {"opening part under all walls lowered", false, false, false, true, true, 0.0f, 0.65f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneMeshContext context;
    context.bevels = false;
    context.lowered = c.lowered;
    context.view.lowerFrontWalls = c.lowerFrontWalls;
    context.cutawayActive = c.cutawayActive;
    context.view.cutaway = c.cutaway;
    std::vector<SceneVertex> v;
    context.vertices = &v;
    const SceneColour colour{1.0f, 1.0f, 1.0f, 2.0f};
    if (c.openingPart) {
      addCutawayBox(context.view, context, {0.0f, 0.0f}, {1.0f, 0.0f}, 0.2f, c.bottom, 2.0f,
                    colour);
    } else {
      addSceneBox(context, {0.0f, 0.0f}, {1.0f, 0.0f}, 0.2f, c.bottom, 2.0f, colour);
    }
    // NaN marks the case without a box. It is unequal to everything, itself included, so it has to
    // be asked for with isnan.
    if (std::isnan(c.top)) {
      EXPECT_TRUE(v.empty());
    } else {
      ASSERT_EQ(v.size(), 36u);
      EXPECT_FLOAT_EQ(meshBox(v).high.y, c.top);
    }
  }
}

TEST(SceneBox, BevelBudgetCountsWallsOpeningsAndObjects) {
  struct Case {
    size_t walls, openings, furniture;
    bool bevels;
  };
  // An object counts 4224 vertices and an opening 1584: 71 * 4224 = 299904 still fits, and 189 *
  // 1584 = 299376 does too. The single wall of the third case adds 132 and goes over, so the limit
  // lies between 299904 and 300036.
  const Case cases[] = {
      {0, 0, 71, true},                       // estimate 299904
      {0, 0, 72, false},                      // 304128
      {1, 0, 71, false},                      // 300036
      {128, 0, 0, true},  {0, 189, 0, true},  // 299376
      {0, 190, 0, false},                     // 300960
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.walls) + " walls, " + std::to_string(c.openings) + " openings, " +
                 std::to_string(c.furniture) + " objects");
    Project p = quietProject();
    p.walls.resize(c.walls);
    p.openings.resize(c.openings);
    p.furniture.resize(c.furniture);
    EXPECT_EQ(bevelBudgetHolds(p), c.bevels);
    std::vector<SceneVertex> v;
    // The context has to take its bevel flag from the same estimate, or meshes could grow past the
    // budget that was checked.
    EXPECT_EQ(sceneMeshContext(p, {}, kBounds, v).bevels, c.bevels);
  }
}

TEST(SceneWalls, PiecesAndStyleCodesOfWallsWithOpenings) {
  struct Case {
    const char* name;
    std::vector<Opening> openings;
    bool bevels;
    std::map<float, int> counts;  // vertices by stored alpha
  };
  const Opening door = openingIn("w", 0.5f, 0.9f, 0.0f, 2.1f, false, true);
  // On wall 1 the codes are 16 lower than the plain ones: -21 is -5 and -22 is -6. A door leaves
  // three pieces of wall, a window four because there is also wall below the sill. The closed
  // window has one more box, coded -19, than the open one. Going beyond the bevel budget changes
  // the vertices per piece from 132 to 36, not the number of pieces.
  const Case cases[] = {
      {"bare wall", {}, true, {{-21.0f, 132}}},
      {"door", {door}, true, {{-21.0f, 3 * 132}, {-22.0f, 4 * 132}, {-17.0f, 132}}},
      {"door beyond the bevel budget",
       {door},
       false,
       {{-21.0f, 3 * 36}, {-22.0f, 4 * 36}, {-17.0f, 36}}},
      {"closed window",
       {openingIn("w", 0.5f, 1.2f, 0.9f, 1.2f, true, false)},
       true,
       {{-21.0f, 4 * 132}, {-22.0f, 5 * 132}, {-19.0f, 132}}},
      {"open window",
       {openingIn("w", 0.5f, 1.2f, 0.9f, 1.2f, true, true)},
       true,
       {{-21.0f, 4 * 132}, {-22.0f, 5 * 132}}},
      {"opening on another wall",
       {openingIn("other", 0.5f, 0.9f, 0.0f, 2.1f, false, true)},
       true,
       {{-21.0f, 132}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = quietProject();
    p.walls = {test::wall("w", {0.0f, 0.0f}, {4.0f, 0.0f}, {.thickness = 0.2f, .height = 2.5f})};
    p.openings = c.openings;
    std::vector<SceneVertex> v;
    SceneMeshContext context = sceneMeshContext(p, {}, kBounds, v);
    // Set after the context is made, so a project of one wall can stand in for one that is over
    // the budget.
    context.bevels = c.bevels;
    std::vector<WallPieceRange> ranges;
    addWallMeshes(context, p, {false}, ranges);
    EXPECT_EQ(countByAlpha(v), c.counts);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].firstVertex, 0);
    EXPECT_EQ(ranges[0].vertexCount, static_cast<int32_t>(v.size()));
    // Numbers start at 1 because 0 means that a vertex belongs to no wall.
    EXPECT_EQ(ranges[0].wallNumber, 1);
    EXPECT_EQ(ranges[0].centre, PlanPoint(2.0f, 0.0f));
    EXPECT_TRUE(ranges[0].walls.empty());
    // The number must be back at 0 afterwards; otherwise boxes added later through this context
    // would be coded as parts of the last wall.
    EXPECT_EQ(context.wallNumber, 0);
  }
}

TEST(SceneWalls, DoorCutsTheWallAroundItsFrameLeafAndHandle) {
  Project p = quietProject();
  p.walls = {test::wall("w", {0.0f, 0.0f}, {4.0f, 0.0f}, {.thickness = 0.2f, .height = 2.5f})};
  p.openings = {openingIn("w", 0.5f, 0.9f, 0.0f, 2.1f, false, true)};
  std::vector<SceneVertex> v;
  SceneMeshContext context = sceneMeshContext(p, {}, kBounds, v);
  std::vector<WallPieceRange> ranges;
  addWallMeshes(context, p, {false}, ranges);
  ASSERT_EQ(v.size(), 8u * 132u);
  // x from, x to, height from, height to, plan y from, plan y to.
  struct Piece {
    const char* name;
    float box[6];
  };
  // The door is centred at 2 m, so its 0.9 m run from 1.55 to 2.45. The jambs take 0.045 on each
  // side and leave 0.81, which is the length of the open leaf along plan y. The leaf is 0.035
  // thick around the hinge line x = 1.595 and stops under the head at 2.055. The handle lies
  // between 0.85 and 0.915 of the leaf's length: 0.85 * 0.81 = 0.6885.
  const Piece pieces[] = {
      {"wall before the door", {0.0f, 1.55f, 0.0f, 2.5f, -0.1f, 0.1f}},
      {"wall above the door", {1.55f, 2.45f, 2.1f, 2.5f, -0.1f, 0.1f}},
      {"left jamb", {1.55f, 1.595f, 0.0f, 2.1f, -0.109f, 0.109f}},
      {"right jamb", {2.405f, 2.45f, 0.0f, 2.1f, -0.109f, 0.109f}},
      {"head", {1.595f, 2.405f, 2.055f, 2.1f, -0.109f, 0.109f}},
      {"leaf swung open at the hinge", {1.5775f, 1.6125f, 0.012f, 2.055f, 0.0f, 0.81f}},
      {"handle", {1.56f, 1.63f, 0.966f, 0.991f, 0.6885f, 0.74115f}},
      {"wall after the door", {2.45f, 4.0f, 0.0f, 2.5f, -0.1f, 0.1f}},
  };
  for (size_t i = 0; i < std::size(pieces); ++i) {
    SCOPED_TRACE(pieces[i].name);
    // Pieces are found by their position in the list, so a change in the order in which wall,
    // frame and leaf are added breaks the match with the table.
    const std::span<const SceneVertex> piece(v.data() + 132 * i, 132);
    EXPECT_TRUE(closedSurface(piece));
    const MeshBox b = meshBox(piece);
    const float* e = pieces[i].box;
    EXPECT_NEAR(b.low.x, e[0], 1e-4f);
    EXPECT_NEAR(b.high.x, e[1], 1e-4f);
    EXPECT_NEAR(b.low.y, e[2], 1e-4f);
    EXPECT_NEAR(b.high.y, e[3], 1e-4f);
    EXPECT_NEAR(b.low.z, e[4], 1e-4f);
    EXPECT_NEAR(b.high.z, e[5], 1e-4f);
  }
}

TEST(SceneWalls, FloorSlabCoversTheSceneBounds) {
  std::vector<SceneVertex> v;
  SceneMeshContext context = sceneMeshContext(quietProject(), {}, kBounds, v);
  context.wallNumber = 4;  // the slab belongs to no wall whatever the context says
  addFloorSlab(context);
  ASSERT_EQ(v.size(), 36u);
  const MeshBox b = meshBox(v);
  // The upper side is at height 0, where the walls stand, and the slab reaches 0.12 below it.
  EXPECT_EQ(b.low, glm::vec3(0.0f, -0.12f, 0.0f));
  EXPECT_EQ(b.high, glm::vec3(10.0f, 0.0f, 8.0f));
  for (const SceneVertex& s : v) {
    EXPECT_EQ(s.colour[3], 0.0f);
    if (s.position[0] == 10.0f && s.position[2] == 8.0f) {
      EXPECT_FLOAT_EQ(s.uv[0], 1.0f);
      EXPECT_FLOAT_EQ(s.uv[1], 1.0f);
    }
  }
  // The number is only set aside for the slab; the caller's value has to survive the call.
  EXPECT_EQ(context.wallNumber, 4);
}

PlanJunction square(PlanPoint centre, float half, float height) {
  PlanJunction j;
  // The corners follow one another around the square. Sides are built between neighbours, and
  // their normals are expected to point outward, so the order matters.
  j.polygon = {centre + PlanPoint{-half, -half}, centre + PlanPoint{half, -half},
               centre + PlanPoint{half, half}, centre + PlanPoint{-half, half}};
  j.minHeight = height;
  return j;
}

TEST(SceneJunctions, PatchesAreNumberedAfterTheWallsAndListTheirWalls) {
  Project p = quietProject();
  p.walls = {test::wall("south", {0.0f, 0.0f}, {4.0f, 0.0f}, {.thickness = 0.2f, .height = 2.5f}),
             test::wall("west", {0.0f, 0.0f}, {0.0f, 3.0f}, {.thickness = 0.2f, .height = 2.5f}),
             test::wall("far", {6.0f, 6.0f}, {8.0f, 6.0f}, {.thickness = 0.2f, .height = 2.5f})};
  PlanGeometry plan;
  plan.junctions = {square({0.0f, 0.0f}, 0.1f, 2.4f)};
  PlanJunction repeated = square({4.0f, 0.0f}, 0.1f, 2.5f);
  // Puts a second copy of corner 1 next to the first, which makes a side of zero length.
  repeated.polygon.insert(repeated.polygon.begin() + 1, repeated.polygon[1]);
  plan.junctions.push_back(repeated);

  std::vector<SceneVertex> v;
  SceneMeshContext context = sceneMeshContext(p, {}, kBounds, v);
  std::vector<WallPieceRange> ranges;
  addJunctionPatches(context, p, plan, ranges);
  // Three walls take the numbers 1 to 3, so the patches get 4 and 5. South and west meet at the
  // origin and both are listed there; only south reaches (4, 0), and the wall called far touches
  // neither patch.
  ASSERT_EQ(ranges.size(), 2u);
  // Two top triangles and two per side; the repeated corner adds a top triangle, no side.
  EXPECT_EQ(ranges[0].vertexCount, 6 + 4 * 6);
  EXPECT_EQ(ranges[1].firstVertex, 30);
  // Five corners make three top triangles, 9 vertices, and four sides of real length make 4 * 6.
  EXPECT_EQ(ranges[1].vertexCount, 9 + 4 * 6);
  EXPECT_EQ(ranges[0].wallNumber, 4);
  EXPECT_EQ(ranges[1].wallNumber, 5);
  EXPECT_EQ(ranges[0].walls, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(ranges[1].walls, (std::vector<int32_t>{1}));
  EXPECT_EQ(ranges[0].centre, PlanPoint(0.0f, 0.0f));
  const std::span<const SceneVertex> first(v.data(), 30);
  EXPECT_EQ(meshBox(first).high.y, 2.4f);
  // Patches use the same coding as wall pieces: -5 - 16 * 4 = -69.
  EXPECT_EQ(countByAlpha(first), (std::map<float, int>{{-5.0f - 16.0f * 4.0f, 30}}));
  for (const SceneVertex& s : first) {
    EXPECT_EQ(s.uv, (std::array<float, 2>{0.0f, 0.0f}));
    // Side normals point away from the patch centre.
    if (s.normal[1] == 0.0f) {
      // The first patch is centred on the origin, so a vertex position is itself the direction
      // outward, and a positive product means that the normal points the same way.
      EXPECT_GT(s.normal[0] * s.position[0] + s.normal[2] * s.position[2], 0.0f);
    }
  }
}

TEST(SceneJunctions, PatchNumbersEndAt511) {
  Project p = quietProject();
  p.walls = {test::wall("w", {0.0f, 0.0f}, {4.0f, 0.0f}, {.thickness = 0.2f, .height = 2.5f})};
  PlanGeometry plan;
  // One wall and 510 patches use up the numbers 1 to 511.
  plan.junctions.assign(510, square({0.0f, 0.0f}, 0.1f, 2.5f));
  std::vector<SceneVertex> v;
  SceneMeshContext context = sceneMeshContext(p, {}, kBounds, v);
  std::vector<WallPieceRange> ranges;
  addJunctionPatches(context, p, plan, ranges);
  EXPECT_EQ(ranges.back().wallNumber, 511);

  // This patch would need number 512. The builder has to throw instead of storing a number beyond
  // the range.
  plan.junctions.push_back(plan.junctions.back());
  ranges.clear();
  try {
    addJunctionPatches(context, p, plan, ranges);
    FAIL() << "a 512th wall number was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Scene geometry budget exceeded.");
  }
}

// A room seen from the south: the camera yaw points from the room centre toward the camera.
struct RoomScene {
  Project project = quietProject();
  PlanGeometry plan;
  SceneMeshView view;
  SceneFrame frame;
  RoomScene() {
    project.walls = {
        test::wall("south", {0.0f, 0.0f}, {10.0f, 0.0f}, {.thickness = 0.2f, .height = 2.7f}),
        test::wall("north", {0.0f, 8.0f}, {10.0f, 8.0f}, {.thickness = 0.2f, .height = 2.7f})};
    // The sill at 0.9 lies above the cut height of 0.65, so a window part left standing after
    // lowering would show up in the highest point of the south range.
    project.openings = {openingIn("south", 0.5f, 1.2f, 0.9f, 1.5f, true, false)};
    FurnitureObject wardrobe;
    wardrobe.id = "wardrobe";
    wardrobe.appearance = 1;
    wardrobe.pos = {4.0f, 3.0f};
    wardrobe.size = {1.0f, 0.6f};
    wardrobe.height = 2.0f;
    project.furniture = {wardrobe};
    plan.junctions = {square({0.0f, 0.0f}, 0.1f, 2.7f), square({0.0f, 8.0f}, 0.1f, 2.7f)};
    frame.bounds = kBounds;
    // An angle of -pi/2 points toward negative plan y. The camera therefore stands beyond the
    // south wall at y = 0, which makes that wall the one in front of the room.
    frame.yaw = -1.5707964f;
    frame.pitch = 0.5f;
  }
};

// The range must not be empty: the box of no vertices has its high corner at -1e30.
float highest(const StaticSceneGeometry& scene, const WallPieceRange& range) {
  return meshBox(std::span<const SceneVertex>(scene.vertices.data() + range.firstVertex,
                                              range.vertexCount))
      .high.y;
}

TEST(SceneRebuild, WallAppearanceModesLowerTheRightPieces) {
  struct Case {
    const char* name;
    bool revealInterior, lowerFrontWalls, cutaway, sliceShown;
    float south, north, southPatch, northPatch;
  };
  // The four heights belong to ranges 0 to 3, walls first and then patches. Fading alone changes
  // no geometry. With a slice shown, the automatic cutaway leaves the south wall at 2.7 but still
  // lowers its patch to 0.65, while lowering all walls cuts both of each.
  const Case cases[] = {
      {"full height", false, false, false, false, 2.7f, 2.7f, 2.7f, 2.7f},
      {"automatic fade keeps the height", true, false, false, false, 2.7f, 2.7f, 2.7f, 2.7f},
      {"automatic cutaway lowers the wall in front", true, true, false, false, 0.65f, 2.7f, 0.65f,
       2.7f},
      {"automatic cutaway with a slice lowers only the patch", true, true, false, true, 2.7f, 2.7f,
       0.65f, 2.7f},
      {"all walls lowered", false, false, true, false, 0.65f, 0.65f, 0.65f, 0.65f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomScene room;
    room.view.revealInterior = c.revealInterior;
    room.view.lowerFrontWalls = c.lowerFrontWalls;
    room.view.cutaway = c.cutaway;
    room.frame.sliceShown = c.sliceShown;
    const StaticSceneGeometry scene =
        buildStaticScene(room.project, room.plan, room.view, room.frame);
    ASSERT_EQ(scene.ranges.size(), 4u);
    EXPECT_FLOAT_EQ(highest(scene, scene.ranges[0]), c.south);
    EXPECT_FLOAT_EQ(highest(scene, scene.ranges[1]), c.north);
    EXPECT_FLOAT_EQ(highest(scene, scene.ranges[2]), c.southPatch);
    EXPECT_FLOAT_EQ(highest(scene, scene.ranges[3]), c.northPatch);
    // Furniture is never cut: its box follows the last range.
    const WallPieceRange& last = scene.ranges.back();
    // The room has neither emitter nor receiver, so the vertices behind the last range are the
    // wardrobe's and its height of 2.0 can be read from their box.
    const std::span<const SceneVertex> rest(
        scene.vertices.data() + last.firstVertex + last.vertexCount,
        scene.vertices.size() - last.firstVertex - last.vertexCount);
    EXPECT_FLOAT_EQ(meshBox(rest).high.y, 2.0f);
  }
}

TEST(SceneRebuild, ShowFlagsAndSlicesChooseWhatIsBuilt) {
  struct Case {
    const char* name;
    bool showWalls, showFurniture, sliceShown, liveVolumeView;
    size_t ranges;
    size_t extra;  // vertices after the floor slab and the ranges
  };
  const size_t wardrobe = 132, marker = 36;
  // Hiding the walls also removes the junction patches, so no range is left. Emitter and receiver
  // add one marker of 36 vertices each, and a slice or the live volume view leaves both out. The
  // row with everything therefore has 132 + 72 = 204 vertices after the ranges.
  const Case cases[] = {
      {"everything", true, true, false, false, 4, wardrobe + 2 * marker},
      {"no walls", false, true, false, false, 0, wardrobe + 2 * marker},
      {"no furniture", true, false, false, false, 4, 2 * marker},
      {"slice hides the markers", true, true, true, false, 4, wardrobe},
      {"live volume hides the markers", true, true, false, true, 4, wardrobe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomScene room;
    room.project.hasEmitter = true;
    room.project.hasReceiver = true;
    room.frame.showWalls = c.showWalls;
    room.frame.showFurniture = c.showFurniture;
    room.frame.sliceShown = c.sliceShown;
    room.frame.liveVolumeView = c.liveVolumeView;
    const StaticSceneGeometry scene =
        buildStaticScene(room.project, room.plan, room.view, room.frame);
    ASSERT_EQ(scene.ranges.size(), c.ranges);
    size_t inRanges = 0;
    for (const WallPieceRange& r : scene.ranges) inRanges += size_t(r.vertexCount);
    EXPECT_EQ(scene.vertices.size(), 36 + inRanges + c.extra);
    // The floor slab comes first in every case, even without walls, so the first range cannot
    // start before vertex 36.
    EXPECT_EQ(countByAlpha(std::span(scene.vertices).first(36)),
              (std::map<float, int>{{0.0f, 36}}));
  }
}

TEST(SceneMarkers, EmittersReceiversAndProbesFollowTheDisplay) {
  using Rgb = std::array<float, 3>;
  const Rgb first{0.35f, 0.9f, 0.72f}, third{1.0f, 0.55f, 0.35f}, grey{0.4f, 0.4f, 0.4f};
  const Rgb receiver{1.0f, 0.76f, 0.32f};
  const Rgb probe1{0.39f, 0.76f, 1.0f}, probe2{1.0f, 0.59f, 0.39f};
  struct Case {
    const char* name;
    int32_t emitterView;
    bool field, selectedOnly, probes, secondProbe, receivers;
    std::vector<Rgb> boxes;
  };
  // Boxes come in the order emitters, receivers, probes. The project has three emitters: the
  // primary one, a disabled one and a hidden one. The visible view skips the hidden emitter, while
  // a field brings in all three. A disabled emitter is grey, and so are the others when only the
  // selected one feeds the field. Probes need the field, even if both are switched on.
  const Case cases[] = {
      {"active emitter only", 0, false, false, false, false, true, {first, receiver, receiver}},
      {"visible emitters", 1, false, false, false, false, true, {first, grey, receiver, receiver}},
      {"field shows every emitter",
       0,
       true,
       false,
       false,
       false,
       true,
       {first, grey, third, receiver, receiver}},
      {"field with the selected emitter only",
       0,
       true,
       true,
       false,
       false,
       true,
       {first, grey, grey, receiver, receiver}},
      {"probes without the field", 0, false, false, true, true, false, {first}},
      {"field probes", 0, true, false, true, false, false, {first, grey, third, probe1}},
      {"both field probes",
       0,
       true,
       false,
       true,
       true,
       false,
       {first, grey, third, probe1, probe2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    // Turning this off removes the extra receiver's marker as well, not just the current one's.
    p.hasReceiver = c.receivers;
    p.emitterView = EmitterView(c.emitterView);
    Source disabled;
    disabled.enabled = false;
    // A colour that must not appear, since a disabled emitter is drawn grey.
    disabled.color = 9;
    Source hidden;
    hidden.visible = false;
    hidden.color = 2;
    p.extraSources = {disabled, hidden};
    p.extraReceivers = {Receiver{}};
    SceneMeshView view;
    view.field = c.field;
    view.fieldSelectedOnly = c.selectedOnly;
    view.probes = c.probes;
    view.secondProbe = c.secondProbe;
    std::vector<SceneVertex> v;
    SceneMeshContext context = sceneMeshContext(p, view, kBounds, v);
    // Markers have to ignore the wall number and the lowering set here. A marker that was dropped
    // would change the vertex count, and the alpha must stay exactly 2.
    context.wallNumber = 7;
    context.cutawayActive = true;
    context.view.cutaway = true;
    addSceneMarkers(context, p);
    ASSERT_EQ(v.size(), 36 * c.boxes.size());
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      SCOPED_TRACE(i);
      // The first vertex stands for its box, as each marker is a plain box of 36 vertices.
      const SceneVertex& s = v[36 * i];
      EXPECT_EQ((Rgb{s.colour[0], s.colour[1], s.colour[2]}), c.boxes[i]);
      EXPECT_EQ(s.colour[3], 2.0f);
    }
  }
}

TEST(SceneMarkers, MarkerBoxesSitAtTheirElements) {
  Project p;
  p.primarySource.pos = {2.0f, 3.0f};
  p.primarySource.height = 1.5f;
  p.currentReceiver.position = {7.0f, 5.0f, 1.2f};
  SceneMeshView view;
  view.field = view.probes = true;
  view.probePoints[0] = {4.0f, 4.0f};
  std::vector<SceneVertex> v;
  SceneMeshContext context = sceneMeshContext(p, view, kBounds, v);
  addSceneMarkers(context, p);
  ASSERT_EQ(v.size(), 3u * 36u);
  struct Expected {
    const char* name;
    glm::vec3 low, high;
  };
  // Emitter and receiver boxes are centred on their element: 1.5 plus and minus 0.07 for the
  // emitter, 1.2 plus and minus 0.12 for the receiver. The probe has only a plan position, so it
  // takes the receiver's height and reaches from 0.15 below 1.2 to 0.4 above it.
  const Expected boxes[] = {
      {"emitter", {1.87f, 1.43f, 2.9f}, {2.13f, 1.57f, 3.1f}},
      {"receiver", {6.93f, 1.08f, 4.93f}, {7.07f, 1.32f, 5.07f}},
      {"probe at the receiver height", {3.92f, 1.05f, 3.92f}, {4.08f, 1.6f, 4.08f}},
  };
  for (size_t i = 0; i < std::size(boxes); ++i) {
    SCOPED_TRACE(boxes[i].name);
    const MeshBox b = meshBox(std::span(v).subspan(36 * i, 36));
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(b.low[k], boxes[i].low[k], 1e-5f);
      EXPECT_NEAR(b.high[k], boxes[i].high[k], 1e-5f);
    }
  }
}

TEST(SceneSlice, QuadsCoverTheAvailableSamplesOfTheShownSection) {
  // Two samples per side, three layers over x 0..2, y 0..4, height 0..3.
  struct Case {
    const char* name;
    SlicePlane plane;
    int32_t layers;
    bool smooth;
    size_t vertices;
    int fixedAxis;  // scene axis: 0 x, 1 height, 2 plan y
    float fixedValue;
    glm::vec3 low, high;
  };
  using enum SlicePlane;
  // A horizontal layer has 4 cells and a vertical section 2 * 3 = 6; one unavailable cell leaves 3
  // or 5. A cell is one quad of 6 vertices, or four quads of 24 vertices in all when smoothed.
  // Sections lie at cell centres: index 1 of two cells over y 0..4 gives 3.0. A single layer has
  // no height to cut through, so it is drawn flat whatever plane is asked for.
  const Case cases[] = {
      {"horizontal layer", xy, 3, false, 3 * 6, 1, 1.5f, {0, 1.5f, 0}, {2, 1.5f, 4}},
      {"horizontal layer smoothed", xy, 3, true, 3 * 24, 1, 1.5f, {0, 1.5f, 0}, {2, 1.5f, 4}},
      {"row section", xz, 3, false, 5 * 6, 2, 3.0f, {0, 0, 3}, {2, 3, 3}},
      {"column section", yz, 3, true, 5 * 24, 0, 1.5f, {1.5f, 0, 0}, {1.5f, 3, 4}},
      {"single layer is horizontal", xz, 1, false, 3 * 6, 1, 1.5f, {0, 1.5f, 0}, {2, 1.5f, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Samples are stored with x fastest, then y, then layer. The cleared one is index (1 * 2 + 1)
    // * 2 + 1 = 7 with three layers and 3 with one.
    std::vector<uint8_t> available(2 * 2 * c.layers, 1);
    // Unavailable: layer 1 (0 of a single layer), y index 1, x index 1, which every section
    // above contains.
    available[(std::min(1, c.layers - 1) * 2 + 1) * 2 + 1] = 0;
    SliceSection slice;
    slice.low = {0.0, 0.0, 0.0};
    slice.high = {2.0, 4.0, 3.0};
    slice.samplesPerSide = 2;
    slice.layers = c.layers;
    slice.selectedLayer = c.layers == 1 ? 0 : 1;
    slice.smooth = c.smooth;
    slice.plane = c.plane;
    // Used by both vertical planes: it picks the y index for xz and the x index for yz.
    slice.selectedColumn = 1;
    slice.available = available;
    std::vector<int64_t> coloured;
    std::vector<SceneVertex> v;
    addExchangeSliceQuads(
        slice,
        [&](int64_t sample, double, double) {
          coloured.push_back(sample);
          return std::array<float, 3>{float(sample) / 16.0f, 0.5f, 0.25f};
        },
        v);
    ASSERT_EQ(v.size(), c.vertices);
    // The colour callback must not be called for an unavailable sample, which may have no value to
    // colour.
    for (int64_t sample : coloured) EXPECT_NE(available[sample], 0);
    const MeshBox b = meshBox(v);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(b.low[k], c.low[k], 1e-6f);
      EXPECT_NEAR(b.high[k], c.high[k], 1e-6f);
    }
    for (const SceneVertex& s : v) {
      EXPECT_FLOAT_EQ(s.position[c.fixedAxis], c.fixedValue);
      EXPECT_EQ(s.colour[3], 2.0f);
      // The normal points up even on the vertical sections, so it says nothing about how the quad
      // lies.
      EXPECT_EQ(s.normal, (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
    }
  }
}

TEST(SceneSlice, SmoothCornersAskForTheirOwnSectionCoordinates) {
  std::vector<uint8_t> available(4, 1);
  SliceSection slice;
  // Two samples over 2 m make cells 1 m wide. Section coordinates then equal scene positions, and
  // the colours can be compared with x and plan y directly.
  slice.high = {2.0, 2.0, 1.0};
  slice.smooth = true;
  slice.available = available;
  std::vector<std::array<double, 3>> asked;
  std::vector<SceneVertex> v;
  addExchangeSliceQuads(
      slice,
      [&](int64_t sample, double u, double w) {
        asked.push_back({double(sample), u, w});
        return std::array<float, 3>{float(u), float(w), 0.0f};
      },
      v);
  ASSERT_EQ(v.size(), 4u * 24u);
  // The section coordinate u runs along x in samples, v along plan y: a corner's colour is the
  // caller's colour at its own position.
  for (const SceneVertex& s : v) {
    EXPECT_FLOAT_EQ(s.colour[0], s.position[0]);
    EXPECT_FLOAT_EQ(s.colour[1], s.position[2]);
  }
  // Each corner lies in its own sample's cell (column = sample % 2, row = sample / 2).
  ASSERT_EQ(asked.size(), v.size() / 6 * 4);
  for (const auto& [sample, u, w] : asked) {
    const double column = double(int64_t(sample) % 2), row = double(int64_t(sample) / 2);
    // Neighbouring cells share an edge, so both ends are allowed: u = 1 may be asked for sample 0
    // as well as for sample 1.
    EXPECT_GE(u, column);
    EXPECT_LE(u, column + 1.0);
    EXPECT_GE(w, row);
    EXPECT_LE(w, row + 1.0);
  }
}

TEST(SceneHash, StepsAreFnv1a) {
  // Without any byte there is no step, and the starting value comes back unchanged.
  EXPECT_EQ(hashText(""), kFnvOffsetBasis);
  EXPECT_EQ(hashText("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(hashText("foobar"), 0x85944171f73967e8ull);
  // Floats enter as whole 32-bit patterns: the wall hash is the same chain of steps.
  Project p = quietProject();
  p.walls = {test::wall("w", {0.5f, -1.0f}, {4.0f, 2.25f}, {.thickness = 0.2f, .height = 2.6f})};
  uint64_t hash = kFnvOffsetBasis;
  // The order is both end points, then thickness, then height. FNV-1a depends on order, so hashing
  // the same numbers in another sequence would give a different result.
  for (float x : {0.5f, -1.0f, 4.0f, 2.25f, 0.2f, 2.6f}) hash = hashFloat(hash, x);
  EXPECT_EQ(hash, wallGeometryHash(p));
  // The two zeros compare equal as floats but differ in the sign bit, so hashing bit patterns
  // keeps them apart.
  EXPECT_NE(hashFloat(kFnvOffsetBasis, 0.0f), hashFloat(kFnvOffsetBasis, -0.0f));
}

}  // namespace
}  // namespace pelk
