// The radio-map scenes of the demonstration run: the map, its controls and, per scene, its cuts,
// views and probe (the first), one box alone (the second) and the closed door (the third).
#include <string>

#include "app/document_state.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_settings.hpp"
#include "app/view_tools_state.hpp"
#include "radio/reception.hpp"
#include "render/radio_map_build.hpp"
#include "render/renderer.hpp"
#include "ui/panel_records.hpp"
#include "validation/demo_scenes.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr const char* kDetailNode = "Detail and study area";
constexpr const char* kDetailScope = "radio-map-controls";

// A capture with the horizontal (1) or the across-y (3) section at `at` metres of the map box.
void cutCapture(DemoRun& run, std::int32_t section, float at, const std::string& name) {
  const PanelRecords r = panelRecords(run.app);
  const RadioMapGrid& grid = r.renderer.radioMap.fineGrid;
  const float low = section == 1 ? grid.lowZ : grid.lowY;
  const float high = section == 1 ? grid.highZ : grid.highY;
  RenderingSettings& rendering = r.viewSettings.rendering;
  rendering.section = section;
  rendering.sectionPosition = (at - low) / (high - low);
  run.frames(name);
}

float powerAtCurrentReceiver(App& app) {
  const PanelRecords records = panelRecords(app);
  const Receiver& r = records.document.project.currentReceiver;
  return combinedReceivedPower(records.document.project, {r.position.x, r.position.y},
                               r.position.z);
}

void probeAt(App& app, float height) {
  RadioProbeState& probe = panelRecords(app).radioMap.radioProbe;
  probe.height = height;
  refreshRadioProbe(app, true);
}

// Cuts, the map's detail, its three views and the inspection probe.
void firstSceneSteps(DemoRun& run, const std::string& base) {
  App& app = run.app;
  const PanelRecords r = panelRecords(app);
  cutCapture(run, 1, 0.5f, base + "-coupe-basse");
  cutCapture(run, 1, 2.2f, base + "-coupe-haute");

  r.viewTools.viewToolsOpen = true;
  run.frames();
  setWindowHeader("3D tools", "Appearance", false);
  setWindowHeader("3D tools", "Inspect the field", true);
  placeWindow("3D tools", 20.0f, 80.0f, 500.0f, 650.0f);
  run.frames(base + "-commandes-coupe");
  r.viewTools.viewToolsOpen = false;
  r.viewSettings.rendering.section = 0;

  RadioMapSettings& settings = r.viewSettings.radioMapSettings;
  const RadioMapSettings kept = settings;
  setActivityHeader(kDetailNode, true, kDetailScope);
  settings.verticalSamples = 32;
  updateAndWaitForDemoMap(app);
  scrollActivityContent(260.0f);
  run.frames(base + "-detail-actuel");
  settings = kept;
  updateAndWaitForDemoMap(app);
  setActivityHeader(kDetailNode, false, kDetailScope);
  scrollActivityContent(0.0f);

  for (int view = 0; view < 3; ++view) {
    settings.display = RadioMapDisplay(view);
    settings.thresholdDbm = -50.0f;
    run.frames(base + "-vue-" + std::to_string(view));
  }
  settings = kept;

  RadioProbeState& probe = r.radioMap.radioProbe;
  const Receiver& receiver = r.document.project.currentReceiver;
  probe.enabled = probe.placed = true;
  probe.x = receiver.position.x;
  probe.y = receiver.position.y;
  probeAt(app, 0.5f);
  r.radioMap.radioPointOpen = true;
  run.frames();
  placeWindow("Map point details", 455.0f, 140.0f, 540.0f, 560.0f);
  run.frames(base + "-sonde-basse");
  probeAt(app, 2.2f);
  run.frames(base + "-sonde-haute");
  probeAt(app, 0.5f);
  setWindowHeader("Map point details", "Direct-path obstacles", true);
  // The obstacle explanation evaluates its candidates over these frames.
  for (int i = 0; i < 30; ++i) run.frames();
  run.frames(base + "-explication");
  r.radioMap.radioPointOpen = false;
  probe.enabled = false;
  probe.obstaclesOpen = false;
}

// The active box alone, then every enabled emitter again.
void secondSceneSteps(DemoRun& run, const std::string& base, nlohmann::json& measure) {
  App& app = run.app;
  Project& project = panelRecords(app).document.project;
  project.emitterView = EmitterView::activeOnly;
  updateAndWaitForDemoMap(app);
  run.frames(base + "-une-box");
  if (measure.contains("recepteurs")) {
    for (std::int32_t i = 0; i < project.receiverCount(); ++i) {
      const Receiver& r = project.receiver(i);
      measure["recepteurs"][std::size_t(i)]["une_box_dbm"] =
          combinedReceivedPower(project, {r.position.x, r.position.y}, r.position.z);
    }
  }
  project.emitterView = EmitterView::all;
  updateAndWaitForDemoMap(app);
}

// A vertical cut, then the first opening closed as a door and opened again.
void thirdSceneSteps(DemoRun& run, const std::string& base, nlohmann::json& measure) {
  App& app = run.app;
  const PanelRecords r = panelRecords(app);
  cutCapture(run, 3, 2.0f, base + "-coupe-verticale");
  r.viewSettings.rendering.section = 0;
  Project& project = r.document.project;
  expect(!project.openings.empty(), "Demonstration scene has no door");
  project.openings[0].open = false;
  updateAndWaitForDemoMap(app);
  run.frames(base + "-porte-fermee");
  measure["porte_fermee_dbm"] = powerAtCurrentReceiver(app);
  project.openings[0].open = true;
  updateAndWaitForDemoMap(app);
}

}  // namespace

void demoRadioMapSteps(DemoRun& run, std::int32_t scene, const std::string& base,
                       nlohmann::json& measure) {
  App& app = run.app;
  const PanelRecords r = panelRecords(app);
  expect(r.viewSettings.radioMap, "Library omitted the radio map mode");
  waitForDemoRadioMap(app);
  run.frames(base + "-ensemble");
  setActivityHeader("Display", false);
  setActivityHeader("3D radio map", true);
  run.frames(base + "-commandes");
  measure["points_carte"] = radioMapCellCount(r.renderer.radioMap.fineGrid);
  if (scene == kFirstDemoScene) firstSceneSteps(run, base);
  if (scene == kFirstDemoScene + 1) secondSceneSteps(run, base, measure);
  if (scene == kFirstDemoScene + 2) thirdSceneSteps(run, base, measure);
}

}  // namespace pelk
