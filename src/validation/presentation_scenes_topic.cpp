// "--ui-test-presentation-scenes": the scenes of the presentation campaign in the order of its
// manifest, each opened in French, its study run, saved over itself, reopened with what the study
// left checked, and captured into the campaign's "captures" folder; "VALIDATION.txt" of the
// campaign folder lists the scenes done.
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/app_exploration.hpp"
#include "app/app_live_field.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_selection.hpp"
#include "app/coverage_state.hpp"
#include "app/exploration_state.hpp"
#include "app/furniture_editing_state.hpp"
#include "app/preference_commands.hpp"
#include "app/scene_selector_state.hpp"
#include "app/shell_state.hpp"
#include "app/view_tools_state.hpp"
#include "app/workspace_state.hpp"
#include "field2d/convergence_study.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "platform/json_input.hpp"
#include "radio/coverage_snapshot.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "studies/exchange_slice.hpp"
#include "validation/presentation_manifest.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

// Counts the frames of the whole campaign, not those of one scene.
constexpr std::int32_t kTimeoutFrame = 6000;
constexpr float kSceneFieldClockNs = 18.0f;
constexpr std::int32_t kFieldFrames = 100;
constexpr const char* kValidationHeader = "Chargement natif, calculs GPU et captures PELK 1.1\n";
constexpr const char* kSceneDone = " : ouvert, sauvegardé, rouvert, capture produite\n";
constexpr PlanPoint kComparisonRouter{9.0f, 2.8f};

// A scene goes through open, startStudy, studyDone, reopen and capture. Only a comparison passes
// through comparisonDone, between studyDone and reopen.
enum class CampaignState { open, startStudy, studyDone, comparisonDone, reopen, capture };

// Progress of the run, kept from frame to frame. The index `scene` equals scenes.size() once the
// last scene is done, and must not be used to look up a scene then.
struct Campaign {
  fs::path folder;
  std::vector<PresentationScene> scenes;
  std::size_t scene = 0;
  CampaignState state = CampaignState::open;
  std::int32_t count = 0;  // frames in the current state
  // Set by the step and emptied by the after-frame hook once the picture is taken; empty means
  // that no capture is due.
  fs::path pendingCapture;
  std::vector<fs::path> captures;
};

// The one instance that the step and the after-frame hook share. It outlives a run, so start()
// resets it.
Campaign& campaign() {
  static Campaign c;
  return c;
}

// With position 0, rfind tests only the beginning of the text and does not search the rest.
bool startsWith(const std::string& text, std::string_view prefix) {
  return text.rfind(prefix, 0) == 0;
}

fs::path scenePath(const Campaign& c) { return c.folder / "scenes" / c.scenes[c.scene].file; }

// State changes go through here so that the frame count restarts with each one; the waits in
// advance() depend on it.
void enter(Campaign& c, CampaignState state) {
  c.state = state;
  c.count = 0;
}

void start(Campaign& c) {
  c = Campaign{};
  c.folder = validationSettings().presentationCampaign;
  // Read before anything is written: a bad manifest throws here and leaves the previous
  // VALIDATION.txt as it was.
  c.scenes = readPresentationManifest(c.folder);
  fs::create_directories(c.folder / "captures");
  // The temporary stream closes at the end of the statement, so the header is in the file before
  // captureScene() appends to it.
  std::ofstream(c.folder / "VALIDATION.txt", std::ios::binary | std::ios::trunc) << kValidationHeader;
}

// The scene's selection and its one window of the five the campaign shows.
void applySelectionAndWindow(App& app, const PresentationScene& scene) {
  const Project& p = app.document.project;
  // Takes the first opening, the last wall, and the second piece of furniture or receiver; index 1
  // is why those two need a size above 1. A project without the element keeps the selection it
  // has.
  if (scene.select == "door" && !p.openings.empty())
    select(app, ElementKind::opening, 0, p.openings.front().id);
  if (scene.select == "wall" && !p.walls.empty())
    select(app, ElementKind::wall, int32_t(p.walls.size()) - 1, p.walls.back().id);
  if (scene.select == "furniture" && p.furniture.size() > 1)
    select(app, ElementKind::furniture, 1, p.furniture[1].id);
  if (scene.select == "emitter" && p.hasEmitter)
    select(app, ElementKind::emitter, 0, p.primarySource.id);
  if (scene.select == "receiver" && p.receiverCount() > 1)
    select(app, ElementKind::receiver, 1, p.receiver(1).id);
  // No window named leaves the flags alone; openScene() has closed the windows by then. Otherwise
  // each flag is assigned from a comparison with the same name, so at most one of the five ends up
  // open.
  if (scene.ui.empty()) return;
  app.selector.sceneSelectorOpen = scene.ui == "scene";
  app.furnitureEditing.furnitureLibraryOpen = scene.ui == "library";
  app.coverage.receiverPathsOpen = scene.ui == "paths";
  app.viewTools.viewToolsOpen = scene.ui == "render";
  app.tracing.tracingLayer.windowOpen = scene.ui == "tracing";
}

// The project part of the live field's stale-check text (the project's text followed by the
// study settings'); with no field built since the scene opened, the current project's text.
std::string localFieldProjectText(App& app, const std::string& current) {
  const std::string& snapshot = app.liveFieldDisplay.staleCheck;
  if (snapshot.empty()) return current;
  JsonInputRules rules;
  // The study settings follow the project in the same text, so the parser has to stop after the
  // first JSON value instead of rejecting the rest.
  rules.ignoreTrailingText = true;
  return parseJsonInput(snapshot, rules).dump();
}

// A local-field scene is shown as it stands: its stored field must belong to this very project.
void presentLocalField(App& app) {
  const std::string current = projectToJson(app.document.project);
  // The stored text is read into a project and written out again, so both sides come from the same
  // writer. Key order or spacing in the stored text therefore cannot cause a mismatch.
  if (projectToJson(projectFromJson(localFieldProjectText(app, current))) != current)
    throw std::runtime_error("Local field identity differs physically");
  // Must come after the comparison: rewritten earlier, the stored text would describe the current
  // project and the check would compare it with itself.
  app.liveFieldDisplay.staleCheck = liveFieldSnapshotText(app.document, app.volumeSettings);
  app.liveFieldDisplay.volumetric = true;
  app.plan.planZoom = 230.0f;
  app.plan.planPan = {80.0f, 210.0f};
  app.plan.fitPlanRequested = false;
  app.plan.showGrid = false;
  ExchangeSliceSettings& slice = app.localVolume.sliceSettings;
  slice.layers = 3;
  slice.depth = 0.3f;
  slice.width = 2.0f;
}

// Runs in a single frame. The field is stopped and its clock set to 18 ns before play may start,
// so a field scene starts from the same time on each run.
void openScene(App& app, Campaign& c) {
  const PresentationScene& scene = c.scenes[c.scene];
  for (WindowFlag& flag : windowFlags(app)) flag.open = false;
  openWorkspace(app, scenePath(c));
  interfaceLanguage = 0;
  if (!startsWith(scene.file, "04")) app.plan.fitPlanRequested = true;
  app.waveField.fieldPlaying = false;
  app.waveField.fieldTime = kSceneFieldClockNs;
  applySelectionAndWindow(app, scene);
  if (scene.field) app.waveField.fieldPlaying = true;
  // Last of the view settings, because it withdraws the plan fit requested above and sets its own
  // zoom and pan.
  if (startsWith(scene.file, "15-")) presentLocalField(app);
  enter(c, CampaignState::startStudy);
}

// The outcome is read from the status text, so a change to the wording of that message has to be
// made here as well.
bool studyCompleted(App& app) {
  return startsWith(app.exploration.status, "Completed.");
}

// Reached once no job is left. A comparison comes here after its "before" capture: the router
// moves to (9.0, 2.8), the field is marked dirty and the "after" capture starts. Other scenes go
// straight to reopening.
void finishStudy(App& app, Campaign& c) {
  const PresentationScene& scene = c.scenes[c.scene];
  if (scene.job != PresentationStudy::none && !studyCompleted(app))
    throw std::runtime_error(fmt::format("Presentation study failed: {} {}", scenePath(c).string(),
                                         app.exploration.status));
  if (scene.job != PresentationStudy::comparison) return enter(c, CampaignState::reopen);
  app.document.project.primarySource.pos = kComparisonRouter;
  app.coverage.fieldDirty = true;
  startExploration(app, ExplorationStudy::captureAfter);
  enter(c, CampaignState::comparisonDone);
}

// Saved over itself and opened again: what the study left must come back with the file.
void reopenScene(App& app, Campaign& c) {
  const PresentationScene& scene = c.scenes[c.scene];
  app.waveField.fieldPlaying = false;
  saveProjectTo(app, scenePath(c));
  // Replaces the state in memory with what the file holds, so the checks below test the saved
  // results and not those the study left behind.
  openWorkspace(app, scenePath(c));
  const ExplorationState& s = app.exploration;
  const auto job = ExplorationStudy(int32_t(scene.job));  // the same numbers
  // A scene without a study and a comparison match none of these four tests; the comparison's
  // result was checked before the save, in advance().
  if (job == ExplorationStudy::roomReport && s.rooms.empty())
    throw std::runtime_error("Missing room result after reload");
  // A route needs at least two points, and the result of the walk along it has to be there too.
  if (job == ExplorationStudy::routeWalk && (s.route.size() < 2 || !s.walk))
    throw std::runtime_error("Missing route after reload");
  if (job == ExplorationStudy::materialScenarios && s.uncertainty.empty())
    throw std::runtime_error("Missing uncertainty after reload");
  if (job == ExplorationStudy::routerPlacement && s.ranking.empty())
    throw std::runtime_error("Missing ranking after reload");
  // A field scene plays on; the others are put back to 18 ns so that their capture shows a fixed
  // time.
  if (scene.field)
    app.waveField.fieldPlaying = true;
  else
    app.waveField.fieldTime = kSceneFieldClockNs;
  enter(c, CampaignState::capture);
}

// Only names the picture, which is taken after the frame: "15-a.pelk" gives "captures/15-a.bmp".
// The full path is stored because the scene index moves on here, before the screenshot exists.
void captureScene(Campaign& c) {
  const PresentationScene& scene = c.scenes[c.scene];
  c.pendingCapture = c.folder / "captures" / fs::path(scene.file).stem().concat(".bmp");
  std::ofstream(c.folder / "VALIDATION.txt", std::ios::binary | std::ios::app)
      << scene.file << kSceneDone;
  ++c.scene;
  enter(c, CampaignState::open);
}

// Called once per frame and makes at most one state change. A scene with neither field nor study
// takes 1 + 9 + 12 + 4 + 8 = 34 frames; with the field on, the last two waits become 100 each, 222
// in all.
void advance(App& app, Campaign& c) {
  const PresentationScene& scene = c.scenes[c.scene];
  // With the field on, a scene lets it run this many frames before it is saved and captured.
  const auto fieldRunning = [&] { return scene.field && c.count < kFieldFrames; };
  switch (c.state) {
    case CampaignState::open:
      return openScene(app, c);
    case CampaignState::startStudy:
      // Acts on the ninth frame in this state, whether or not there is a study to start.
      if (++c.count <= 8) return;
      if (scene.job != PresentationStudy::none)
        startExploration(app, scene.job == PresentationStudy::comparison
                                  ? ExplorationStudy::captureBefore
                                  : ExplorationStudy(int32_t(scene.job)));
      return enter(c, CampaignState::studyDone);
    case CampaignState::studyDone:
      // Waits at least until the twelfth frame, then for as long as jobs remain. The minimum also
      // applies to a scene without a study.
      if (++c.count <= 11 || !app.explorationView.jobs.empty()) return;
      return finishStudy(app, c);
    case CampaignState::comparisonDone:
      if (++c.count <= 3 || !app.explorationView.jobs.empty()) return;
      if (!app.exploration.after) throw std::runtime_error("Missing after result");
      return enter(c, CampaignState::reopen);
    case CampaignState::reopen:
      // The fourth frame, or the hundredth when the field is on, since fieldRunning() reads the
      // count just raised.
      if (++c.count < 4 || fieldRunning()) return;
      return reopenScene(app, c);
    case CampaignState::capture:
      // The workspace was reopened since the first call, so selection and window are applied
      // again, once, and seven more frames pass before the capture.
      if (++c.count == 1) applySelectionAndWindow(app, scene);
      if (c.count < 8 || fieldRunning()) return;
      return captureScene(c);
  }
}

// Counts a last line without a line end too, and gives 0 for a file that cannot be opened.
std::size_t fileLines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

// The campaign's files are all there before it says so.
void checkCampaignFiles(const Campaign& c) {
  for (const fs::path& capture : c.captures) {
    std::error_code error;
    // On failure file_size returns the largest value, not 0, so the error code has to be tested as
    // well.
    if (fs::file_size(capture, error) == 0 || error)
      throw std::runtime_error(fmt::format("Missing presentation capture {}", capture.string()));
  }
  // The header and one line per scene: 12 scenes make 13 lines.
  if (fileLines(c.folder / "VALIDATION.txt") != c.scenes.size() + 1)
    throw std::runtime_error(
        fmt::format("{} does not list the scenes done", (c.folder / "VALIDATION.txt").string()));
  printSummaryLine(fmt::format(
      "PASS: presentation campaign: {} scenes opened, studied, saved, reopened and captured.",
      c.captures.size()));
}

}  // namespace

void presentationScenesStep(App& app, const StartupOptions&, std::int32_t& frame) {
  Campaign& c = campaign();
  if (frame == 0) start(c);
  if (c.scene < c.scenes.size())
    advance(app, c);
  else
    app.shell.loopQuitRequested = true;
  if (frame > kTimeoutFrame) throw std::runtime_error("Presentation scene campaign timeout");
}

void presentationScenesAfterFrame(App& app, const StartupOptions&, std::int32_t) {
  Campaign& c = campaign();
  // The pending picture is taken before the final check, so the list that is checked includes it.
  if (!c.pendingCapture.empty()) {
    captureScreenshot(app.renderer, c.pendingCapture);
    c.captures.push_back(c.pendingCapture);
    c.pendingCapture.clear();
  }
  if (app.shell.loopQuitRequested && c.scene == c.scenes.size()) checkCampaignFiles(c);
}

}  // namespace pelk
