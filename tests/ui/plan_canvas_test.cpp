/*
 * Checks how the plan canvas maps plan metres to screen pixels and how the mouse changes that
 * mapping. hostPlan puts the canvas in a window, and the first frame fits the view and fills in
 * the position, size, zoom and pan in app.plan. Later steps send mouse input and read that shared
 * state back through a PlanTransform. The last test renders on the GPU and compares pixels with a
 * CPU calculation of the coverage picture, which needs the powers and their bounds before the
 * preview is uploaded.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <glm/common.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/app_fixtures.hpp"
#include "app/plan_transform.hpp"
#include "interface/skin.hpp"
#include "files/builtin_projects.hpp"
#include "platform/worker_pool.hpp"
#include "radio/ray_paths.hpp"
#include "render/coverage_slice.hpp"
#include "render/imgui_renderer.hpp"
#include "ui/plan_pixels.hpp"
#include "ui/plan_host.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

// Layout does not go below 50 px on either axis: a 44 x 62 canvas counts as 50 x 62.
glm::vec2 canvasOf(const App& app) { return glm::max(app.plan.planCanvasSize, glm::vec2(50.0f)); }

ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

// The rectangle as the canvas shows it: centred, with 25 px on the tighter axis.
void expectFramed(const App& app, const PlanRect& rect) {
  const PlanTransform transform{app.plan.planCanvasPos, app.plan};
  const glm::vec2 canvas = canvasOf(app);
  const glm::vec2 low = transform.planToScreen({rect.minX, rect.minY}) - app.plan.planCanvasPos;
  const glm::vec2 high = transform.planToScreen({rect.maxX, rect.maxY}) - app.plan.planCanvasPos;
  // Equal gaps on opposite sides mean the rectangle is centred. On 600 x 600 px a 12 x 10 m
  // rectangle gets (600 - 50) / 12 = 45.8 px per metre, so the gaps are 25 px left and right and
  // about 71 px above and below.
  EXPECT_NEAR(low.x, canvas.x - high.x, 0.01f);
  EXPECT_NEAR(low.y, canvas.y - high.y, 0.01f);
  EXPECT_NEAR(std::min(low.x, low.y), 25.0f, 0.01f);
}

TEST(PlanCanvas, TheFirstFrameFitsTheCoverageRectangle) {
  Project far = apartmentSample();
  // The distant emitter stretches the rectangle to 1 m past itself: 13 + 1 = 14 and 8.5 + 1 = 9.5.
  far.primarySource.pos = {13.0f, 8.5f};
  struct Case {
    const char* name;
    Project project;
    PlanRect rect;
  };
  const Case cases[] = {
      {"default project", App().document.project, {-1, -1, 11, 9}},
      {"apartment", apartmentSample(), {-1, -1, 11, 9}},
      {"apartment with a distant emitter", far, {-1, -1, 14, 9.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui;
    ui.app().document.project = c.project;
    hostPlan(ui);
    ui.frame();
    EXPECT_FALSE(ui.app().plan.fitPlanRequested);
    EXPECT_GT(ui.app().plan.planCanvasSize.x, 600.0f);
    EXPECT_EQ(ui.app().video.exportPlanViewSize, ui.app().plan.planCanvasSize);
    expectFramed(ui.app(), c.rect);
  }
}

// Draws one frame before each test, so the canvas position and the fitted zoom are known when the
// first cursor point is worked out.
class PlanCanvasTest : public UiTest {
 protected:
  void SetUp() override {
    hostPlan(ui);
    ui.frame();
  }
  App& app() { return ui.app(); }
  PlanTransform transform() { return PlanTransform{app().plan.planCanvasPos, app().plan}; }
  // The library keeps the mouse on whole pixels.
  glm::vec2 inCanvas(float x, float y) {
    return glm::floor(app().plan.planCanvasPos + glm::vec2(x, y));
  }
  void expectUnder(PlanPoint p, glm::vec2 screen) {
    const glm::vec2 now = transform().planToScreen(p);
    EXPECT_NEAR(now.x, screen.x, 1e-3f);
    EXPECT_NEAR(now.y, screen.y, 1e-3f);
  }
};

TEST_F(PlanCanvasTest, WheelAndMiddleDragZoomAboutTheCursor) {
  const glm::vec2 cursor = inCanvas(311.0f, 207.0f);
  const PlanPoint underCursor = transform().screenToPlan(cursor);
  const float scale = app().plan.planZoom;
  ui.wheel(im(cursor), 1.0f);
  EXPECT_NEAR(app().plan.planZoom, scale * 1.15f, scale * 1e-5f);
  expectUnder(underCursor, cursor);

  // 100 px upward with the middle button: e^0.8 about the press point, wherever the mouse ends.
  const glm::vec2 press = inCanvas(200.0f, 320.0f);
  const PlanPoint underPress = transform().screenToPlan(press);
  const float before = app().plan.planZoom;
  // The factor is e^(0.008 x 100), about 2.23; the 30 px sideways do not count. The press point is
  // the anchor and not the moving cursor.
  ui.drag(im(press), im(press - glm::vec2(30.0f, 100.0f)), 5, MouseButton::middle);
  EXPECT_NEAR(app().plan.planZoom, before * std::exp(0.8f), before * 1e-4f);
  expectUnder(underPress, press);
  EXPECT_EQ(app().mainWindow.middleCaptureOwner, -1);  // released with the button
}

TEST_F(PlanCanvasTest, TheZoomStopsAtTheLimitOfWhatIsShown) {
  struct Case {
    const char* name;
    bool localField;
    float notches;
    float scale;
  };
  // At 1.15 per notch the turns go far past the limits: 60 notches are a factor of about 4400, 90
  // about 290000, and -200 shrinks almost to nothing.
  const Case cases[] = {
      {"floor plan", false, 60.0f, 240.0f},
      {"local volumetric field", true, 90.0f, 10000.0f},
      {"out to the smallest scale", false, -200.0f, 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app().liveFieldDisplay.volumetric = c.localField;
    const glm::vec2 cursor = inCanvas(250.0f, 200.0f);
    const PlanPoint under = transform().screenToPlan(cursor);
    ui.wheel(im(cursor), c.notches);
    EXPECT_FLOAT_EQ(app().plan.planZoom, c.scale);
    // The pan has to follow from the limited scale. Worked out from the requested one, it would
    // throw the point away from the cursor at the stop.
    const glm::vec2 now = transform().planToScreen(under);
    EXPECT_NEAR(now.x, cursor.x, 0.05f);
    EXPECT_NEAR(now.y, cursor.y, 0.05f);
    app().plan.fitPlanRequested = true;
    ui.frame();
  }
}

TEST_F(PlanCanvasTest, TheRightButtonPansByTheDraggedPixels) {
  const glm::vec2 from = inCanvas(300.0f, 300.0f);
  const PlanPoint grabbed = transform().screenToPlan(from);
  const glm::vec2 pan = app().plan.planPan;
  const float scale = app().plan.planZoom;
  ui.drag(im(from), im(from + glm::vec2(40.0f, -20.0f)), 4, MouseButton::right);
  EXPECT_EQ(app().plan.planPan, pan + glm::vec2(40.0f, -20.0f));
  EXPECT_EQ(app().plan.planZoom, scale);
  expectUnder(grabbed, from + glm::vec2(40.0f, -20.0f));

  // Within the library's drag threshold nothing moves.
  ui.drag(im(from), im(from + glm::vec2(3.0f, 2.0f)), 2, MouseButton::right);
  // The move is 3.6 px long, under ImGui's default drag threshold of 6 px, so the pan stays at
  // what the first drag left.
  EXPECT_EQ(app().plan.planPan, pan + glm::vec2(40.0f, -20.0f));
}

TEST_F(PlanCanvasTest, NoZoomOrPanWhileTheCanvasIsNotTheMouse) {
  struct Case {
    const char* name;
    std::function<void(App&)> setUp;
    bool outside;
  };
  const Case cases[] = {
      {"a video export runs", [](App& a) { a.video.exportRunning = true; }, false},
      {"the 3D view holds the middle button",
       [](App& a) {
         // The button is held but no click is reported, so the canvas cannot take it for a new
         // press of its own; the owner and view mode mark it as captured elsewhere.
         setMouseButton(a.input, MouseButton::middle, true);
         a.input.mouseClicked = {};  // pressed over the 3D view some frames ago
         a.mainWindow.middleCaptureOwner = 1;
         a.mainWindow.middleCaptureViewMode = a.mainWindow.viewMode;
       },
       false},
      {"the cursor is outside the canvas", [](App&) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp(app());
    const PlanView before = planViewOf(app().plan);
    const glm::vec2 at =
        c.outside ? app().plan.planCanvasPos - glm::vec2(5.0f, 5.0f) : inCanvas(200.0f, 200.0f);
    ui.wheel(im(at), 2.0f);
    EXPECT_EQ(app().plan.planZoom, before.scale);
    EXPECT_EQ(app().plan.planPan, before.pan);
    if (app().video.exportRunning) {
      ui.drag(im(at), im(at + glm::vec2(30.0f, 0.0f)), 3, MouseButton::right);
      EXPECT_EQ(app().plan.planPan, before.pan);
    }
    // Undoes the case's setup. The frame lets the application see the middle button up before the
    // next case.
    app().video.exportRunning = false;
    setMouseButton(app().input, MouseButton::middle, false);
    ui.frame();
  }
  // Afterwards the right button pans again.
  const glm::vec2 pan = app().plan.planPan;
  ui.drag(im(inCanvas(200.0f, 200.0f)), im(inCanvas(230.0f, 200.0f)), 3, MouseButton::right);
  EXPECT_EQ(app().plan.planPan, pan + glm::vec2(30.0f, 0.0f));
}

TEST_F(PlanCanvasTest, FitFramesTheRequestedRectangleOrKeepsTheView) {
  const PlanView fitted = planViewOf(app().plan);
  ui.wheel(im(inCanvas(100.0f, 100.0f)), 3.0f);
  ui.clickItem("Fit");
  EXPECT_FLOAT_EQ(app().plan.planZoom, fitted.scale);
  EXPECT_EQ(app().plan.planPan, fitted.pan);

  // The pending flag makes the next fit use this box instead of the coverage rectangle. On a
  // canvas 600 px wide, 2 m come to (600 - 50) / 2 = 275 px per metre, which is above the 240
  // where the wheel stops.
  app().plan.planFitBox = {2.0f, 2.0f, 4.0f, 3.0f};
  app().plan.planFitBoxPending = true;
  app().plan.fitPlanRequested = true;
  ui.frame();
  EXPECT_FALSE(app().plan.planFitBoxPending);
  expectFramed(app(), app().plan.planFitBox);
  EXPECT_GT(app().plan.planZoom, 240.0f);  // a fit has no upper bound

  // A rectangle without extent cannot be framed: the view stays as it was.
  const PlanView kept = planViewOf(app().plan);
  // Width and height are 0, so a scale would mean a division by zero. Both requests are still
  // cleared, or the same fit would stay pending after this frame.
  app().plan.planFitBox = {3.0f, 3.0f, 3.0f, 3.0f};
  app().plan.planFitBoxPending = true;
  app().plan.fitPlanRequested = true;
  ui.frame();
  EXPECT_FALSE(app().plan.fitPlanRequested);
  EXPECT_FALSE(app().plan.planFitBoxPending);
  EXPECT_EQ(app().plan.planZoom, kept.scale);
  EXPECT_EQ(app().plan.planPan, kept.pan);
}

// The finite-wall experiment frames its built local field; unbuilt, or under another experiment,
// the fit frames the coverage rectangle.
TEST_F(PlanCanvasTest, FitFramesTheFiniteWallFieldOnceBuilt) {
  const PlanView coverage = planViewOf(app().plan);
  LocalVolumeState& v = app().localVolume;
  // The field reaches from the first grid point to the last, so 33 points are 32 steps: 1 + 32 x
  // 0.05 = 2.6 in x and 2 + 20 x 0.05 = 3 in y.
  v.scene.grid.size = {33, 21, 9};
  v.scene.grid.spacing = {0.05f, 0.05f, 0.05f};
  v.scene.origin = {1.0f, 2.0f, 0.0f};
  const struct {
    const char* name;
    int32_t experiment;
    bool built;
    bool framed;
  } cases[] = {
      {"the finite wall, built", kFiniteWallExperiment, true, true},
      {"the finite wall, not built", kFiniteWallExperiment, false, false},
      {"another experiment", kFiniteWallExperiment - 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app().lessons.activeExperiment = c.experiment;
    v.ready = c.built;
    app().plan.fitPlanRequested = true;
    ui.frame();
    if (c.framed) {
      expectFramed(app(), {1.0f, 2.0f, 2.6f, 3.0f});
    } else {
      EXPECT_FLOAT_EQ(app().plan.planZoom, coverage.scale);
      EXPECT_EQ(app().plan.planPan, coverage.pan);
    }
  }
  v.ready = false;
}

TEST_F(PlanCanvasTest, TheViewSettingsCarryTheSelectedElement) {
  app().document.project = testPlan();
  struct Case {
    const char* name;
    int32_t wall;
    const char* id;
    const char* shown;
  };
  // Index 1 gives the id of the second wall. Index 9 has no wall, so the selected id is used
  // instead; -1 with an empty id gives an empty result.
  const Case cases[] = {{"a wall", 1, "", "w2"},
                        {"a stale wall index falls through", 9, "receiver", "receiver"},
                        {"nothing", -1, "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app().selection.selectedWall = c.wall;
    app().selection.selectedId = c.id;
    ui.frame();
    EXPECT_EQ(app().viewSettings.selectedId, c.shown);
  }
}

TEST(PlanCanvas, ASmallCanvasIsLaidOutAt50Pixels) {
  UiHarness ui;
  hostPlan(ui, {60.0f, 70.0f});
  ui.frame();
  const App& app = ui.app();
  EXPECT_LT(app.plan.planCanvasSize.x, 50.0f);  // kept as the window gave it
  // The 25 px margins on both sides use up the whole 50 px, so no scale follows from the
  // rectangle; the fit gives 8 px per metre instead.
  EXPECT_FLOAT_EQ(app.plan.planZoom, 8.0f);
  const RecordedItem& canvas = ui.item("plan_canvas");
  EXPECT_FLOAT_EQ(canvas.max.x - canvas.min.x, 50.0f);
  EXPECT_FLOAT_EQ(canvas.max.y - canvas.min.y, 50.0f);
}

// The preview as the sampler gives it at a pixel centre: the four nearest texels' colours
// interpolated (clamped at the edges), tinted to alpha 155 over the canvas.
Rgb expectedCoverage(const App& app, glm::vec2 pixelCentre) {
  const int n = app.renderer.coverageResolution;
  const std::array<float, 4>& b = app.coverage.coveragePreviewBounds;
  const PlanPoint q = PlanTransform{app.plan.planCanvasPos, app.plan}.screenToPlan(pixelCentre);
  // Texel centres lie at half steps, hence the - 0.5. With n = 4, a point halfway across gives 0.5
  // x 4 - 0.5 = 1.5, an even mix of texels 1 and 2.
  const float tx = (q.x - b[0]) / (b[2] - b[0]) * float(n) - 0.5f;
  const float ty = (q.y - b[1]) / (b[3] - b[1]) * float(n) - 0.5f;
  // floor and not a plain cast: at -0.3 it gives -1, both neighbours clamp to texel 0 and the
  // fraction stays between 0 and 1. A cast would give 0 and a fraction of -0.3.
  const int c0 = int(std::floor(tx));
  const int r0 = int(std::floor(ty));
  auto texel = [&](int c, int r) {
    c = std::clamp(c, 0, n - 1);
    r = std::clamp(r, 0, n - 1);
    // Powers become colours before they are mixed, as the sampler mixes colours. Mixing the powers
    // first would give other shades wherever the ramp is not linear.
    return unpack(colorRamp(app.coverage.coveragePowers[std::size_t(r) * n + c], 255,
                            app.viewSettings.coverageLowDbm, app.viewSettings.coverageHighDbm));
  };
  const float fx = tx - float(c0);
  const float fy = ty - float(r0);
  const Rgb top = mix(texel(c0, r0), texel(c0 + 1, r0), fx);
  const Rgb bottom = mix(texel(c0, r0 + 1), texel(c0 + 1, r0 + 1), fx);
  return mix(kCanvasRgb, mix(top, bottom, fy), 155.0f / 255.0f);
}

// The received power of the ray model at every texel centre, as the radio map holds it.
void coverFromRayModel(App& app) {
  const int n = app.renderer.coverageResolution;
  const std::array<float, 4> b = coverageBounds(app.document.project, std::nullopt);
  app.coverage.coveragePowers.assign(std::size_t(n) * n, 0.0f);
  const float height = app.document.project.currentReceiver.position.z;
  sharedWorkerPool().parallelFor(std::size_t(n) * n, 256, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      // Rows of n, starting at the low corner. With n = 4, index 6 is column 2 of row 1, so x lies
      // 2.5 / 4 of the way across. expectedCoverage reads the powers in the same order.
      const PlanPoint p{b[0] + (float(i % n) + 0.5f) * (b[2] - b[0]) / float(n),
                        b[1] + (float(i / n) + 0.5f) * (b[3] - b[1]) / float(n)};
      app.coverage.coveragePowers[i] = receivedPower(app.document.project, p, height);
    }
  });
  app.coverage.coveragePreviewBounds = b;
}

TEST(GpuPlanCanvas, TheApartmentAndItsCoverageLieWhereTheTransformPutsThem) {
  GpuUiHarness ui(ImVec2(900, 760));
  App& app = ui.app();
  app.document.project = apartmentSample();
  coverFromRayModel(app);
  ASSERT_TRUE(uploadCoveragePreview(app.coverage, app.viewSettings, app.renderer));
  hostPlan(ui, {840.0f, 700.0f});
  ui.frames(2);
  ui.writeScreenshot("plan-apartment-coverage");
  const Frame frame{ui.pixels(), 900};
  const PlanTransform transform{app.plan.planCanvasPos, app.plan};
  auto pixel = [&](PlanPoint p) { return glm::floor(transform.planToScreen(p)); };

  // Structure: the outer concrete walls, the partition, the closed window and the open door
  // with its leaf swung into the living room.
  EXPECT_LT(distance(frame.at(pixel({10.0f, 2.25f})), kWallRgb), 3.0f);
  EXPECT_LT(distance(frame.at(pixel({6.0f, 6.25f})), kWallRgb), 3.0f);
  EXPECT_LT(distance(frame.at(pixel({3.0f, 0.0f})), kWindowRgb), 3.0f);
  EXPECT_LT(frame.nearest(pixel({6.0f, 2.4f}), kDoorRgb), 45.0f);
  EXPECT_GT(distance(frame.at(pixel({6.0f, 2.4f})), kWallRgb), 60.0f);  // the gap in the partition
  EXPECT_LT(frame.nearest(pixel({5.5f, 1.9f}), kDoorRgb), 45.0f);
  // Nothing swings into the bedroom: only the coverage shows there.
  const glm::vec2 mirrored = pixel({6.25f, 1.9f});
  EXPECT_LT(distance(frame.at(mirrored), expectedCoverage(app, mirrored + glm::vec2(0.5f))), 4.0f);
  // Furniture covers the coverage under it almost opaquely (the table lies under its room's
  // label, which wins the place).
  const PlanPoint furniture[] = {{2.4f, 6.1f}, {7.3f, 7.0f}, {8.6f, 1.5f}};
  for (const PlanPoint p : furniture) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<float>{p.x, p.y}));
    EXPECT_LT(distance(frame.at(pixel(p)), kFurnitureRgb), 12.0f);
  }
  // The coverage, between grid lines, away from walls, furniture and labels.
  const PlanPoint open[] = {{4.25f, 1.25f}, {1.25f, 2.25f},  {8.75f, 2.75f}, {4.75f, 7.25f},
                            {9.25f, 7.75f}, {-0.75f, 4.25f}, {10.75f, 8.75f}};
  // The last two points lie outside the flat but inside the rectangle from -1 to 11 and -1 to 9,
  // where coverage is still drawn.
  for (const PlanPoint p : open) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<float>{p.x, p.y}));
    const glm::vec2 at = pixel(p);
    EXPECT_LT(distance(frame.at(at), expectedCoverage(app, at + glm::vec2(0.5f))), 4.0f);
  }
  // Outside the coverage rectangle only the canvas shows.
  const glm::vec2 outside = pixel({-1.25f, 4.25f});
  // A point 0.25 m outside the rectangle may fall off the canvas, and the colour check would then
  // look at something else.
  ASSERT_GT(outside.x, app.plan.planCanvasPos.x);
  EXPECT_LT(distance(frame.at(outside), kCanvasRgb), 2.0f);

  // The preview is sampled through the renderer's sampler, then the state is reset.
  const ImDrawList* plan = nullptr;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; i < data->CmdListsCount; ++i)
    if (std::string_view(data->CmdLists[i]->_OwnerName).find("Plan") != std::string_view::npos)
      plan = data->CmdLists[i];
  ASSERT_NE(plan, nullptr);
  const ImVector<ImDrawCmd>& commands = plan->CmdBuffer;
  int image = -1;
  for (int i = 0; i < commands.Size; ++i)
    if (commands[i].TextureId == imguiTextureId(app.coverage.coveragePreview) &&
        !commands[i].UserCallback)
      image = i;
  // More than 0 rules out both no match (-1) and a first command, since the one before is read
  // below; the next line guards the one after.
  ASSERT_GT(image, 0);
  ASSERT_LT(image + 1, commands.Size);
  // A callback sets the sampler just before the image, through a pointer to the renderer's own
  // one, so that has to outlive the drawing. The reset after it keeps the sampler from reaching
  // later commands.
  EXPECT_EQ(commands[image - 1].UserCallback, &bindImguiSampler);
  EXPECT_EQ(commands[image - 1].UserCallbackData, &app.renderer.linearSampler);
  EXPECT_EQ(commands[image + 1].UserCallback, ImDrawCallback_ResetRenderState);
}

}  // namespace
}  // namespace pelk::testing
