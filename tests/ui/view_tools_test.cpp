/*
 * Clicks, drags and types in the 3D scene and its tools window, then checks the App state and the
 * drawn items that result. The first two tests call the path choice and the section box directly.
 * The ViewTools tests look at state and items, while the GpuViewTools tests compute a field and
 * use the rendered view-projection to turn world points into pointer positions. Items are looked
 * up in what was last drawn, so a frame is run between a change and the lookup. World y points up,
 * and plan y becomes world z.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/app_coverage.hpp"
#include "app/app_fixtures.hpp"
#include "files/builtin_projects.hpp"
#include "radio/ray_paths.hpp"
#include "render/orbit_camera.hpp"
#include "ui/main_views.hpp"
#include "ui/radio_map_fixture.hpp"
#include "ui/ui_harness.hpp"
#include "ui/view_tools.hpp"

namespace pelk::testing {
namespace {

constexpr ImGuiWindowFlags kHostFlags =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
constexpr const char* kTools = "3D tools";

// Replaces the harness's draw callback, which outlives this call, so the size is captured by
// value. The window starts at the origin and is 40 pixels larger each way: 760 by 520 gives 800 by
// 560.
void hostScene(UiHarness& ui, glm::vec2 size) {
  ui.draw = [size](App& app) {
    ++app.document.frameSerial;  // as the App's frame does
    TestWindow window("Main", ImVec2(size.x + 40.0f, size.y + 40.0f), ImVec2(0, 0), kHostFlags);
    scene(sceneViewRecords(app), size);
  };
}

TEST(DisplayedPaths, TheStrongestFiniteOnesAboveTheMinimumFirst) {
  std::vector<RadioPath> paths(6);
  // The NaN at index 2 and the -95 at index 0 fall out under a minimum of -90. By falling power
  // the rest are 5, 1, 4, 3, so a limit of 3 cuts off index 3 at -89.5, and a limit of 5 still
  // gives four.
  const float powers[] = {-95.0f, -60.0f, NAN, -89.5f, -70.0f, -50.0f};
  for (std::size_t i = 0; i < paths.size(); ++i) paths[i].power = powers[i];
  ViewSettings view;
  view.pathLimit = 3;
  view.minimumPathDbm = -90.0f;
  EXPECT_EQ(displayedPaths(paths, view), (std::vector<int32_t>{5, 1, 4}));
  view.pathLimit = 5;
  EXPECT_EQ(displayedPaths(paths, view), (std::vector<int32_t>{5, 1, 4, 3}));
}

TEST(SectionBox, SpansTheWallsAndEmittersOrThePlanBounds) {
  Project p = closedRoom();
  p.primarySource.pos = {5.0f, 1.0f};  // outside the room
  // With walls present the wide plan bounds are ignored. The emitter at x = 5 reaches past the
  // room, so high.x is 5 plus a 0.1 m margin.
  SectionBox box = sectionBox(p, {-1.0f, -1.0f, 11.0f, 9.0f});
  EXPECT_FLOAT_EQ(box.low.x, -0.1f);
  EXPECT_FLOAT_EQ(box.high.x, 5.1f);
  EXPECT_FLOAT_EQ(box.low.z, -0.1f);
  EXPECT_FLOAT_EQ(box.high.z, 3.1f);
  EXPECT_FLOAT_EQ(box.low.y, 0.03f);
  EXPECT_FLOAT_EQ(box.high.y, 2.67f);
  // A wall above the ceiling raises the top, unless the horizontal surfaces are drawn.
  p.walls[0].height = 3.5f;
  EXPECT_FLOAT_EQ(sectionBox(p, {}).high.y, 3.47f);
  p.horizontalSurfaces = true;
  EXPECT_FLOAT_EQ(sectionBox(p, {}).high.y, 2.67f);
  p.walls.clear();
  // With no walls left the plan bounds are taken without a margin. Their order is low x, low z,
  // high x, high z, so low.z is -2 and high.x is 11.
  box = sectionBox(p, {-1.0f, -2.0f, 11.0f, 9.0f});
  EXPECT_FLOAT_EQ(box.low.z, -2.0f);
  EXPECT_FLOAT_EQ(box.high.x, 11.0f);
}

class ViewTools : public UiTest {
 protected:
  void SetUp() override {
    app().document.project = closedRoom();
    discardEdit(app().document);
    hostScene(ui, {760.0f, 520.0f});
    ui.frame();
  }
  App& app() { return ui.app(); }
  ViewSettings& view() { return app().viewSettings; }
  // Opens the window with one of its sections, which stays open from an earlier test.
  void openTools(const char* section, const char* firstItem) {
    // A section header toggles, so it is clicked only while the section's first item is absent; a
    // click on an open one would fold it. Appearance is folded by the opposite check.
    app().viewTools.viewToolsOpen = true;
    ui.frames(2);
    if (ui.findItem("Walls##appearance", kTools)) click("Appearance");  // room for the others
    if (!ui.findItem(firstItem, kTools)) click(section);
    ui.frame();
  }
  // Over the scene image the tools window takes a click once the pointer has rested on it.
  void click(const char* key, MouseButton button = MouseButton::left,
             std::string_view window = kTools) {
    const ImVec2 at = UiHarness::centre(ui.item(key, window));
    ui.moveMouse(at);
    ui.click(at, button);
  }
  InterfaceLanguage english{kEnglish};
};

TEST_F(ViewTools, TheHeightSliceButtonTurnsTheFieldViewsOff) {
  view().architecturalVolume = true;
  app().plan.showCoverage = false;
  app().plan.tool = 7;
  app().coverage.receiverPathsOpen = true;
  app().waveField.fieldPlaying = true;
  ui.frame();
  ui.clickItem("Height slice");
  EXPECT_TRUE(view().heightSlice);
  EXPECT_FALSE(view().architecturalVolume);
  EXPECT_TRUE(app().plan.showCoverage);
  EXPECT_EQ(app().plan.tool, 0);
  EXPECT_FALSE(app().coverage.receiverPathsOpen);
  EXPECT_FALSE(app().waveField.fieldPlaying);
  EXPECT_TRUE(app().coverage.fieldDirty);
  ui.frame();
  EXPECT_TRUE(ui.findItem("Slice height / m"));
  ui.clickItem("Height slice");
  EXPECT_FALSE(view().heightSlice);
  ui.frame();
  EXPECT_FALSE(ui.findItem("Slice height / m"));
}

TEST_F(ViewTools, SlicePresetsFollowTheCeiling) {
  struct Case {
    float ceiling;
    const char* button;
    float height;
  };
  // Desk is 1.2 m but no higher than the ceiling, so 1.0 under a 1.0 m ceiling. Ceiling lies 0.1 m
  // below it: 2.6 under 2.7 and 0.9 under 1.0. Floor is 0.1 m for both.
  const Case cases[] = {{1.0f, "Desk", 1.0f},  {2.7f, "Desk", 1.2f},   {2.7f, "Ceiling", 2.6f},
                        {1.0f, "Ceiling", 0.9f}, {2.7f, "Floor", 0.1f}, {1.0f, "Floor", 0.1f}};
  view().heightSlice = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + std::to_string(c.ceiling));
    app().document.project.surfaceHeight = c.ceiling;
    // A height that no case expects, so a button that does nothing fails its check.
    view().sliceHeight = 0.5f;
    ui.frame();
    ui.clickItem(c.button);
    EXPECT_FLOAT_EQ(view().sliceHeight, c.height);
  }
  // Typed beyond the ceiling, the slider keeps the slice under it; imperial projects type feet.
  app().document.project.surfaceHeight = 2.7f;
  app().document.project.imperial = true;
  ui.frame();
  // In ImGui a click with ctrl held turns a slider into a text field, which accepts values beyond
  // the slider's ends.
  app().input.ctrl = true;
  ui.click(UiHarness::centre(ui.item("Slice height / ft")));
  app().input.ctrl = false;
  ui.pressKey(4, {.ctrl = true});
  // 3.28084 ft is 1 m: the field reads feet, while sliceHeight stays in metres.
  ui.typeText("3.28084");
  ui.pressKey(40);
  EXPECT_NEAR(view().sliceHeight, 1.0f, 1e-4f);
  app().input.ctrl = true;
  ui.click(UiHarness::centre(ui.item("Slice height / ft")));
  app().input.ctrl = false;
  ui.pressKey(4, {.ctrl = true});
  // 40 ft would be 12.19 m, so the value is clamped to the 2.7 m ceiling.
  ui.typeText("40");
  ui.pressKey(40);
  EXPECT_FLOAT_EQ(view().sliceHeight, 2.7f);
}

TEST_F(ViewTools, SavedViewpointsAreNamedInTheInterfaceLanguage) {
  struct Case {
    std::int32_t language;
    const char* name;
  };
  for (const Case c : {Case{kEnglish, "View 4"}, Case{kFrench, "Vue 4"}}) {
    SCOPED_TRACE(c.name);
    InterfaceLanguage language(c.language);
    // Three viewpoints are put back before each save, so the new name gets number 3 + 1 = 4 in
    // both passes. The same keys find the items in either language; the generated name is what
    // differs.
    app().viewTools.tourViewpoints.assign(3, Viewpoint{});
    openTools("Viewpoints and tour", "##view_name");
    app().renderer.camera.yaw = 1.25f;
    click("Save viewpoint");
    ASSERT_EQ(app().viewTools.tourViewpoints.size(), 4u);
    EXPECT_EQ(app().viewTools.tourViewpoints.back().name, c.name);
    EXPECT_FLOAT_EQ(app().viewTools.tourViewpoints.back().yaw, 1.25f);
    app().viewTools.viewToolsOpen = false;
    ui.frame();
  }
  // A typed name is kept and the field emptied; at 16 the button refuses.
  openTools("Viewpoints and tour", "##view_name");
  ui.click(UiHarness::centre(ui.item("##view_name", kTools)));
  ui.typeText("Kitchen");
  ui.frame();
  click("Save viewpoint");
  EXPECT_EQ(app().viewTools.tourViewpoints.back().name, "Kitchen");
  EXPECT_EQ(app().viewTools.viewNameBuffer[0], '\0');
  app().viewTools.tourViewpoints.resize(16);
  ui.frame();
  click("Save viewpoint");
  EXPECT_EQ(app().viewTools.tourViewpoints.size(), 16u);
}

TEST_F(ViewTools, TheTourPlaysFromTheFirstViewpointAndRowsMoveTheCamera) {
  Viewpoint first, second;
  first.name = "Door";
  first.yaw = 0.3f;
  first.zoom = 12.0f;
  second.name = "Window";
  second.yaw = 2.0f;
  second.zoom = 30.0f;
  app().viewTools.tourViewpoints = {first};
  openTools("Viewpoints and tour", "##view_name");
  click("Play tour");
  EXPECT_FALSE(app().viewTools.tourPlaying) << "one viewpoint makes no tour";

  app().viewTools.tourViewpoints.push_back(second);
  app().viewTools.tourSeconds = 2.0f;
  app().renderer.camera.yaw = 1.0f;
  ui.frame();
  // The start applies the first viewpoint at once: yaw goes from 1.0 to 0.3 while the elapsed time
  // is still 0.
  click("Play tour");
  EXPECT_TRUE(app().viewTools.tourPlaying);
  EXPECT_FLOAT_EQ(app().renderer.camera.yaw, 0.3f);
  EXPECT_FLOAT_EQ(app().viewTools.tourElapsed, 0.0f);
  // Thirty frames at 1/60 s make 0.5 s, and the 0.02 tolerance is a little over one frame.
  ui.frames(30);
  EXPECT_TRUE(ui.findItem("Stop tour", kTools));
  EXPECT_NEAR(app().viewTools.tourElapsed, 0.5f, 0.02f);  // the progress bar shows a quarter
  // Picking a row by hand ends the tour, which would otherwise go on moving the camera. The
  // viewpoint's zoom becomes the camera's distance.
  click("Window");
  EXPECT_FALSE(app().viewTools.tourPlaying);
  EXPECT_FLOAT_EQ(app().renderer.camera.yaw, 2.0f);
  EXPECT_FLOAT_EQ(app().renderer.camera.distance, 30.0f);

  // The context menu: move the second row up, then delete it.
  click("Window", MouseButton::right);
  ui.frame();
  click("Move up", MouseButton::left, {});
  ASSERT_EQ(app().viewTools.tourViewpoints.size(), 2u);
  EXPECT_EQ(app().viewTools.tourViewpoints[0].name, "Window");
  ui.frame();
  click("Window", MouseButton::right);
  ui.frame();
  click("Replace with current view", MouseButton::left, {});
  app().renderer.camera.yaw = 0.9f;
  click("Window", MouseButton::right);
  ui.frame();
  click("Delete", MouseButton::left, {});
  ASSERT_EQ(app().viewTools.tourViewpoints.size(), 1u);
  EXPECT_EQ(app().viewTools.tourViewpoints[0].name, "Door");
}

TEST_F(ViewTools, ASectionPlaneShowsTheArchitecturalFieldOrTheRadioMapProbe) {
  struct Case {
    bool radioMap;
    bool architectural;
    const char* probe;
    const char* other;
  };
  // The radio map decides the case: without it, choosing a plane turns the architectural volume on
  // and offers its point probe; with it, the volume stays off and the radio map's probe is
  // offered.
  for (const Case c : {Case{false, true, "Inspect a point", "Inspection probe"},
                       Case{true, false, "Inspection probe", "Inspect a point"}}) {
    SCOPED_TRACE(c.probe);
    // The previous pass leaves a section set, so each pass starts from default settings. Choosing
    // a plane must then clear both the height slice and the old probe.
    view() = ViewSettings{};
    view().radioMap = c.radioMap;
    view().heightSlice = true;
    app().viewTools.sectionProbeValid = true;
    openTools("Inspect the field", "Section plane");
    click("Section plane");
    ui.frame();
    click("Vertical Y", MouseButton::left, {});
    EXPECT_EQ(view().rendering.section, SceneSection::verticalY);
    EXPECT_EQ(view().architecturalVolume, c.architectural);
    EXPECT_FALSE(view().heightSlice);
    EXPECT_FALSE(app().viewTools.sectionProbeValid);
    ui.frame();
    EXPECT_TRUE(ui.findItem(c.probe, kTools));
    EXPECT_FALSE(ui.findItem(c.other, kTools));
    EXPECT_TRUE(ui.findItem("Plane position", kTools));
    app().viewTools.viewToolsOpen = false;
    ui.frame();
  }
}

// The real renderer, so that clicks and the handle go through the rendered view-projection.
class GpuViewTools : public GpuUiTest {
 protected:
  void SetUp() override {
    app().document.project = closedRoom();
    discardEdit(app().document);
    ASSERT_TRUE(updateField(app()));
    hostScene(ui, {760.0f, 520.0f});
    ui.frame();
    ASSERT_TRUE(app().sceneView.sceneRenderError.empty()) << app().sceneView.sceneRenderError;
  }
  App& app() { return ui.app(); }
  ViewSettings& view() { return app().viewSettings; }
  // Takes a world point and returns its place on the display: the projection gives pixels within
  // the scene viewport, and the viewport's corner is added. The matrix is that of the last
  // rendered frame, so a camera change needs a frame before this call.
  ImVec2 onScreen(glm::vec3 p) {
    const glm::vec2 s = app().sceneView.sceneViewportMin +
                        glm::vec2(projectToScreen(app().renderer.viewProjection, p,
                                                  int(app().sceneView.sceneViewportSize.x),
                                                  int(app().sceneView.sceneViewportSize.y)));
    return ImVec2(s.x, s.y);
  }
  void horizontalSection(float position) {
    view().architecturalVolume = true;
    view().rendering.section = SceneSection::horizontal;
    view().rendering.sectionPosition = position;
    app().viewTools.sectionProbeEnabled = true;
    ui.frame();
  }
  // Turns the section position, a fraction of the box's height, back into metres so that a test
  // can aim at the plane: 0.5 gives 0.03 + 2.64 / 2 = 1.35.
  float planeHeight() {
    const SectionBox box = sectionBox(app().document.project, app().renderer.coverageBounds);
    return box.low.y + (box.high.y - box.low.y) * view().rendering.sectionPosition;
  }
  InterfaceLanguage english{kEnglish};
};

TEST_F(GpuViewTools, AClickOnTheSectionMeasuresTheActiveEmitter) {
  horizontalSection(0.5f);
  const float c = planeHeight();
  EXPECT_NEAR(c, 0.03f + (2.67f - 0.03f) / 2.0f, 1e-5f);
  const glm::vec3 target(2.5f, c, 2.0f);
  ui.click(onScreen(target));
  ASSERT_TRUE(app().viewTools.sectionProbeValid) << app().viewTools.sectionProbeMessage;
  // The probe point is held as plan x, plan y and height, so the world target (2.5, c, 2.0) comes
  // back as (2.5, 2.0, c). The plan values depend on the pixel hit and get 3 cm of tolerance; the
  // height is the plane's own.
  const glm::vec3 p = app().viewTools.sectionProbePoint;
  EXPECT_NEAR(p.x, 2.5f, 0.03f);
  EXPECT_NEAR(p.y, 2.0f, 0.03f);
  EXPECT_FLOAT_EQ(p.z, c);
  // The expected power is worked out at the point the probe reports, not at the target, so the
  // pixel error does not enter.
  EXPECT_FLOAT_EQ(app().viewTools.sectionProbeDbm,
                  receivedPower(singleEmitterProject(app().document.project, 0), {p.x, p.y}, p.z));
  EXPECT_TRUE(app().viewTools.sectionProbeMessage.empty());
  ui.frame();
  const auto ring = [&] { return ui.verticesOfColour(IM_COL32(255, 215, 90, 255)).size(); };
  EXPECT_GT(ring(), 0u);
  ui.writeScreenshot("view-tools-section-probe");

  // Any change of the project drops the measurement on the next frame.
  app().document.project.walls[0].b.x = 4.5f;
  ui.frame();
  EXPECT_FALSE(app().viewTools.sectionProbeValid);
  ui.frame();
  EXPECT_EQ(ring(), 0u);
}

TEST_F(GpuViewTools, ClicksThatHitNoUsablePointLeaveGuidance) {
  // The plane 5 cm above the floor: below the 10 cm every measurement needs.
  horizontalSection((0.05f - 0.03f) / (2.67f - 0.03f));
  // 0.02 / 2.64 is about 0.0076 of the box's height, which planeHeight turns back into 0.05 m.
  ui.click(onScreen({2.0f, planeHeight(), 1.5f}));
  EXPECT_FALSE(app().viewTools.sectionProbeValid);
  EXPECT_EQ(app().viewTools.sectionProbeMessage,
            "Choose a point in free space on the section, at least 10 cm above the floor.");

  // Back at 1.35 m the plane itself is usable, so the missing emitter alone explains the next
  // refusal.
  view().rendering.sectionPosition = 0.5f;
  // Without an emitter, as removing the last one leaves the project.
  app().document.project.hasEmitter = false;
  app().document.project.primarySource.enabled = false;
  app().document.project.primarySource.visible = false;
  discardEdit(app().document);
  ui.frame();
  ui.click(onScreen({2.0f, planeHeight(), 1.5f}));
  EXPECT_FALSE(app().viewTools.sectionProbeValid);
  EXPECT_EQ(app().viewTools.sectionProbeMessage, "Add an emitter to measure reception.");
}

TEST_F(GpuViewTools, TheProbeHoldsTheLeftButtonUnlessAltIsHeld) {
  horizontalSection(0.5f);
  const float yaw = app().renderer.camera.yaw;
  // The same 80-pixel drag is made twice from this point; alt has to stay set until the second has
  // ended.
  const ImVec2 from = onScreen({2.0f, planeHeight(), 1.5f});
  ui.drag(from, ImVec2(from.x + 80.0f, from.y));
  EXPECT_FLOAT_EQ(app().renderer.camera.yaw, yaw) << "the probe keeps the camera still";
  app().input.alt = true;
  ui.drag(from, ImVec2(from.x + 80.0f, from.y));
  app().input.alt = false;
  EXPECT_NE(app().renderer.camera.yaw, yaw);
}

TEST_F(GpuViewTools, TheHandleDragsTheSliceBetweenFloorAndCeiling) {
  view().heightSlice = true;
  view().sliceHeight = 1.2f;
  ui.frames(2);
  const std::array<float, 4>& b = app().renderer.coverageBounds;
  const glm::vec3 centre((b[0] + b[2]) / 2.0f, 1.2f, (b[1] + b[3]) / 2.0f);
  const ImVec2 handle = onScreen(centre);
  const float yaw = app().renderer.camera.yaw;
  // Screen y grows downwards, so taking 30 pixels off raises the slice. How far depends on the
  // camera, hence a lower bound and no exact height.
  ui.drag(handle, ImVec2(handle.x, handle.y - 30.0f), 6);
  EXPECT_GT(view().sliceHeight, 1.3f);
  EXPECT_FLOAT_EQ(app().renderer.camera.yaw, yaw);
  EXPECT_FALSE(app().viewTools.sliceHandleDragging);
  const float raised = view().sliceHeight;
  // The handle moves with the slice, so its place is projected anew before each grab. Overshooting
  // by 2000 pixels shows the limits: 2.7 m at the ceiling and 0.1 m at the floor.
  ui.drag(onScreen({centre.x, raised, centre.z}), ImVec2(handle.x, handle.y - 2000.0f), 6);
  EXPECT_FLOAT_EQ(view().sliceHeight, 2.7f);
  ui.drag(onScreen({centre.x, 2.7f, centre.z}), ImVec2(handle.x, handle.y + 2000.0f), 6);
  EXPECT_FLOAT_EQ(view().sliceHeight, 0.1f);
}

TEST_F(GpuViewTools, AppearanceControlsChangeTheSceneImage) {
  app().viewTools.viewToolsOpen = true;
  ui.frame();
  struct Case {
    const char* label;
    const char* item;
  };
  // A null item marks a control that one click changes; the others open a list from which the
  // named entry is picked. Changes add up over the passes, so each is compared with the image just
  // before it.
  const Case cases[] = {{"Detailed materials", nullptr},
                        {"Ambient depth (SSAO)", nullptr},
                        {"Scene palette", "Warm"},
                        {"Walls##appearance", "All walls lowered"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The image is compared without the window over it.
    app().viewTools.viewToolsOpen = false;
    ui.frames(2);
    const std::vector<std::uint8_t> before = ui.pixels();
    const uint64_t key = app().sceneView.sceneImageKeyShown;
    app().viewTools.viewToolsOpen = true;
    ui.frames(2);
    const auto click = [&](const char* key, std::string_view window) {
      const ImVec2 at = UiHarness::centre(ui.item(key, window));
      ui.moveMouse(at);
      ui.click(at);
    };
    click(c.label, kTools);
    if (c.item) {
      ui.frame();
      click(c.item, {});
    }
    // This point lies below the host window, which ends at y = 560, so the pointer rests outside
    // the compared image.
    ui.moveMouse(ImVec2(700, 650));
    app().viewTools.viewToolsOpen = false;
    ui.frames(2);
    EXPECT_NE(app().sceneView.sceneImageKeyShown, key);
    const std::vector<std::uint8_t> after = ui.pixels();
    std::size_t differing = 0;
    const int width = int(ui.display().x);
    const glm::vec2 low = app().sceneView.sceneViewportMin;
    const glm::vec2 high = low + app().sceneView.sceneViewportSize;
    for (int y = int(low.y); y < int(high.y); ++y)
      for (int x = int(low.x); x < int(high.x); ++x) {
        // Four bytes per pixel, in rows of the display's width, locate a scene pixel in the whole
        // frame. A pixel counts once, even if both compared channels differ.
        const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
        differing += before[i] != after[i] || before[i + 1] != after[i + 1];
      }
    EXPECT_GT(differing, 0u);
  }
}

}  // namespace
}  // namespace pelk::testing
