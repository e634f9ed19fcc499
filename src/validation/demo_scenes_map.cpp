// The radio-map scenes of the demonstration run: the map, its controls and, per scene, its cuts,
// views and probe (the first), one box alone (the second) and the closed door (the third).
#include <string>

#include "app/app.hpp"
#include "app/app_radio_probe.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_settings.hpp"
#include "app/view_tools_state.hpp"
#include "model/project.hpp"
#include "radio/reception.hpp"
#include "render/radio_map_build.hpp"
#include "render/renderer.hpp"
#include "validation/demo_scenes.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Node and scope go together to the call that opens the header and to the one that closes it
// again, so both are kept here as one pair.
constexpr const char* kDetailNode = "Detail and study area";
constexpr const char* kDetailScope = "radio-map-controls";

// A capture with the horizontal or the across-y section at `at` metres of the map box.
void cutCapture(DemoRun& run, SceneSection section, float at, const std::string& name) {
  const RadioMapGrid& grid = run.app.renderer.radioMap.fineGrid;
  // Any section but the horizontal one is scaled on the Y bounds, which suits verticalY, the other
  // section requested here.
  const bool horizontal = section == SceneSection::horizontal;
  const float low = horizontal ? grid.lowZ : grid.lowY;
  const float high = horizontal ? grid.highZ : grid.highY;
  RenderingSettings& rendering = run.app.viewSettings.rendering;
  rendering.section = section;
  // The position is a fraction of the box, not metres: with lowZ 0 and highZ 2.5, a cut at 0.5
  // gives 0.5 / 2.5 = 0.2. The grid must already be built with some extent, and the section stays
  // on after the capture until the caller turns it off.
  rendering.sectionPosition = (at - low) / (high - low);
  run.frames(name);
}

// Computes the level from the project as it is at the time of the call, at the receiver's own
// height, and does not read the drawn map. The closed-door figure therefore has to be taken before
// the door is reopened.
float powerAtCurrentReceiver(App& app) {
  const Receiver& r = app.document.project.currentReceiver;
  return combinedReceivedPower(app.document.project, {r.position.x, r.position.y},
                               r.position.z);
}

// Changes the height alone; the caller must have set the probe's x, y and flags beforehand.
void probeAt(App& app, float height) {
  RadioProbeState& probe = app.radioMap.radioProbe;
  probe.height = height;
  refreshRadioProbe(app, true);
}

// Cuts, the map's detail, its three views and the inspection probe.
void firstSceneSteps(DemoRun& run, const std::string& base) {
  App& app = run.app;
  cutCapture(run, SceneSection::horizontal, 0.5f, base + "-coupe-basse");
  cutCapture(run, SceneSection::horizontal, 2.2f, base + "-coupe-haute");

  app.viewTools.viewToolsOpen = true;
  run.frames();
  setWindowHeader("3D tools", "Appearance", false);
  setWindowHeader("3D tools", "Inspect the field", true);
  placeWindow("3D tools", 20.0f, 80.0f, 500.0f, 650.0f);
  run.frames(base + "-commandes-coupe");
  app.viewTools.viewToolsOpen = false;
  // The captures that follow show the whole map, so the cut ends here.
  app.viewSettings.rendering.section = SceneSection::off;

  RadioMapSettings& settings = app.viewSettings.radioMapSettings;
  // A full copy, because settings is a reference to the live view settings; assigning it back
  // undoes every change made in between.
  const RadioMapSettings kept = settings;
  setActivityHeader(kDetailNode, true, kDetailScope);
  settings.verticalSamples = 32;
  updateAndWaitForDemoMap(app);
  scrollActivityContent(260.0f);
  run.frames(base + "-detail-actuel");
  // The old settings return before the map is updated, so the three views below are not drawn with
  // 32 vertical samples.
  settings = kept;
  updateAndWaitForDemoMap(app);
  setActivityHeader(kDetailNode, false, kDetailScope);
  scrollActivityContent(0.0f);

  for (int view = 0; view < 3; ++view) {
    // Casts 0, 1 and 2 straight to the display type, so its values must keep these numbers; the
    // same number ends the capture's name.
    settings.display = RadioMapDisplay(view);
    settings.thresholdDbm = -50.0f;
    run.frames(base + "-vue-" + std::to_string(view));
  }
  settings = kept;

  RadioProbeState& probe = app.radioMap.radioProbe;
  const Receiver& receiver = app.document.project.currentReceiver;
  // Flags and position come first, since probeAt refreshes the probe with whatever they hold.
  probe.enabled = probe.placed = true;
  probe.x = receiver.position.x;
  probe.y = receiver.position.y;
  probeAt(app, 0.5f);
  app.radioMap.radioPointOpen = true;
  run.frames();
  placeWindow("Map point details", 455.0f, 140.0f, 540.0f, 560.0f);
  run.frames(base + "-sonde-basse");
  probeAt(app, 2.2f);
  run.frames(base + "-sonde-haute");
  // Back to the low height, so that the explanation belongs to the same point as the low capture.
  probeAt(app, 0.5f);
  setWindowHeader("Map point details", "Direct-path obstacles", true);
  // The obstacle explanation evaluates its candidates over these frames.
  for (int i = 0; i < 30; ++i) run.frames();
  run.frames(base + "-explication");
  app.radioMap.radioPointOpen = false;
  probe.enabled = false;
  probe.obstaclesOpen = false;
}

// The active box alone, then every enabled emitter again.
void secondSceneSteps(DemoRun& run, const std::string& base, nlohmann::json& measure) {
  App& app = run.app;
  Project& project = app.document.project;
  project.emitterView = EmitterView::activeOnly;
  updateAndWaitForDemoMap(app);
  run.frames(base + "-une-box");
  // The i-th entry is matched to the i-th receiver, so the caller must have filled the array in
  // receiver order. The levels are read while activeOnly is still set.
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
  cutCapture(run, SceneSection::verticalY, 2.0f, base + "-coupe-verticale");
  app.viewSettings.rendering.section = SceneSection::off;
  Project& project = app.document.project;
  // Guards the openings[0] accesses below.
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
  expect(app.viewSettings.radioMap, "Library omitted the radio map mode");
  waitForDemoRadioMap(app);
  run.frames(base + "-ensemble");
  setActivityHeader("Display", false);
  setActivityHeader("3D radio map", true);
  run.frames(base + "-commandes");
  // Counted before the scene's own steps, because the first scene rebuilds the map with another
  // vertical sampling.
  measure["points_carte"] = radioMapCellCount(app.renderer.radioMap.fineGrid);
  // At most one of the three conditions holds; another scene number gets the shared captures and
  // the cell count alone.
  if (scene == kFirstDemoScene) firstSceneSteps(run, base);
  if (scene == kFirstDemoScene + 1) secondSceneSteps(run, base, measure);
  if (scene == kFirstDemoScene + 2) thirdSceneSteps(run, base, measure);
}

}  // namespace pelk
