#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdint>
#include <cmath>
#include <functional>
#include <string>

#include "app/app_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_radio_probe.hpp"
#include "app/edit_commands.hpp"
#include "app/view_commands.hpp"
#include "interface/input_frame.hpp"
#include "radio/reception.hpp"
#include "render/orbit_camera.hpp"
#include "ui/main_views.hpp"
#include "ui/radio_map_fixture.hpp"
#include "ui/ui_harness.hpp"
#include "ui/view_panels.hpp"

namespace pelk::testing {
namespace {

constexpr ImGuiWindowFlags kHostFlags =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
constexpr ImU32 kProbeDot = IM_COL32(255, 215, 90, 255);
// The map interpolates between the cell centres of its lowest detail.
constexpr float kMapToleranceDb = 0.5f;

class GpuRadioMapPanels : public GpuUiTest {
 protected:
  void SetUp() override {
    app().document.project = closedRoom();
    discardEdit(app().document);
    RadioMapSettings& s = app().viewSettings.radioMapSettings;
    s.quality = 0;
    s.adaptive = false;
    s.verticalSamples = 8;
    ui.draw = [this](App& a) {
      {
        TestWindow window("Main", ImVec2(680, 520), ImVec2(0, 0), kHostFlags);
        scene(sceneViewRecords(a), {640.0f, 480.0f});
      }
      TestWindow window("Radio map", ImVec2(560, 700), ImVec2(700, 0));
      ImGui::LogToBuffer();
      radioMapControls(radioMapPanelRecords(a));
      radioMapFeedback(radioMapPanelRecords(a));
      text = ImGui::GetCurrentContext()->LogBuffer.c_str();
      ImGui::LogFinish();
    };
    ui.frame();
    ASSERT_TRUE(app().sceneView.sceneRenderError.empty()) << app().sceneView.sceneRenderError;
  }
  App& app() { return ui.app(); }
  RadioMapState& map() { return app().renderer.radioMap; }
  // Frames until `done` holds.
  bool framesUntil(const std::function<bool()>& done) {
    while (!done()) ui.frame();
    return done();
  }
  ImVec2 onScreen(glm::vec3 point) const {
    const glm::vec2 size = ui.app().sceneView.sceneViewportSize;
    const glm::vec2 at = ui.app().sceneView.sceneViewportMin +
                         glm::vec2(projectToScreen(ui.app().renderer.viewProjection, point,
                                                   int(size.x), int(size.y)));
    return ImVec2(at.x, at.y);
  }
  bool has(const char* part) const { return text.find(part) != std::string::npos; }

  InterfaceLanguage english{kEnglish};
  std::string text;
};

TEST_F(GpuRadioMapPanels, ABuildStartedFromTheViewPausesResumesAndCompletes) {
  // A small map completes within a few frames: it is paused before the view starts it.
  ui.clickItem("Pause");
  ASSERT_TRUE(app().viewSettings.radioMapSettings.paused);
  ui.clickItem("3D radio map");
  ASSERT_TRUE(app().viewSettings.radioMap);
  ui.frames(10);
  EXPECT_FALSE(map().complete);
  EXPECT_GT(map().cellsTotal, 0);
  const int32_t held = map().cellsDone;
  ui.frames(5);
  EXPECT_EQ(map().cellsDone, held);
  EXPECT_TRUE(has("paused")) << text;
  ui.clickItem("Resume");
  EXPECT_FALSE(app().viewSettings.radioMapSettings.paused);
  ASSERT_TRUE(framesUntil([&] { return map().complete || !map().status.empty(); }));
  ASSERT_TRUE(map().status.empty()) << map().status;
  ui.frame();
  EXPECT_TRUE(has("Radio map ready")) << text;
  EXPECT_FALSE(ui.findItem("Pause"));
  EXPECT_FALSE(ui.findItem("Resume"));
}

// A finished map is a still picture: the view rests until the map or the scene changes.
TEST_F(GpuRadioMapPanels, ACompleteMapIsRenderedAgainOnlyWhenSomethingChanges) {
  const auto version = [&] {
    return glTextureContentVersion(app().renderer.sceneTexture.handle.name);
  };
  ui.clickItem("3D radio map");
  ASSERT_TRUE(framesUntil([&] { return map().complete || !map().status.empty(); }));
  ASSERT_TRUE(map().status.empty()) << map().status;
  ui.frame();
  std::uint64_t shown = version();
  ui.frames(3);
  EXPECT_EQ(version(), shown);

  struct Case {
    const char* name;
    std::function<void(App&)> change;
    bool restarts;
  };
  const Case cases[] = {
      {"camera", [](App& a) { a.renderer.camera.yaw += 0.1f; }, false},
      {"map threshold", [](App& a) { a.viewSettings.radioMapSettings.thresholdDbm -= 5.0f; },
       false},
      {"moved router", [](App& a) { a.document.project.primarySource.pos.x += 0.5f; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(app());
    ui.frame();
    EXPECT_NE(version(), shown);
    EXPECT_EQ(!map().complete, c.restarts);
    ASSERT_TRUE(framesUntil([&] { return map().complete || !map().status.empty(); }));
    ui.frame();
    shown = version();
    ui.frames(2);
    EXPECT_EQ(version(), shown);
  }
}

TEST_F(GpuRadioMapPanels, TheProbeReadsTheMapWhereTheRayModelIsComputedAndAnEditRestarts) {
  ui.clickItem("3D radio map");
  ASSERT_TRUE(framesUntil([&] { return map().complete || !map().status.empty(); }));
  ASSERT_TRUE(map().status.empty()) << map().status;

  ui.clickItem("Inspection probe");
  ASSERT_TRUE(app().radioMap.radioProbe.placing);
  // With no section, a click places the probe in the plane of its height.
  ui.click(onScreen({2.6f, 1.2f, 1.9f}));
  const RadioProbeState& p = app().radioMap.radioProbe;
  ASSERT_TRUE(p.placed);
  EXPECT_FALSE(p.placing);
  EXPECT_NEAR(p.x, 2.6f, 0.05f);
  EXPECT_NEAR(p.y, 1.9f, 0.05f);
  EXPECT_FLOAT_EQ(p.height, 1.2f);
  ASSERT_TRUE(p.pointValid);
  EXPECT_FLOAT_EQ(p.pointDbm, combinedReceivedPower(app().document.project, {p.x, p.y}, p.height));
  // The read is asynchronous; it may complete in the frame it was asked in.
  ASSERT_TRUE(framesUntil([&] { return p.mapValid; }));
  EXPECT_FALSE(p.mapIsPreview);
  EXPECT_NEAR(p.mapDbm, p.pointDbm, kMapToleranceDb);
  EXPECT_TRUE(has("Interpolated map:")) << text;
  EXPECT_FALSE(ui.verticesOfColour(kProbeDot).empty());
  ui.writeScreenshot("radio-map-probe-placed");

  // The handle dragged far up stops at the map's top.
  ui.drag(ImVec2(p.handlePoint.x, p.handlePoint.y),
          ImVec2(p.handlePoint.x, p.handlePoint.y - 2000.0f), 6);
  EXPECT_NEAR(p.height, map().fineGrid.highZ, 1e-4f);
  EXPECT_NEAR(p.x, 2.6f, 0.05f);
  ui.drag(ImVec2(p.handlePoint.x, p.handlePoint.y),
          ImVec2(p.handlePoint.x, p.handlePoint.y + 2000.0f), 6);
  EXPECT_NEAR(p.height, kProbeFloorM, 1e-5f);
  app().radioMap.radioProbe.height = 1.2f;
  refreshRadioProbe(app(), true);

  // Escape during a placement puts the probe back and ends placing.
  ui.clickItem("Place probe");
  ASSERT_TRUE(p.placing);
  ui.moveMouse(onScreen({1.5f, 1.2f, 2.2f}));
  ui.press();
  EXPECT_NEAR(p.x, 1.5f, 0.1f);
  ui.pressKey(kScancodeEscape);
  ui.release();
  EXPECT_NEAR(p.x, 2.6f, 0.05f);
  EXPECT_NEAR(p.y, 1.9f, 0.05f);
  EXPECT_FALSE(p.placing);
  EXPECT_EQ(p.drag, ProbeDrag::none);

  // On a "Vertical X" section a click places the probe in the section's plane; a click beside
  // the map leaves it where it was and placing goes on.
  app().viewSettings.rendering.section = SceneSection::verticalX;
  app().viewSettings.rendering.sectionPosition = 0.25f;
  const RadioMapGrid& g = map().fineGrid;
  const float planeX = g.lowX + 0.25f * (g.highX - g.lowX);
  ui.clickItem("Place probe");
  ui.click(
      ImVec2(app().sceneView.sceneViewportMin.x + 3.0f, app().sceneView.sceneViewportMin.y + 3.0f));
  EXPECT_TRUE(p.placing);
  EXPECT_NEAR(p.x, 2.6f, 0.05f);
  ui.click(onScreen({planeX, 1.0f, 1.5f}));
  EXPECT_FALSE(p.placing);
  EXPECT_FLOAT_EQ(p.x, planeX);
  EXPECT_NEAR(p.y, 1.5f, 0.05f);
  EXPECT_NEAR(p.height, 1.0f, 0.05f);
  app().viewSettings.rendering.section = SceneSection::off;
  app().radioMap.radioProbe.x = 2.6f;
  app().radioMap.radioProbe.y = 1.9f;
  app().radioMap.radioProbe.height = 1.2f;
  refreshRadioProbe(app(), true);

  // Moving the router makes the map stale: the build starts again and the probe follows.
  const std::string key = map().buildKey;
  beginEdit(app().document);
  app().document.project.primarySource.pos = {3.0f, 2.0f};
  changed(app());
  commitEdit(app().document);
  ui.frame();
  EXPECT_NE(map().buildKey, key);
  EXPECT_FALSE(map().complete);
  EXPECT_FALSE(has("Radio map ready")) << text;
  ASSERT_TRUE(framesUntil([&] { return map().complete || !map().status.empty(); }));
  ASSERT_TRUE(framesUntil([&] { return p.mapValid; }));
  EXPECT_FLOAT_EQ(p.pointDbm, combinedReceivedPower(app().document.project, {p.x, p.y}, p.height));
  EXPECT_NEAR(p.mapDbm, p.pointDbm, kMapToleranceDb);

  // The details window with the explained paths drawn over the view.
  ui.clickItem("Explain point");
  ui.frames(2);
  EXPECT_TRUE(ui.findItem("Direct-path obstacles", "Map point details"));
  ui.writeScreenshot("radio-map-probe");
}

}  // namespace
}  // namespace pelk::testing
