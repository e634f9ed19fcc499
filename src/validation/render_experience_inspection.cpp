// A click on the section plane measures reception exactly where it was delivered: 24 cases over
// the three section axes, the 3D and split layouts, both languages and two zoom levels. Each
// case clicks on a known point of the plane and checks the measured point in metres and its
// marker in pixels.
#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "app/app.hpp"
#include "app/plan_transform.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "app/view_tools_state.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "render/renderer.hpp"
#include "validation/render_experience_run.hpp"
#include "validation/simulated_input.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr float kToolsWaveTimeNs = 65.0f;
constexpr float kToleranceM = 0.001f;
constexpr float kMarkerTolerancePx = 0.05f;

// A scene point: x, height, plan y.
using WorldPoint = glm::vec3;
constexpr int kX = 0;
constexpr int kHeight = 1;
constexpr int kPlanY = 2;

struct InspectionRun {
  int inspectionCase = 0;
  WorldPoint expectedInspectionPoint{0.0f};
  glm::vec2 deliveredClickPixel{0.0f};
};
InspectionRun run;

glm::vec2 project(App& app, WorldPoint p) {
  return worldToScreen(app, PlanPoint(p[kX], p[kPlanY]), p[kHeight]);
}

// A point of the section plane at position 0.5 in the sample, and the plane's two axes.
struct SectionFixture {
  WorldPoint point;
  int a;
  int b;
};

SectionFixture sectionFixture(App& app, SceneSection section) {
  switch (section) {
    case SceneSection::horizontal:
      return {{4.0f, app.document.project.surfaceHeight / 2.0f, 2.0f}, kPlanY, kX};
    case SceneSection::verticalX: return {{5.0f, 1.2f, 2.0f}, kHeight, kPlanY};
    case SceneSection::off:
    case SceneSection::verticalY: break;
  }
  return {{4.0f, 1.2f, 4.0f}, kX, kHeight};
}

}  // namespace

void prepareToolsWindow(App& app) {
  app.viewSettings.architecturalVolume = true;
  app.viewSettings.rendering.section = SceneSection::verticalX;
  app.waveField.fieldTime = kToolsWaveTimeNs;
  ImGuiWindow* window = ImGui::FindWindowByName(translateLabel("3D tools"));
  if (!window) return;
  for (const auto& [label, open] : {std::pair{"Appearance", 0}, std::pair{"Inspect the field", 1},
                                    std::pair{"Viewpoints and tour", 1}})
    window->StateStorage.SetInt(window->GetID(translateLabel(label)), open);
  ImGui::SetWindowSize(window, ImVec2(440.0f, 780.0f), ImGuiCond_Always);
}

void setUpInspectionCase(App& app) {
  const int c = run.inspectionCase;
  app.viewTools.viewToolsOpen = false;
  app.viewTools.sectionProbeEnabled = false;
  app.viewTools.sectionProbeValid = false;
  app.viewSettings.rendering.section = SceneSection(c % 3 + 1);
  app.viewSettings.rendering.sectionPosition = 0.5f;
  app.mainWindow.viewMode = (c / 3) % 2 == 0 ? ViewMode::scene : ViewMode::split;
  interfaceLanguage = (c / 6) % 2;
  app.renderer.camera.distance = c / 12 == 0 ? 20.0f : 12.0f;
  // The interface takes the mouse position and buttons of a frame together (no input queue), so
  // a press lands where the pointer is in the same frame.
}

void deliverInspectionClick(App& app) {
  const SectionFixture fixture = sectionFixture(app, app.viewSettings.rendering.section);
  const WorldPoint p = fixture.point;
  const glm::vec2 at = project(app, p);
  run.deliveredClickPixel = glm::floor(at);
  WorldPoint alongA = p;
  alongA[fixture.a] += 1.0f;
  WorldPoint alongB = p;
  alongB[fixture.b] += 1.0f;
  const glm::dvec2 da = glm::dvec2(project(app, alongA)) - glm::dvec2(at);
  const glm::dvec2 db = glm::dvec2(project(app, alongB)) - glm::dvec2(at);
  const double det = da.x * db.y - db.x * da.y;
  expect(std::fabs(det) > 1.0, "Inspection fixture is edge-on");
  const glm::dvec2 d = glm::dvec2(run.deliveredClickPixel) - glm::dvec2(at);
  run.expectedInspectionPoint = p;
  run.expectedInspectionPoint[fixture.a] += float((d.x * db.y - d.y * db.x) / det);
  run.expectedInspectionPoint[fixture.b] += float((d.y * da.x - d.x * da.y) / det);
  beginInputStep(app);
  pressMouseAt(app, run.deliveredClickPixel);
  endInputStep(app);
  app.viewTools.sectionProbeEnabled = true;
}

bool checkInspectionCase(App& app) {
  beginInputStep(app);
  releaseMouse(app);
  endInputStep(app);
  const ViewToolsState& tools = app.viewTools;
  const WorldPoint& expected = run.expectedInspectionPoint;
  expect(tools.sectionProbeValid, "Clicking a section did not measure reception");
  // The measured point is (x, plan y, height).
  const glm::vec3 measured = tools.sectionProbePoint;
  expect(std::fabs(measured.z - expected[kHeight]) < kToleranceM,
         "Inspection height differs from delivered click");
  expect(length2D(glm::vec2(measured.x, measured.y) -
                  glm::vec2(expected[kX], expected[kPlanY])) < kToleranceM,
         "Inspection position differs from delivered click");
  const glm::vec2 marker = project(app, {measured.x, measured.z, measured.y});
  expect(std::fabs(marker.x - run.deliveredClickPixel.x) < kMarkerTolerancePx &&
             std::fabs(marker.y - run.deliveredClickPixel.y) < kMarkerTolerancePx,
         "Inspection marker does not match clicked pixel");
  expect(std::isfinite(tools.sectionProbeDbm), "Inspection signal is not finite");
  ++run.inspectionCase;
  if (run.inspectionCase < kInspectionCases) return true;
  app.viewTools.viewToolsOpen = true;
  app.viewTools.sectionProbeEnabled = false;
  appendSummaryLine("render-experience.txt",
                    "PASS: inspection coordinates within 1 mm and marker within 0.05 pixels across "
                    "3 section axes, 2 view layouts, 2 languages and 2 zoom levels (24 cases).\n");
  return false;
}

}  // namespace pelk
