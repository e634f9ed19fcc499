/*
 * Checks the decisions taken for a frame: which display modes win, whether the static geometry has
 * changed, and which numbers describe the camera and the depth range. The tables start each case
 * from fresh values and mostly apply one change, so a failure points at a single input. The hash
 * tests share HashInputs, which bundles the arguments of sceneChangeHash around copies of one
 * sample apartment, and work in two directions: some inputs must alter the hash, others must leave
 * it alone. The remaining tests compare scales, depths and number texts with values worked out by
 * hand.
 */
#include "render/scene_render.hpp"

#include <cmath>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/builtin_projects.hpp"
#include "render/gpu_profiler.hpp"
#include "render/scene_constants.hpp"

namespace pelk {
namespace {

TEST(SceneFrameModes, RadioMapAndSliceAndFieldOverrideTheViewFlags) {
  // Positional initialisers fill this struct and the seven flags of SceneFrameModes. The flags are
  // all bool, so reordering them still compiles and silently moves the expectations to other
  // flags.
  struct Case {
    const char* name;
    std::function<void(SceneRenderView&)> setUp;
    bool slice, field;
    SceneFrameModes expected;  // radio map, architectural, coverage, waves allowed, field surface,
                               // clean, waves visible
  };
  const Case cases[] = {
      {"plain view", [](SceneRenderView&) {}, false, false,
       {false, false, true, true, false, false, true}},
      {"radio map hides waves and coverage",
       [](SceneRenderView& v) { v.radioMap = true; }, false, false,
       {true, false, false, false, false, true, false}},
      {"a slice overrides the radio map",
       [](SceneRenderView& v) { v.radioMap = true; }, true, false,
       {false, false, false, false, false, true, false}},
      {"architectural volume", [](SceneRenderView& v) { v.architecturalVolume = true; }, false,
       false, {false, true, false, true, false, true, true}},
      {"radio map turns the architectural volume off",
       [](SceneRenderView& v) { v.architecturalVolume = v.radioMap = true; }, false, false,
       {true, false, false, false, false, true, false}},
      {"2D field with its surface", [](SceneRenderView& v) { v.mesh.field = true; }, false, true,
       {false, false, false, false, true, true, false}},
      {"a field surface without the field display", [](SceneRenderView&) {}, false, true,
       {false, false, true, true, false, false, true}},
      {"clean view keeps waves", [](SceneRenderView& v) { v.clean = true; }, false, false,
       {false, false, true, true, false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRenderView view;
    c.setUp(view);
    // The field flag comes before the slice flag here, while Case stores them the other way round;
    // a swap would compile. The second and third arguments stay true, so differences between rows
    // come from the view, the field or the slice.
    const SceneFrameModes m = sceneFrameModes(view, true, true, c.field, c.slice);
    const SceneFrameModes& e = c.expected;
    EXPECT_EQ(m.radioMap, e.radioMap);
    EXPECT_EQ(m.architectural, e.architectural);
    EXPECT_EQ(m.coverage, e.coverage);
    EXPECT_EQ(m.wavesAllowed, e.wavesAllowed);
    EXPECT_EQ(m.fieldSurface, e.fieldSurface);
    EXPECT_EQ(m.clean, e.clean);
    EXPECT_EQ(m.wavesVisible, e.wavesVisible);
  }
  // Waves withheld by the caller also keep the architectural volume off.
  SceneRenderView view;
  view.architecturalVolume = true;
  // The table's architectural row gets true from the same view; only the third argument is changed
  // here, so the expectation isolates the caller's veto on waves.
  EXPECT_FALSE(sceneFrameModes(view, true, false, false, false).architectural);
}

// One apartment for every case: its identifiers are random.
const Project& apartment() {
  // The function-local static is built on the first call and then shared. A new sample for each
  // HashInputs would bring its own identifiers, and the tests that expect equal hashes could fail
  // without any input having changed.
  static const Project project = apartmentSample();
  return project;
}

// Holds its own copy of the project, so a case can edit walls or furniture without touching the
// shared apartment or the next case. hash() reads the members at each call, so edits made after
// construction count.
struct HashInputs {
  Project project = apartment();
  SceneMeshView view;
  SceneFrame frame;
  std::string sliceEmitter = "primary";
  bool perWall = true;
  uint64_t hash() const { return sceneChangeHash(project, view, frame, sliceEmitter, perWall); }
};

TEST(SceneChangeHash, EveryInputOfTheStaticGeometryChangesIt) {
  struct Case {
    const char* name;
    std::function<void(HashInputs&)> change;
  };
  // Each edit must differ from what the sample and the defaults hold: closing openings[0] shows
  // something only if it was open. The indices also need a sample with at least three walls, two
  // openings and four pieces of furniture.
  const Case cases[] = {
      {"wall moved", [](HashInputs& h) { h.project.walls[2].a.x += 0.01f; }},
      {"opening closed", [](HashInputs& h) { h.project.openings[0].open = false; }},
      {"opening narrower", [](HashInputs& h) { h.project.openings[1].width -= 0.1f; }},
      {"opening moved to another wall",
       [](HashInputs& h) { h.project.openings[1].wall = h.project.walls[2].id; }},
      {"door swing reversed", [](HashInputs& h) { h.project.openings[0].reverseSwing = true; }},
      {"furniture turned", [](HashInputs& h) { h.project.furniture[0].yaw = 15.0f; }},
      {"furniture raised", [](HashInputs& h) { h.project.furniture[1].elevation = 0.2f; }},
      {"furniture renamed", [](HashInputs& h) { h.project.furniture[2].name = "Cabinet"; }},
      {"furniture kind", [](HashInputs& h) { h.project.furniture[2].appearance = 5; }},
      {"furniture made metal", [](HashInputs& h) { h.project.furniture[3].perfectConductor = true; }},
      {"emitter moved", [](HashInputs& h) { h.project.primarySource.pos.y += 0.5f; }},
      {"emitter colour", [](HashInputs& h) { h.project.primarySource.color = 3; }},
      {"emitter disabled", [](HashInputs& h) { h.project.primarySource.enabled = false; }},
      {"emitter hidden", [](HashInputs& h) { h.project.primarySource.visible = false; }},
      {"emitter view mode", [](HashInputs& h) { h.project.emitterView = EmitterView::allWaves; }},
      {"receiver lowered", [](HashInputs& h) { h.project.currentReceiver.position.z = 1.0f; }},
      {"receiver added", [](HashInputs& h) { h.project.extraReceivers.emplace_back(); }},
      {"no receiver", [](HashInputs& h) { h.project.hasReceiver = false; }},
      {"walls hidden", [](HashInputs& h) { h.frame.showWalls = false; }},
      {"furniture hidden", [](HashInputs& h) { h.frame.showFurniture = false; }},
      {"all walls lowered", [](HashInputs& h) { h.view.cutaway = true; }},
      {"front walls lowered flag", [](HashInputs& h) { h.view.lowerFrontWalls = true; }},
      {"field display", [](HashInputs& h) { h.view.field = true; }},
      {"field shows the selected emitter only",
       [](HashInputs& h) { h.view.field = h.view.fieldSelectedOnly = true; }},
      {"probes", [](HashInputs& h) { h.view.probes = true; }},
      {"second probe", [](HashInputs& h) { h.view.secondProbe = true; }},
      {"probe moved", [](HashInputs& h) { h.view.probePoints[1].y += 1.0f; }},
      {"coverage bounds", [](HashInputs& h) { h.frame.bounds[3] += 1.0f; }},
      {"slice shown", [](HashInputs& h) { h.frame.sliceShown = true; }},
      {"live volume view", [](HashInputs& h) { h.frame.liveVolumeView = true; }},
  };
  const uint64_t base = HashInputs{}.hash();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HashInputs h;
    c.change(h);
    EXPECT_NE(h.hash(), base);
  }
  // The slice's emitter counts only while a slice is shown.
  HashInputs withSlice;
  withSlice.frame.sliceShown = true;
  // Copied after the slice is switched on, so the emitter identifier is the one difference between
  // the two hashes. Compared with the base, sliceShown alone would already explain a change.
  HashInputs otherEmitter = withSlice;
  otherEmitter.sliceEmitter = "second";
  EXPECT_NE(otherEmitter.hash(), withSlice.hash());
}

TEST(SceneChangeHash, OtherInputsAndCameraTurnsKeepItWhileNoWallIsLowered) {
  struct Case {
    const char* name;
    std::function<void(HashInputs&)> change;
  };
  const Case cases[] = {
      {"camera turned", [](HashInputs& h) { h.frame.yaw += 1.0f; }},
      {"camera raised", [](HashInputs& h) { h.frame.pitch -= 0.3f; }},
      {"emitter power", [](HashInputs& h) { h.project.primarySource.power = 10.0f; }},
      {"receiver antenna", [](HashInputs& h) { h.project.currentReceiver.azimuth = 45.0f; }},
      {"wall material", [](HashInputs& h) { h.project.walls[0].material = 1; }},
      {"selected-only without the field", [](HashInputs& h) { h.view.fieldSelectedOnly = true; }},
      {"slice emitter without a slice", [](HashInputs& h) { h.sliceEmitter = "second"; }},
      {"interior reveal by fading", [](HashInputs& h) { h.view.revealInterior = true; }},
  };
  const uint64_t base = HashInputs{}.hash();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HashInputs h;
    c.change(h);
    EXPECT_EQ(h.hash(), base);
  }
}

TEST(SceneChangeHash, LoweredWallsFollowTheCameraByDecisionOrByEveryTurn) {
  HashInputs lowered;
  // revealInterior alone means fading, which leaves the hash unchanged in the test above. Together
  // with lowerFrontWalls the walls in front of the camera are lowered, so the geometry depends on
  // the yaw.
  lowered.view.revealInterior = lowered.view.lowerFrontWalls = true;
  HashInputs nudged = lowered;
  nudged.frame.yaw += 0.01f;
  HashInputs turned = lowered;
  // Nearly half a turn puts the camera on the opposite side, so other walls become the front ones.
  // The nudge of 0.01 rad, about 0.6 degrees, is too small to change any wall's decision here.
  turned.frame.yaw += 3.14f;
  // With the static buffer only the walls' lowering decisions count.
  EXPECT_EQ(nudged.hash(), lowered.hash());
  EXPECT_NE(turned.hash(), lowered.hash());
  // Without it every turn counts.
  lowered.perWall = nudged.perWall = false;
  EXPECT_NE(nudged.hash(), lowered.hash());
}

TEST(SceneConstants, ScalesRangesAndDirectionFollowTheCameraAndView) {
  OrbitCamera camera;
  camera.distance = 20.0f;
  camera.yaw = 0.0f;
  camera.pitch = 0.5f;
  SceneLook look;
  look.coverageLowDbm = look.coverageHighDbm = -70.0f;
  look.coveragePalette = 2;
  look.scenePalette = 1;
  std::array<float, 16> matrix{};
  matrix[5] = 3.0f;
  const SceneConstants c = sceneConstants(matrix, camera, 1600, 900, look);
  EXPECT_EQ(c.viewProjection, matrix);
  // The y scale is 2 / 20 = 0.1 for the camera distance of 20, and x is narrowed by the aspect
  // ratio: 0.1 × 900 / 1600 = 0.05625.
  EXPECT_NEAR(c.xScale, 0.05625f, 1e-7f);
  EXPECT_FLOAT_EQ(c.yScale, 0.1f);
  EXPECT_EQ(c.coverageRange, 1.0f);  // an empty range is widened to 1 dB
  EXPECT_EQ(c.coverageLow, -70.0f);
  EXPECT_EQ(c.passMode, 0.0f);
  EXPECT_EQ(c.coveragePalette, 2.0f);
  EXPECT_EQ(c.scenePalette, 1.0f);
  // At yaw 0 the direction lies in the x-y plane with y pointing up, so the pitch alone splits it
  // into cosine and sine.
  EXPECT_FLOAT_EQ(c.viewDirection[0], std::cos(0.5f));
  EXPECT_FLOAT_EQ(c.viewDirection[1], std::sin(0.5f));
  EXPECT_EQ(c.viewDirection[2], 0.0f);

  const PassConstants on = passConstants(1600, 900, 20.0f, true, 0.65f, 250.0f);
  EXPECT_FLOAT_EQ(on.ambientStrength, 0.72f);
  EXPECT_FLOAT_EQ(on.depthSpan, 250.0f - 0.001f);
  EXPECT_EQ(passConstants(1600, 900, 20.0f, false, 0.65f, 250.0f).ambientStrength, 0.0f);
}

// The numbers fit a pad of 1 m or a thousandth of the extent, whichever is larger. For the tall
// scene the extent is 2000 + 0.2 = 2000.2 m and the pad 2.0002 m, so far is 2002.0002 and the span
// 2000.2 + 2 × 2.0002 = 2004.2004. The other two rows span less than 200 m even with their pads
// and get the minimum of 200.
TEST(SceneDepthRange, PadsTheExtentAndKeepsTheFarPlaneAtLeast200) {
  const glm::vec3 up{0.0f, 1.0f, 0.0f};
  auto vertexAt = [](float height) { return SceneVertex{{0.0f, height, 0.0f}}; };
  struct Case {
    const char* name;
    std::vector<SceneVertex> vertices;
    float low, high;  // of the box over the bounds
    float far, span;
  };
  const Case cases[] = {
      // All within 1 m: pad 1, the box from -0.2 to 0.3 m and a vertex at 0.5 m.
      {"small scene", {vertexAt(0.5f)}, -0.2f, 0.3f, 1.5f, 200.0f},
      // A vertex 2 km up: pad 2.0002 on each side.
      {"tall scene", {vertexAt(2000.0f)}, -0.2f, 0.3f, 2002.0002f, 2004.2004f},
      // Everything below the target: the target itself still bounds the extent.
      {"below the target", {vertexAt(-3.0f)}, -5.0f, -1.0f, 1.0f, 200.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SceneDepthRange r = sceneDepthRange({0.0f, 0.0f, 0.0f}, up, c.vertices, {},
                                              {-0.2f, -0.2f, 0.2f, 0.2f}, c.low, c.high);
    EXPECT_NEAR(r.far, c.far, 2e-3f);
    EXPECT_NEAR(r.span, c.span, 2e-3f);
  }
  // The box of the bounds counts without any vertex: a 300 m tall box.
  const SceneDepthRange box =
      sceneDepthRange({0.0f, 0.0f, 0.0f}, up, {}, {}, {0.0f, 0.0f, 1.0f, 1.0f}, 0.0f, 300.0f);
  // A thousandth of 300 m is 0.3 m, so the pad stays at 1 m: 300 + 1.
  EXPECT_NEAR(box.far, 301.0f, 1e-3f);
}

TEST(FloatToText, FixedNotationWithSixDecimals) {
  EXPECT_EQ(floatToText(1.5), "1.500000");
  // Rounding to six decimals leaves zero but keeps the minus sign, so the texts of tiny values of
  // opposite sign differ.
  EXPECT_EQ(floatToText(-0.0000004), "-0.000000");
  EXPECT_EQ(floatToText(1234567.0), "1234567.000000");
}

}  // namespace
}  // namespace pelk
