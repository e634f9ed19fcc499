// "--ui-test-close-camera", frames 0 to 906: the 3D camera very close to small objects, at
// grazing pitch and far from the scene centre under the four wall appearances (frame 2), then
// the close-up, cursor-zoom and smooth-zoom runs on their own frames.
#include <fmt/format.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <string_view>

#include "app/app.hpp"
#include "app/app_coverage.hpp"
#include "app/scene_view.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/failure_capture.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// On frame 2 renders the open project from a grid of camera poses under four wall modes, then
// judges the result by numbers instead of pixels. After a render, renderChecks projects known
// points through app.renderer.viewProjection, so pose, render and check must follow in that order.
// SweepState carries the view settings and the running extremes; its depth range is cleared for
// each mode and folded into an overall range, while the render count and smallest area span all
// modes.
constexpr std::string_view kFile = "close-camera.txt";
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

struct WallMode {
  std::string_view label;
  bool fade;
  bool lowerFront;
  bool allLowered;
};
constexpr std::array<WallMode, 4> kModes = {{{"full-height", false, false, false},
                                             {"automatic-fade", true, false, false},
                                             {"automatic-cutaway", true, true, false},
                                             {"all-lowered", false, false, true}}};
constexpr std::array<float, 5> kDistances = {0.25f, 1.0f, 5.0f, 20.0f, 80.0f};
constexpr std::array<float, 3> kPitches = {0.12f, 0.5f, 1.5f};
// captureSuffix picks its poses by comparing with entries 0 and 1 here and with literal distances
// and pitches, so a change to these tables must be carried over there or captures are lost.
constexpr std::array<glm::vec3, 3> kOffsets = {
    {{0.0f, 0.0f, 0.0f}, {-4.0f, 0.0f, -3.0f}, {4.0f, 2.0f, 3.0f}}};
constexpr std::array<int, 3> kWidths = {400, 960, 1280};
constexpr int kHeight = 640;

// Starts inverted, at 1 and 0, so a first depth between them replaces both bounds. With nothing
// measured these values would still pass the final check, which makes the demand for walls
// necessary.
struct DepthRange {
  float smallest = 1.0f;
  float largest = 0.0f;
};

struct SweepState {
  ViewSettings view;
  int renders = 0;
  float smallestArea = FLT_MAX;
  DepthRange mode;
};

void render(App& app, const Project& project, const PlanGeometry& plan, const ViewSettings& view,
            int width) {
  SceneRenderInputs in;
  in.width = width;
  in.height = kHeight;
  in.view = sceneRenderView(view);
  app.renderer.renderScene(project, plan, in);
}

void setCamera(App& app, float yaw, float pitch, float distance, glm::vec3 offset) {
  app.renderer.camera.yaw = yaw;
  app.renderer.camera.pitch = pitch;
  app.renderer.camera.distance = distance;
  app.renderer.camera.pan = offset;
}

void renderChecks(App& app, const Project& project, SweepState& state) {
  const auto& m = app.renderer.viewProjection;
  const glm::vec3 o = ndcOf(m, {0.0f, 0.0f, 0.0f});
  const glm::vec3 a = ndcOf(m, {1.0f, 0.0f, 0.0f}) - o;
  const glm::vec3 b = ndcOf(m, {0.0f, 0.0f, 1.0f}) - o;
  // Signed area spanned on screen by the world x and z steps, with NDC y up. With x to the right,
  // a = (1, 0), and plan y down the screen, b = (0, -1), it is 0 * 0 - 1 * -1 = 1; a mirrored view
  // gives -1.
  const float area = a.y * b.x - a.x * b.y;
  state.smallestArea = std::min(state.smallestArea, area);
  expect(area > 0.0f, "3D projection mirrors the 2D floor plan.");
  // Both ends of each wall at floor level and at full height, so four depths a wall, even in the
  // mode that draws the walls lowered.
  for (const Wall& wall : project.walls)
    for (const PlanPoint end : {wall.a, wall.b})
      for (const float h : {0.0f, wall.height}) {
        const float depth = ndcOf(m, {end.x, h, end.y}).z;
        state.mode.smallest = std::min(state.mode.smallest, depth);
        state.mode.largest = std::max(state.mode.largest, depth);
      }
}

// Exact float comparison works because orbitSweep passes the table entries unchanged. An empty
// result means no capture; three poses match, so four modes give 12 images.
std::string_view captureSuffix(float distance, float pitch, glm::vec3 offset) {
  const bool centred = offset == kOffsets[0];
  const bool shifted = offset == kOffsets[1];
  if (distance == 5.0f && pitch == 0.12f && centred) return "grazing";
  if (distance == 5.0f && pitch == 0.5f && shifted) return "panned";
  if (distance == 0.25f && pitch == 0.5f && shifted) return "detail";
  return {};
}

// 5 distances x 3 pitches x 3 offsets x 24 yaws make 1080 renders a mode. Yaw advances 15 degrees
// a step while the width cycles, so 400 pixels gets 0, 45, 90 degrees and so on, 960 gets 15, 60
// and 1280 gets 30, 75.
void orbitSweep(App& app, const PlanGeometry& plan, const WallMode& mode, SweepState& state) {
  for (const float distance : kDistances)
    for (const float pitch : kPitches)
      for (const glm::vec3 offset : kOffsets)
        for (int l = 0; l < 24; ++l) {
          setCamera(app, float(l) * kTwoPi / 24.0f, pitch, distance, offset);
          render(app, app.document.project, plan, state.view, kWidths[size_t(l % 3)]);
          renderChecks(app, app.document.project, state);
          const std::string_view suffix = l == 3 ? captureSuffix(distance, pitch, offset) : "";
          if (!suffix.empty())
            saveExportFrameBmp(app,
                               validationPath(fmt::format("close-camera-{}-{}.bmp", mode.label,
                                                          suffix)));
          ++state.renders;
        }
}

// Two copies of the first wall about a hundred metres away, on opposite sides.
Project farClippingFixture(const Project& project) {
  Project fixture = project;
  // Needs at least one wall. A wall end at (1, 2) is copied to (-98, -97) and (90, 101), so the
  // scene stretches far beyond the camera, whose distance stays at 5 in farClippingRenders.
  Wall far = project.walls.front();
  far.id = "far-clipping-regression";
  far.a = {far.a.x - 99.0f, far.a.y - 99.0f};
  far.b = {far.b.x - 99.0f, far.b.y - 99.0f};
  Wall opposite = project.walls.front();
  opposite.id = "far-clipping-regression-opposite";
  opposite.a = {opposite.a.x + 89.0f, opposite.a.y + 99.0f};
  opposite.b = {opposite.b.x + 89.0f, opposite.b.y + 99.0f};
  fixture.walls.push_back(far);
  fixture.walls.push_back(opposite);
  return fixture;
}

void farClippingRenders(App& app, SweepState& state) {
  const Project fixture = farClippingFixture(app.document.project);
  const PlanGeometry plan = analyzePlan(fixture);
  for (int i = 0; i < 8; ++i) {
    setCamera(app, float(i) * kTwoPi / 8.0f, 0.12f, 5.0f, {0.0f, 0.0f, 0.0f});
    render(app, fixture, plan, state.view, 960);
    renderChecks(app, fixture, state);
    ++state.renders;
  }
}

// Turns a fixed world point into pixels of a 960 x 640 image with y down: NDC (0, 0) gives (480,
// 320), (-1, 1) gives (0, 0). The renders in panChecks must therefore keep a width of 960.
glm::vec2 panProbe(App& app) {
  const glm::vec3 ndc = ndcOf(app.renderer.viewProjection, {3.0f, 1.0f, 4.0f});
  return {(ndc.x + 1.0f) * 480.0f, (1.0f - ndc.y) * 320.0f};
}

void panChecks(App& app, const PlanGeometry& plan, const ViewSettings& view) {
  for (int i = 0; i < 8; ++i)
    for (const float pitch : {0.12f, 0.8f, 1.5f}) {
      setCamera(app, float(i) * kTwoPi / 8.0f, pitch, 20.0f, {0.0f, 0.0f, 0.0f});
      render(app, app.document.project, plan, view, 960);
      const glm::vec2 before = panProbe(app);
      app.renderer.panCamera(37.0f, -21.0f, 640.0f);
      render(app, app.document.project, plan, view, 960);
      const glm::vec2 after = panProbe(app);
      // The probe has to follow the pointer 37 pixels right and 21 up. Up is negative, hence the
      // plus sign. In an orthographic view all depths shift alike, so one point is enough.
      expect(std::abs(after.x - before.x - 37.0f) <= 0.05f &&
                 std::abs(after.y - before.y + 21.0f) <= 0.05f,
             "Right drag does not move the scene with the pointer.");
    }
}

std::string number(float value) { return fmt::format("{:.6g}", value); }

void closeCameraCheck(App& app) {
  const PlanGeometry& plan = refreshPlanGeometry(app.document.planGeometry, app.document.project);
  updateField(app);
  expect(!app.document.project.walls.empty(), "The close-camera run needs a project with walls.");
  writeResultFile(kFile, "");
  SweepState state;
  state.view.visible = false;  // the wave animation
  DepthRange overall;
  for (const WallMode& mode : kModes) {
    state.view.revealInterior = mode.fade;
    state.view.rendering.lowerFrontWalls = mode.lowerFront;
    state.view.cutaway = mode.allLowered;
    state.mode = {};
    orbitSweep(app, plan, mode, state);
    farClippingRenders(app, state);
    appendResultLine(kFile, fmt::format("{}: {} .. {}\n", mode.label, number(state.mode.smallest),
                                        number(state.mode.largest)));
    overall.smallest = std::min(overall.smallest, state.mode.smallest);
    overall.largest = std::max(overall.largest, state.mode.largest);
  }
  panChecks(app, plan, state.view);
  // The count is 4 modes x (1080 + 8) = 4352; the 48 renders of panChecks are not in it.
  appendResultLine(kFile, fmt::format("Orbit cases: {}\nProjected wall depth: {} .. {}\nMinimum "
                                      "signed plan area: {}\n24 right-drag pan checks within "
                                      "0.05 pixels.\n",
                                      state.renders, number(overall.smallest),
                                      number(overall.largest), number(state.smallestArea)));
  expect(overall.smallest >= 0.0f && overall.largest <= 1.0f,
         "Orthographic camera clips walls while zooming or orbiting.");
}


}  // namespace

// The check on frame 2 leaves the camera at its last pose; the close-up run, which starts on frame
// 5, sets its own camera first.
void closeCameraStep(App& app, const StartupOptions&, std::int32_t& frame) {
  driveCloseupTest(app, frame);
  driveViewNavigationTest(app, frame);
  driveCursorZoomTest(app, frame);
  driveWindowResizeTest(app, frame);
  driveSmoothZoomTest(app, frame);
  driveZoomPreferencesTest(app, frame);
  if (frame == 2) closeCameraCheck(app);
}

void closeCameraAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  captureCloseupFrame(app, frame);
  captureZoomSettingsFrame(app, frame);
}

}  // namespace pelk
