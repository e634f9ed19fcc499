#include <glm/common.hpp>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/app_coverage.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_selection.hpp"
#include "app/app_wave_field.hpp"
#include "field2d/field_stepping.hpp"
#include "files/builtin_projects.hpp"
#include "i18n/translation.hpp"
#include "render/orbit_camera.hpp"
#include "temp_folder.hpp"
#include "ui/main_views.hpp"
#include "ui/ui_harness.hpp"
#include "ui/view_panels.hpp"

namespace pelk::testing {
namespace {

using namespace std::chrono_literals;

constexpr ImGuiWindowFlags kHostFlags =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
constexpr glm::vec3 kEmitterMarkerTop{2.0f, 1.27f, 2.0f};  // the apartment's router

ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

// The 3D view alone in a window, as the 3D-only view lays it out.
void hostScene(UiHarness& ui, glm::vec2 size) {
  ui.draw = [size](App& app) {
    TestWindow window("Main", ImVec2(size.x + 40.0f, size.y + 40.0f), ImVec2(0, 0), kHostFlags);
    scene(sceneViewRecords(app), size);
  };
}

// The plan and the 3D view side by side, as the split view lays them out.
void hostSplit(UiHarness& ui, glm::vec2 plan, glm::vec2 scene) {
  ui.draw = [plan, scene](App& app) {
    TestWindow window("Main", ImVec2(plan.x + scene.x + 40.0f, std::max(plan.y, scene.y) + 40.0f),
                      ImVec2(0, 0), kHostFlags);
    planView(planViewRecords(app), plan);
    ImGui::SameLine();
    pelk::scene(sceneViewRecords(app), scene);
  };
}

// The apartment with its coverage and paths, as the program starts.
void loadApartment(App& app) {
  app.document.project = apartmentSample();
  discardEdit(app.document);
  ASSERT_TRUE(updateField(app));
}

// Screen point of a scene point in the image as last rendered, and the scene point under a
// screen point at a depth (0 near, 1 far).
glm::vec2 onScreen(const App& app, glm::vec3 point) {
  const glm::vec2 size = app.sceneView.sceneViewportSize;
  return app.sceneView.sceneViewportMin +
         glm::vec2(projectToScreen(app.renderer.viewProjection, point, int(size.x), int(size.y)));
}
glm::vec3 underScreen(const App& app, glm::vec2 screen, float depth = 0.5f) {
  const glm::vec2 size = app.sceneView.sceneViewportSize;
  return unprojectFromScreen(app.renderer.viewProjection,
                             glm::vec3(screen - app.sceneView.sceneViewportMin, depth), int(size.x),
                             int(size.y));
}

void expectAt(glm::vec2 actual, glm::vec2 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

struct Pixel {
  int r, g, b;
};
Pixel pixelAt(const GpuUiHarness& ui, glm::vec2 screen) {
  const std::vector<std::uint8_t> rgba = ui.pixels();
  const std::size_t i =
      (std::size_t(screen.y) * std::size_t(ui.display().x) + std::size_t(screen.x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2]};
}
// The router's marker is drawn unlit in its green.
bool emitterMarkerAt(const GpuUiHarness& ui, glm::vec2 screen) {
  const Pixel p = pixelAt(ui, screen);
  return p.g > p.r + 50 && p.g > 150;
}

class GpuMainViewport : public GpuUiTest {
 protected:
  void SetUp() override {
    loadApartment(app());
    hostScene(ui, {760.0f, 560.0f});
    ui.frame();
    ASSERT_TRUE(app().sceneView.sceneRenderError.empty()) << app().sceneView.sceneRenderError;
  }
  App& app() { return ui.app(); }
  OrbitCamera& camera() { return app().renderer.camera; }
  glm::vec2 inImage(float x, float y) {
    return glm::floor(app().sceneView.sceneViewportMin + glm::vec2(x, y));
  }
};

TEST_F(GpuMainViewport, TheSceneImageIsUprightWhereTheCameraProjects) {
  EXPECT_TRUE(emitterMarkerAt(ui, onScreen(app(), kEmitterMarkerTop)));
  // Mirrored top to bottom, the marker would lie elsewhere.
  const glm::vec2 at = onScreen(app(), kEmitterMarkerTop) - app().sceneView.sceneViewportMin;
  EXPECT_FALSE(
      emitterMarkerAt(ui, app().sceneView.sceneViewportMin +
                              glm::vec2(at.x, app().sceneView.sceneViewportSize.y - at.y)));
}

TEST_F(GpuMainViewport, ALeftDragOrbitsWithinThePitchLimits) {
  struct Case {
    const char* name;
    glm::vec2 drag;
    float yaw, pitch;
    bool routerSeen;  // not from just above the floor, behind the outer walls
  };
  const Case cases[] = {
      {"turn right and lower", {120.0f, -40.0f}, 0.75f + 1.2f, 0.8f - 0.32f, true},
      {"down past the top limit", {0.0f, 200.0f}, 0.75f, 1.5f, true},
      {"up past the low limit", {-60.0f, -120.0f}, 0.75f - 0.6f, 0.12f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera() = OrbitCamera{};
    app().viewTools.tourPlaying = true;
    const glm::vec2 from = inImage(300.0f, 300.0f);
    ui.drag(im(from), im(from + c.drag), 4);
    EXPECT_NEAR(camera().yaw, c.yaw, 1e-5f);
    EXPECT_NEAR(camera().pitch, c.pitch, 1e-5f);
    EXPECT_FALSE(app().viewTools.tourPlaying);
    // The next frame shows the scene from there: the router's marker where it now projects.
    ui.frame();
    if (c.routerSeen) {
      EXPECT_TRUE(emitterMarkerAt(ui, onScreen(app(), kEmitterMarkerTop)));
    }
  }
}

TEST_F(GpuMainViewport, ARightDragPansTheSceneWithThePointer) {
  const glm::vec2 from = inImage(250.0f, 200.0f);
  const glm::vec3 grabbed = underScreen(app(), from);
  ui.drag(im(from), im(from + glm::vec2(120.0f, -80.0f)), 4, MouseButton::right);
  ui.frame();
  expectAt(onScreen(app(), grabbed), from + glm::vec2(120.0f, -80.0f), 0.05f);
  EXPECT_FLOAT_EQ(camera().distance, 20.0f);
}

TEST_F(GpuMainViewport, ZoomKeepsThePointUnderTheMouseOrTheDragStart) {
  const glm::vec2 mouse = inImage(520.0f, 150.0f);
  glm::vec3 held = underScreen(app(), mouse);
  ui.wheel(im(mouse), 1.0f);
  EXPECT_NEAR(camera().distance, 20.0f / 1.1f, 1e-4f);
  ui.frame();
  expectAt(onScreen(app(), held), mouse, 0.05f);

  // 100 px upward with the middle button at half sensitivity: e^-0.4 about the press point.
  app().preferences.smoothZoomSensitivity = 0.5f;
  const glm::vec2 press = inImage(150.0f, 420.0f);
  held = underScreen(app(), press);
  const float before = camera().distance;
  ui.drag(im(press), im(press - glm::vec2(40.0f, 100.0f)), 5, MouseButton::middle);
  EXPECT_NEAR(camera().distance, before * std::exp(-0.4f), before * 1e-4f);
  ui.frame();
  expectAt(onScreen(app(), held), press, 0.05f);
}

TEST_F(GpuMainViewport, TheZoomStaysWithinItsLimits) {
  const glm::vec2 centre = inImage(380.0f, 260.0f);
  ui.wheel(im(centre), 60.0f);
  EXPECT_FLOAT_EQ(camera().distance, 0.25f);
  ui.wheel(im(centre), -200.0f);
  EXPECT_FLOAT_EQ(camera().distance, 10000.0f);
  // The wheel outside the image does nothing.
  ui.wheel(ImVec2(5.0f, 5.0f), 3.0f);
  EXPECT_FLOAT_EQ(camera().distance, 10000.0f);
}

TEST_F(GpuMainViewport, ATourPlaysToItsEndAndAGestureStopsIt) {
  hostScene(ui, {600.0f, 360.0f});  // many frames: a small view renders fast
  ui.frame();
  Viewpoint a, b;
  a.yaw = 0.0f;
  b.yaw = 1.0f;
  b.zoom = 40.0f;
  b.pan = {1.0f, 0.0f, 2.0f};
  app().viewTools.tourViewpoints = {a};
  app().viewTools.tourPlaying = true;
  ui.frames(3);
  EXPECT_EQ(app().viewTools.tourElapsed, 0.0f);  // one viewpoint never plays
  EXPECT_EQ(camera().yaw, 0.75f);

  app().viewTools.tourViewpoints = {a, b};
  app().viewTools.tourSeconds = 2.0f;
  ui.frames(30);
  EXPECT_NEAR(app().viewTools.tourElapsed, 0.5f, 1e-5f);
  const Viewpoint quarter =
      evaluateCameraTour(app().viewTools.tourViewpoints, app().viewTools.tourElapsed / 2.0f);
  EXPECT_EQ(camera().yaw, quarter.yaw);
  EXPECT_EQ(camera().distance, quarter.zoom);
  EXPECT_EQ(camera().pan, quarter.pan);
  ui.frames(95);
  EXPECT_FLOAT_EQ(app().viewTools.tourElapsed, 2.0f);
  EXPECT_FALSE(app().viewTools.tourPlaying);
  EXPECT_FLOAT_EQ(camera().yaw, 1.0f);
  EXPECT_FLOAT_EQ(camera().distance, 40.0f);

  app().viewTools.tourElapsed = 0.0f;
  app().viewTools.tourPlaying = true;
  ui.wheel(im(inImage(60.0f, 40.0f)), 1.0f);
  EXPECT_FALSE(app().viewTools.tourPlaying);
  app().viewTools.tourPlaying = true;
  ui.clickItem("Reset camera");
  EXPECT_FALSE(app().viewTools.tourPlaying);
  EXPECT_EQ(camera().yaw, 0.75f);
  EXPECT_EQ(camera().pitch, 0.8f);
  EXPECT_EQ(camera().distance, 20.0f);
  EXPECT_EQ(camera().pan, glm::vec3(0.0f));
}

TEST_F(GpuMainViewport, AFailedRenderShowsTheRetryUntilPressed) {
  app().waveField.fieldPlaying = true;
  app().viewTools.tourPlaying = true;
  app().renderer.testFailureLabel = "Scene draw passes";
  camera().yaw += 0.1f;  // something to render
  ui.frame();
  EXPECT_FALSE(app().sceneView.sceneRenderError.empty());
  EXPECT_FALSE(app().waveField.fieldPlaying);
  EXPECT_FALSE(app().viewTools.tourPlaying);
  EXPECT_EQ(ui.findItem("scene_view"), nullptr);
  // No render is tried while the message stands: a failure armed again is never reached.
  app().renderer.testFailureLabel = "Scene draw passes";
  ui.frames(3);
  ASSERT_NE(ui.findItem("Retry 3D view"), nullptr);
  EXPECT_EQ(app().renderer.testFailureLabel, "Scene draw passes");

  app().renderer.testFailureLabel.clear();
  ui.clickItem("Retry 3D view");
  ui.frame();
  EXPECT_TRUE(app().sceneView.sceneRenderError.empty());
  ASSERT_NE(ui.findItem("scene_view"), nullptr);
  ui.frame();
  EXPECT_TRUE(emitterMarkerAt(ui, onScreen(app(), kEmitterMarkerTop)));
}

TEST_F(GpuMainViewport, TheImageIsRenderedAgainOnlyWhenWhatItShowsChanges) {
  const auto version = [&] {
    return glTextureContentVersion(app().renderer.sceneTexture.handle.name);
  };
  std::uint64_t shown = version();
  ui.frames(3);
  EXPECT_EQ(version(), shown);  // an idle view rests
  struct Case {
    const char* name;
    std::function<void(App&)> change;
  };
  const Case cases[] = {
      {"camera", [](App& a) { a.renderer.camera.pitch += 0.05f; }},
      {"pulse time", [](App& a) { a.waveField.fieldTime += 0.5f; }},
      {"view setting", [](App& a) { a.viewSettings.rendering.materials = false; }},
      {"layer", [](App& a) { a.plan.showFurniture = false; }},
      {"the coverage of a stronger router",
       [](App& a) {
         a.document.project.primarySource.power += 6.0f;
         updateField(a);
         testing::finishCoverage(a);
       }},
      {"moved wall and its coverage",
       [](App& a) {
         a.document.project.walls[4].b.y -= 0.5f;
         updateField(a);
         testing::finishCoverage(a);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(app());
    ui.frame();
    EXPECT_NE(version(), shown);
    shown = version();
    ui.frame();
    EXPECT_EQ(version(), shown);
  }
  // Walls fading out of the way take a few tenths of a second, rendered all along; then the
  // view rests again.
  app().viewSettings.revealInterior = true;
  int renders = 0;
  for (int quiet = 0; quiet < 3;) {  // a view that never rests runs into the test's timeout
    ui.frame();
    quiet = version() == shown ? quiet + 1 : 0;
    renders += version() != shown;
    shown = version();
  }
  EXPECT_GT(renders, 2);
}

// A paused 2D field is a still picture as well: its surface is rendered again only when the field
// steps on or restarts, or the surface is shown otherwise.
TEST_F(GpuMainViewport, APausedFieldRestsUntilItStepsOrIsShownOtherwise) {
  ui.draw = [](App& app) {
    TestWindow window("Main", ImVec2(640.0f, 440.0f), ImVec2(0, 0), kHostFlags);
    app.fieldStep();  // as the main window steps it before the views
    scene(sceneViewRecords(app), {600.0f, 400.0f});
  };
  App& a = app();
  setContinuousField(a, true);
  a.waveField.fieldPlaying = false;
  ui.frame();  // the study, which starts its clock at 0
  // The field may take a few frames to reach its clock on a loaded machine.
  const auto catchUp = [&] {
    const FieldStepper& f = a.renderer.field;
    for (int frame = 0; frame < 100 && f.stepCount != fieldTargetStep(a.waveField.fieldTime,
                                                                      f.study.dt);
         ++frame)
      ui.frame();
  };
  a.waveField.fieldTime = 0.3f;  // a few steps, so that the surface shows a field
  catchUp();
  ASSERT_GT(a.renderer.field.stepCount, 0u);
  const auto version = [&] {
    return glTextureContentVersion(a.renderer.sceneTexture.handle.name);
  };
  std::uint64_t shown = version();
  ui.frames(3);
  EXPECT_EQ(version(), shown);
  struct Case {
    const char* name;
    std::function<void(App&)> change;
  };
  const Case cases[] = {
      {"a step", [](App& a) { a.waveField.fieldTime += 0.1f; }},
      {"contrast", [](App& a) { a.viewSettings.fieldSettings.contrast += 4.0f; }},
      {"raised", [](App& a) { a.viewSettings.fieldSettings.raised = true; }},
      {"restart", [](App& a) { a.waveField.fieldTime = 0.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(a);
    ui.frame();
    EXPECT_NE(version(), shown);
    catchUp();
    shown = version();
    ui.frames(2);
    EXPECT_EQ(version(), shown);
  }
}

TEST_F(GpuMainViewport, EachFieldViewTurnsTheOthersOff) {
  hostScene(ui, {900.0f, 200.0f});
  ui.frame();
  App& a = app();
  a.plan.tool = 7;
  a.coverage.receiverPathsOpen = true;
  a.waveField.fieldTime = 30.0f;
  a.viewSettings.heightSlice = true;
  a.viewSettings.radioMap = true;
  a.viewSettings.field = true;
  a.volumetricOpen = true;
  ui.clickItem("Architectural field");
  EXPECT_TRUE(a.viewSettings.architecturalVolume);
  EXPECT_FALSE(a.viewSettings.radioMap);
  EXPECT_FALSE(a.viewSettings.heightSlice);
  EXPECT_FALSE(a.viewSettings.field);
  EXPECT_FALSE(a.volumetricOpen);
  EXPECT_FALSE(a.coverage.receiverPathsOpen);
  EXPECT_EQ(a.plan.tool, 0);
  EXPECT_EQ(a.waveField.fieldTime, 0.0f);
  EXPECT_TRUE(a.waveField.fieldPlaying);  // the architectural waves start at once

  ui.clickItem("3D radio map");
  EXPECT_TRUE(a.viewSettings.radioMap);
  EXPECT_FALSE(a.viewSettings.architecturalVolume);
  EXPECT_FALSE(a.waveField.fieldPlaying);
  // Turning a view off changes nothing else.
  a.viewSettings.heightSlice = true;
  a.plan.tool = 9;
  a.waveField.fieldTime = 12.0f;
  ui.clickItem("3D radio map");
  EXPECT_FALSE(a.viewSettings.radioMap);
  EXPECT_TRUE(a.viewSettings.heightSlice);
  EXPECT_EQ(a.plan.tool, 9);
  EXPECT_EQ(a.waveField.fieldTime, 12.0f);

  // The local field turns the other two views off and blocks "Move objects".
  a.viewSettings.architecturalVolume = true;
  a.viewSettings.radioMap = true;
  ui.clickItem("Local field");
  EXPECT_TRUE(a.liveFieldDisplay.volumetric);
  EXPECT_TRUE(a.volumetricOpen);
  EXPECT_FALSE(a.viewSettings.architecturalVolume);
  EXPECT_FALSE(a.viewSettings.radioMap);
  EXPECT_FALSE(a.viewSettings.heightSlice);
  ui.frame();
  ui.clickItem("Move objects");
  EXPECT_FALSE(a.sceneView.moveObjectsMode);
  toggleLocalField(fieldViewSwitchRecords(a));
  EXPECT_FALSE(a.liveFieldDisplay.volumetric);
  EXPECT_FALSE(a.volumetricOpen);
}

TEST_F(GpuMainViewport, TheModeButtonsSwitchAndTellWhenThePreferenceIsNotSaved) {
  ui.clickItem("Move objects");
  EXPECT_TRUE(app().sceneView.moveObjectsMode);
  EXPECT_EQ(app().mainWindow.status, "Ready");
  const RecordedItem& move = ui.item("Move objects");
  expectAt(app().sceneView.interactionButtonCentres[1],
           (glm::vec2(move.min.x, move.min.y) + glm::vec2(move.max.x, move.max.y)) * 0.5f, 0.01f);
  // A left drag in Move objects mode still orbits where no object takes it.
  const float yaw = camera().yaw;
  ui.drag(im(inImage(300.0f, 300.0f)), im(inImage(350.0f, 300.0f)), 2);
  EXPECT_NEAR(camera().yaw, yaw + 0.5f, 1e-5f);

  // A file where the folder should be: not even root can write there.
  const test::TempFolder temp;
  app().preferences.preferencesPath = temp.write("a file", "x") / "preferences.json";
  ui.clickItem("Camera");
  EXPECT_FALSE(app().sceneView.moveObjectsMode);
  EXPECT_EQ(app().mainWindow.status,
            "Interaction mode changed, but the preference could not be saved.");
}

// A column too narrow for the view buttons folds them into "View modes" and keeps most of its
// height for the image; a wide one shows them as before.
TEST(GpuMainViewportLayout, ANarrowColumnFoldsTheViewButtonsAndKeepsItsImage) {
  struct Case {
    const char* name;
    float width;
    std::int32_t language;
    float textScale;
    bool folded;
  };
  const Case cases[] = {
      {"wide, English", 1500.0f, kEnglish, 1.0f, false},
      {"split column, French, large text", 390.0f, kFrench, 1.25f, true},
      {"very narrow, English", 120.0f, kEnglish, 1.0f, true},
  };
  const float height = 500.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    interfaceLanguage = c.language;
    GpuUiHarness ui(ImVec2(1600, 700));
    ImGui::GetIO().FontGlobalScale = c.textScale;
    App& app = ui.app();
    hostScene(ui, {c.width, height});
    ui.frames(2);
    EXPECT_EQ(ui.findItem("View modes") != nullptr, c.folded);
    EXPECT_EQ(ui.findItem("Local field") == nullptr, c.folded);
    EXPECT_GE(app.sceneView.sceneViewportSize.y, 0.5f * height);
    if (c.folded) {
      ui.clickItem("View modes");
      ui.frame();
    }
    // The buttons work by their identifiers, folded or not.
    ui.clickItem("Local field");
    EXPECT_TRUE(app.liveFieldDisplay.volumetric);
    ui.frame();
    if (c.language == kFrench) ui.writeScreenshot("scene-view-modes-folded-fr");
  }
  interfaceLanguage = kEnglish;
}

TEST(GpuMainViewportFraming, FocusFramesOneEmitterAndASelectionInBothViews) {
  GpuUiHarness ui(ImVec2(1600, 900));
  App& app = ui.app();
  loadApartment(app);
  hostSplit(ui, {760.0f, 820.0f}, {760.0f, 820.0f});
  ui.frame();
  struct Case {
    const char* name;
    std::vector<ElementRef> selection;
  };
  const Case cases[] = {
      {"the router", {{ElementKind::emitter, "primary"}}},
      {"the router, the receiver and the sofa",
       {{ElementKind::emitter, "primary"},
        {ElementKind::receiver, app.document.project.currentReceiver.id},
        {ElementKind::furniture, app.document.project.furniture[1].id}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.selection.multiSelection = c.selection;
    ASSERT_TRUE(focusSelection(app));
    ui.frames(2);
    EXPECT_FALSE(app.plan.planRefitPending);
    EXPECT_FALSE(app.sceneView.sceneRefitPending);
    glm::vec2 planLow(std::numeric_limits<float>::max()), planHigh(-planLow);
    glm::vec2 sceneLow = planLow, sceneHigh = planHigh;
    const PlanTransform transform{app.plan.planCanvasPos, app.plan};
    for (const glm::vec3& p : app.sceneView.focusPoints) {
      planLow = glm::min(planLow, transform.planToScreen({p.x, p.z}));
      planHigh = glm::max(planHigh, transform.planToScreen({p.x, p.z}));
      sceneLow = glm::min(sceneLow, onScreen(app, p));
      sceneHigh = glm::max(sceneHigh, onScreen(app, p));
    }
    expectAt((planLow + planHigh) * 0.5f, app.plan.planCanvasPos + app.plan.planCanvasSize * 0.5f,
             0.5f);
    expectAt((sceneLow + sceneHigh) * 0.5f, app.sceneView.sceneViewportCentre, 0.5f);
    const glm::vec2 fill = (sceneHigh - sceneLow) / app.sceneView.sceneViewportSize;
    EXPECT_NEAR(std::max(fill.x, fill.y), 0.82f, 0.01f);
    if (c.selection.size() == 1) {
      EXPECT_FLOAT_EQ(app.plan.planZoom, 180.0f);  // 2 m at least, at most 180 px per m
      EXPECT_TRUE(emitterMarkerAt(ui, onScreen(app, kEmitterMarkerTop)));
    }
  }
  ui.writeScreenshot("split-view-framed");
}

TEST(GpuMainViewportScreens, TheSplitViewOfTheDefaultProject) {
  GpuUiHarness ui(ImVec2(1600, 900));
  App& app = ui.app();
  loadApartment(app);
  app.waveField.fieldTime = 22.0f;
  hostSplit(ui, {760.0f, 820.0f}, {760.0f, 820.0f});
  ui.frames(2);
  EXPECT_TRUE(app.sceneView.sceneRenderError.empty());
  EXPECT_TRUE(emitterMarkerAt(ui, onScreen(app, kEmitterMarkerTop)));
  ui.writeScreenshot("split-view");
}

}  // namespace
}  // namespace pelk::testing
