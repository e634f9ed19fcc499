// Frames 0 to 14 of "--ui-test-render11": the 3D display features change the picture (fading,
// cutaway, detailed materials, wave styles, ambient depth, the three section axes) without
// touching the solver inputs; viewpoints and the appearance survive the workspace, a corrupt
// saved camera is refused, and the export's camera tour moves its camera and not the live one;
// clicks on the section measure where they land (render_experience_inspection.cpp), and popups
// and action buttons stay readable (render_experience_popups.cpp). The wall-fade checks come
// first.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/app_coverage.hpp"
#include "app/app_workspace.hpp"
#include "app/scene_view.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "app/view_tools_state.hpp"
#include "app/workspace_json.hpp"
#include "field2d/convergence_study.hpp"
#include "files/project_json.hpp"
#include "model/plan_analysis.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "ui/export_frame.hpp"
#include "ui/widgets/labels.hpp"
#include "validation/profile_results.hpp"
#include "validation/render_experience_run.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"
#include "validation/wall_fade_checks.hpp"

namespace pelk {
namespace {

// Size of each capture, passed both to the renderer and to the bitmap writer. The checks compare
// raw byte vectors, so the images set against each other must share one size.
constexpr int kImageWidth = 960;
constexpr int kImageHeight = 640;
constexpr float kWaveTimeNs = 22.0f;

const PlanGeometry& planGeometry(App& app) {
  return refreshPlanGeometry(app.document.planGeometry, app.document.project);
}

// One offscreen render of the App's project at a fixed wave time and fade timeline, written as
// "1.1-<name>.bmp".
std::vector<std::uint8_t> captureRenderExperienceImage(App& app, std::string_view name) {
  SceneRenderInputs in;
  in.width = kImageWidth;
  in.height = kImageHeight;
  in.showCoverage = false;
  // The wave time and the timeline are constants, so two captures of an unchanged project and
  // camera can differ only through the view settings switched in between. A running clock would
  // make the images differ even where a feature did nothing.
  in.pulseTimeNs = kWaveTimeNs;
  in.view = sceneRenderView(app.viewSettings);
  in.timelineTime = 0.0;
  app.renderer.renderScene(app.document.project, planGeometry(app), in);
  if (app.renderer.architecturalCpu.pending) {
    // The processor builds the section's cache on a worker: draw again once it is in.
    app.renderer.waitForArchitecturalCache();
    app.renderer.renderScene(app.document.project, planGeometry(app), in);
  }
  // Read back after the possible second draw, so that the pixels include a section whose cache was
  // still pending in the first one.
  std::vector<std::uint8_t> pixels = app.renderer.readExportFrame(app.renderer.sceneTexture);
  writeRunBmp(fmt::format("1.1-{}.bmp", name), kImageWidth, kImageHeight, pixels);
  return pixels;
}

// Compares whole byte vectors, so one differing byte counts as a change. The new image moves into
// `kept` after the comparison, which lets a caller pass the same vector as `before` and `kept` and
// so advance its baseline.
void expectChanged(App& app, std::string_view name, const std::vector<std::uint8_t>& before,
                   std::string_view message, std::vector<std::uint8_t>* kept = nullptr) {
  std::vector<std::uint8_t> image = captureRenderExperienceImage(app, name);
  expect(image != before, message);
  if (kept) *kept = std::move(image);
}

// The section's samples lie in its plane: height for the horizontal section, plan x for the
// vertical X one, plan y for the vertical Y one.
void checkSectionSamples(App& app, int axis) {
  const std::vector<ArchitecturalRecord> records =
      app.renderer.readArchitecturalRecords(app.document.project.activeEmitter);
  // Emptiness is ruled out before front() is read below; without records there is no reference
  // coordinate either.
  expect(!records.empty(), "Section cache missing");
  // Axis 1 reads centre[2] (height), axis 2 centre[0] (x) and axis 3 centre[1] (plan y). The first
  // record supplies the plane's coordinate and the others must lie within 1e-5 of it.
  const std::size_t k = axis == 1 ? 2 : axis == 2 ? 0 : 1;
  const double first = records.front().centre[k];
  for (const ArchitecturalRecord& r : records)
    if (std::fabs(double(r.centre[k]) - first) > 1e-5)
      throw std::runtime_error("Section samples are not coplanar");
}

// Switches build on one another, and each image is compared with the one that differs from it by a
// single setting: fade against full, cutaway against fade, plain and presentation against cutaway,
// no-ambient against presentation. Reordering the steps means choosing the baselines again.
void checkRenderingFeatures(App& app) {
  ViewSettings& view = app.viewSettings;
  std::vector<std::uint8_t> previous = captureRenderExperienceImage(app, "full");
  view.revealInterior = true;
  expectChanged(app, "fade", previous, "Automatic fading did not affect the image", &previous);
  view.rendering.lowerFrontWalls = true;
  std::vector<std::uint8_t> cutaway;
  expectChanged(app, "cutaway", previous, "Automatic cutaway did not lower walls", &cutaway);
  view.rendering.materials = false;
  expectChanged(app, "plain", cutaway, "Detailed materials had no effect");
  // Materials go back on before the style changes; otherwise the comparison with the cutaway image
  // would see two changes and could pass without the style having any effect.
  view.rendering.materials = true;
  // This style stays set after the function returns: checkCameraPersistence expects to find it in
  // the saved workspace.
  view.rendering.style = WaveStyle::presentation;
  expectChanged(app, "presentation", cutaway, "Wave styles produced identical images", &previous);
  view.ambient = false;
  expectChanged(app, "no-ambient", previous, "Ambient depth had no effect");
  view.ambient = true;
  view.architecturalVolume = true;
  for (int axis = 1; axis <= 3; ++axis) {
    view.rendering.section = SceneSection(axis);
    // The capture comes before the sample check because it draws the new section and waits for its
    // cache, from which the records are then read. The image itself is written out but not
    // compared.
    captureRenderExperienceImage(app, fmt::format("section-{}", axis));
    checkSectionSamples(app, axis);
  }
}

// Takes the workspace through JSON and back in memory. The two viewpoints share the live camera
// except for yaw and zoom, and they stay in the App afterwards, where checkExportTour picks them
// up as its tour.
void checkCameraPersistence(App& app) {
  Viewpoint salon = viewpointOf(app.renderer.camera);
  salon.name = "Salon";
  Viewpoint cuisine = salon;
  cuisine.name = "Cuisine";
  cuisine.yaw += 1.8f;
  cuisine.zoom = 13.0f;
  app.viewTools.tourViewpoints = {salon, cuisine};
  app.viewTools.tourSeconds = 6.0f;
  const WorkspaceState saved = workspaceFromJson(workspaceToJson(app));
  expect(saved.view.viewpoints.size() == 2 && saved.view.viewpoints[1].name == "Cuisine",
         "Viewpoints were not saved");
  expect(saved.view.style.rendering.style == WaveStyle::presentation, "Appearance was not saved");

  nlohmann::json corrupt = workspaceToJson(app);
  // The same document was parsed successfully just above, so the zero zoom is the one difference
  // that can cause a refusal.
  corrupt["view"]["viewpoints"][0]["zoom"] = 0;
  bool accepted = false;
  try {
    workspaceFromJson(corrupt);
    accepted = true;
  } catch (const std::exception&) {
  }
  // Judged outside the try block: a failure thrown inside it would land in the same handler as the
  // expected refusal and be swallowed.
  expect(!accepted, "Invalid saved camera accepted");
}

void checkExportTour(App& app) {
  VideoExportJob job;
  job.project = app.document.project;
  job.plan = planGeometry(app);
  const std::array<float, 4>& bounds = app.renderer.coverageBounds;
  // The bounds array holds the minimum corner in elements 0 and 1 and the maximum corner in 2 and
  // 3.
  job.planMin = {bounds[0], bounds[1]};
  job.planMax = {bounds[2], bounds[3]};
  job.threeD = true;
  job.tour = app.viewTools.tourViewpoints;
  job.view = app.viewSettings;
  VideoExportSettings settings;
  settings.width = 640;
  settings.height = 480;
  // Three frames give the indices 0, 1 and 2, so the renders below are the two ends of the tour.
  settings.frameCount = 3;
  // A copy, not a reference: the export renders through the same renderer, and a reference would
  // compare the live camera with itself.
  const OrbitCamera live = app.renderer.camera;
  const std::vector<std::uint8_t> first = renderExportFrame(app.renderer, job, nullptr, settings, 0);
  const std::vector<std::uint8_t> last = renderExportFrame(app.renderer, job, nullptr, settings, 2);
  if (first == last) throw std::runtime_error("Tour export camera did not move");
  if (app.renderer.camera.yaw != live.yaw || app.renderer.camera.pan != live.pan)
    throw std::runtime_error("Export changed live camera");
}

void setUp(App& app) {
  // The audit starts at frame 0 so that the labels of the following interface frames are covered
  // by the clipped count that checkPopupLayouts tests at the end.
  labelAuditActive = true;
  app.viewTools.viewToolsOpen = true;
  app.waveField.fieldPlaying = false;
  app.plan.showCoverage = false;
  app.waveField.fieldTime = kWaveTimeNs;
  app.renderer.camera.pitch = 0.5f;
  app.mainWindow.viewMode = ViewMode::split;
  planGeometry(app);
  updateField(app);
}

void renderingPersistenceAndExport(App& app) {
  runWallFadeChecks(app);
  // The serialized project is the measure of unchanged solver inputs: it is taken before the
  // display settings are switched and compared as text afterwards.
  const std::string before = projectToJson(app.document.project);
  checkRenderingFeatures(app);
  expect(projectToJson(app.document.project) == before, "Rendering changed solver inputs");
  // checkRenderingFeatures ends with the third section on. It is turned off here because
  // checkExportTour copies the view settings into its job.
  app.viewSettings.rendering.section = SceneSection::off;
  app.viewSettings.architecturalVolume = false;
  checkCameraPersistence(app);
  checkExportTour(app);
  // The inspection cases and frame 13 append their lines to this same file, so this write has to
  // come before them.
  writeResultFile("render-experience.txt",
                  "Cutaway, materials, wave styles, lighting, 3 section axes, unchanged solver "
                  "state, camera persistence, corrupt-camera rejection and export tour passed.\n");
}

}  // namespace

// Runs one step per frame number. Numbers without a case do nothing here, which leaves the
// interface a frame to draw the state set before. `frame` is a reference because the inspection
// loop sets it back.
void driveRenderExperienceTest(App& app, std::int32_t& frame) {
  switch (frame) {
    case 0: setUp(app); break;
    case 2:
      renderingPersistenceAndExport(app);
      printSummaryLine("PASS: render experience: wall fade, cutaway, materials, wave styles, "
                       "lighting, 3 section axes, unchanged solver state, camera persistence, "
                       "corrupt-camera rejection and export tour.");
      break;
    // The screenshots show the frame drawn last.
    case 4: captureScreenshot(app.renderer, validationPath("1.1-tools-fr.bmp")); break;
    case 5: prepareToolsWindow(app); break;
    case 7: captureScreenshot(app.renderer, validationPath("1.1-inspection-fr.bmp")); break;
    case 8: setUpInspectionCase(app); break;
    // Reached once per case under a single file name, so the last case is the one that remains:
    // for case 23 the language is (23 / 6) % 2 = 1.
    case 9: captureScreenshot(app.renderer, validationPath("1.1-tools-en.bmp")); break;
    // Comes two frames after setUpInspectionCase, so that the new section, layout and zoom have
    // been drawn before the click is projected onto them.
    case 10: deliverInspectionClick(app); break;
    case 11:
      // The loop counts on to 8: frames 8 to 11 once per case.
      if (checkInspectionCase(app)) frame = 7;
      break;
    case 13:
      captureScreenshot(app.renderer, validationPath("1.1-inspection-en.bmp"));
      appendSummaryLine("render-experience.txt", "Section mouse picking and reading passed.\n");
      break;
    default: break;
  }
}

}  // namespace pelk
