// Frame 2030 of the exploration run, held for 320 steps: the walkthrough tab's gauge and graph
// stay exactly in place while the walker crosses a wall, a piece of furniture and the edge of
// the sampled area, while the distance slider is dragged and while the walk plays and pauses.
// Eight passes of 40 steps: English and French, a wide and a narrow window, one and two
// emitters. None of it may touch the project or the undo history.
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/app_workspace.hpp"
#include "app/exploration_state.hpp"
#include "app/preference_commands.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "files/project_json.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/remembered_sections.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "radio/coverage_snapshot.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Eight passes of 40 make the 320 steps; the last step with work to do is 35.
constexpr int kStepsPerPass = 40;
constexpr float kWideWindowPx = 760.0f;
constexpr float kNarrowWindowPx = 420.0f;
constexpr float kWindowHeightPx = 820.0f;
constexpr float kMinimumGaugeHeightPx = 52.0f;
constexpr const char* kWindowTitle = "Explore and improve";
constexpr const char* kResultFile = "walkthrough-overlay.txt";

// Where the meter is drawn, its size, and the height at which the part below it starts. Values are
// compared exactly, so even a fraction of a pixel counts as a shift.
struct Gauge {
  glm::vec2 at{0.0f, 0.0f};
  glm::vec2 size{0.0f, 0.0f};
  float controlsTop = 0.0f;
};

// Carried from one call to the next: `project` is filled at step 0 and `remembered` at step 5 of
// each pass, and later steps compare against them.
struct OverlayRun {
  int pass = 0;
  int step = 0;
  Gauge remembered;
  std::string project;
};
OverlayRun run;

// Saves the picture before throwing, so the layout that failed can still be seen; the message
// carries the pass and step.
void expectWalkthrough(App& app, bool condition, std::string_view message) {
  if (condition) return;
  captureScreenshot(app.renderer, validationPath("walkthrough-layout-failure.bmp"));
  throw std::runtime_error(
      fmt::format("{} / walkthrough pass {} step {}", message, run.pass, run.step));
}

// What the walkthrough tab recorded in the last frame: the meter, and the graph below it.
Gauge drawnGauge(App& app) {
  const ExplorationState& e = app.exploration;
  return {e.uiAnchors[3], e.uiAnchors[4], e.uiAnchors[5].y};
}

// Valid only after step 5 has stored the reference. The minimum height is tested first, so a
// collapsed gauge is reported as gone rather than as resized.
void checkWalkthroughGauge(App& app) {
  const Gauge now = drawnGauge(app);
  expectWalkthrough(app, now.size.y >= kMinimumGaugeHeightPx, "Walkthrough gauge disappeared");
  expectWalkthrough(app, now.at == run.remembered.at && now.size == run.remembered.size,
                    "Walkthrough gauge moved or resized");
  expectWalkthrough(app, now.controlsTop == run.remembered.controlsTop,
                    "Controls below walkthrough gauge shifted");
}

bool walkerAvailable(App& app) {
  const ExplorationState& e = app.exploration;
  // Needs `walk` to hold a snapshot, which startPass provides.
  return e.walk->valueAt(routePointAt(e.route, e.walkDistance)).available;
}

// A wall along x = 5 and a wardrobe near x = 7, both met by the route at y = 2, give two separate
// gaps in the readings.
Project walkProject() {
  Project p;
  p.name = "Parcours de validation";
  Wall partition;
  partition.id = "partition";
  partition.a = {5.0f, 0.0f};
  partition.b = {5.0f, 6.0f};
  partition.thickness = 0.2f;
  partition.height = 2.7f;
  partition.material = 1;
  partition.assemblyPriority = 1;
  p.walls = {partition};
  FurnitureObject wardrobe;
  wardrobe.id = "obstacle";
  wardrobe.name = "Armoire";
  wardrobe.pos = {7.0f, 1.5f};
  wardrobe.size = {1.0f, 1.0f};
  wardrobe.height = 2.0f;
  wardrobe.epsilon = 2.0f;
  wardrobe.sigma = 0.008f;
  wardrobe.fieldEnabled = true;
  wardrobe.perfectConductor = false;
  wardrobe.appearance = 0;
  wardrobe.yaw = 0.0f;
  p.furniture = {wardrobe};
  return p;
}

// All 256 x 256 samples hold the same level, so a gap on the walk cannot come from the values. The
// area ends at x = 10, short of the route's end.
CoverageSnapshot uniformSnapshot(const Project& project, float dbm, std::string label) {
  return makeCoverageSnapshot(projectToJson(project), project, {0.0f, 0.0f}, {10.0f, 6.0f},
                              std::vector<float>(256 * 256, dbm), std::move(label));
}

void startPass(App& app) {
  for (WindowFlag& flag : windowFlags(app)) flag.open = false;
  resetProject(app, walkProject(), false);
  app.waveField.fieldPlaying = false;
  app.plan.showCoverage = false;
  app.viewSettings.visible = false;  // the wave animation
  app.mainWindow.viewMode = ViewMode::plan;
  const Project& project = app.document.project;
  ExplorationState& e = app.exploration;
  // The route runs straight along y = 2 from x = 1, so a walk distance d stands at x = 1 + d. The
  // distances in step follow from this: 4 is x = 5, in the wall.
  e.route = {{1.0f, 2.0f}, {11.0f, 2.0f}};
  e.walk = uniformSnapshot(project, -65.0f, "Parcours");
  e.walkSources.clear();
  // Passes 4 to 7 compare two emitters. The second gets a long name, so the layout is also tried
  // with a label that takes much room.
  if (run.pass >= 4) {
    Project second = project;
    second.primarySource.name = "Box du couloir vers les chambres et le bureau";
    e.walkSources = {*e.walk, uniformSnapshot(second, -60.0f, "Deuxième box")};
  }
  e.routeSamples = sampleRouteCoverage(*e.walk, e.route, 256);
  e.walkDistance = 2.0f;
  e.walking = false;
  e.walkSpeed = 0.2f;
  // Set after the loop that closes the windows, so that this one stays open.
  e.visible = true;
  e.tab = ExplorationTab::walkthrough;
  e.status = "Completed.";
  // Even passes run in English (1), odd ones in French (0), matching what passLine reports.
  interfaceLanguage = run.pass % 2 == 0 ? 1 : 0;
  // Taken once the pass's project is in place; step 31 compares the project with this text.
  run.project = projectToJson(project);
}

// Places the window and opens the playback settings, with the route editing closed, the way a
// user would have left them.
void placeWindow(App& app) {
  const char* title = translateLabel(kWindowTitle);
  // ImGui knows a window only once it has been submitted, and the title depends on the pass's
  // language, so this runs two steps after startPass.
  ImGuiWindow* window = ImGui::FindWindowByName(title);
  expectWalkthrough(app, window != nullptr, "Walkthrough window missing");
  // Passes 2, 3, 6 and 7 are narrow, so each width meets both languages and both emitter counts.
  const bool narrow = run.pass % 4 >= 2;
  ImGui::SetWindowPos(title, ImVec2(460.0f, 35.0f));
  ImGui::SetWindowSize(title, ImVec2(narrow ? kNarrowWindowPx : kWideWindowPx, kWindowHeightPx));
  ImGui::SetWindowCollapsed(title, false);
  for (const auto& [label, open] : {std::pair{"Edit route / resample", false},
                                    std::pair{"Playback settings", true}}) {
    const char* section = translateLabel(label);
    // The key joins the window's ID with the section label hashed from that ID as seed, the way
    // ImGui derives an ID at window level.
    const std::string key =
        fmt::format("{}:{}", window->ID, ImHashStr(section, 0, window->ID));
    rememberedSections[key] = open;
    // Forgetting that the section was applied lets the new open state take effect.
    appliedSectionKeys.erase(key);
  }
}

void passLine() {
  appendResultLine(
      kResultFile,
      fmt::format("PASS {} / {} / {}: gauge and graph positions remain exact through "
                  "wall/furniture/outside-area gaps and recovery; Distance slider, Play/Pause, "
                  "time and project/history preserved.\n",
                  run.pass % 2 == 0 ? "English" : "French", run.pass % 4 < 2 ? "wide" : "narrow",
                  run.pass < 4 ? "single emitter" : "multiple emitters"));
}

// Edits to the distance and the checks on them are two steps apart, so the interface has been
// drawn with the new value before its anchors are read.
void step(App& app) {
  ExplorationState& e = app.exploration;
  switch (run.step) {
    case 0: startPass(app); break;
    case 2: placeWindow(app); break;
    case 5:
      expectWalkthrough(app, walkerAvailable(app), "Initial walkthrough point is unavailable");
      // The reference is taken at x = 3, where a reading exists; later checks in the gaps must
      // find the same layout.
      run.remembered = drawnGauge(app);
      break;
    case 6: e.walkDistance = 4.0f; break;
    case 8:
      expectWalkthrough(app, !walkerAvailable(app), "Test route does not enter a wall");
      checkWalkthroughGauge(app);
      captureScreenshot(app.renderer,
                        validationPath(fmt::format("walkthrough-overlay-{}.bmp", run.pass)));
      break;
    // x = 7.5, at the wardrobe.
    case 9: e.walkDistance = 6.5f; break;
    case 11:
      expectWalkthrough(app, !walkerAvailable(app), "Test route does not enter furniture");
      checkWalkthroughGauge(app);
      break;
    // x = 10.5, past the sampled area's edge at 10.
    case 12: e.walkDistance = 9.5f; break;
    case 14:
      expectWalkthrough(app, !walkerAvailable(app), "Test route does not leave sampled area");
      checkWalkthroughGauge(app);
      break;
    // Back at the starting point: the layout must also hold when readings return.
    case 15: e.walkDistance = 2.0f; break;
    case 17: checkWalkthroughGauge(app); break;
    // Anchor 7 is pressed for the Distance slider, anchor 6 further down for Play and Pause.
    case 18: pressMouseAt(app, e.uiAnchors[7]); break;
    case 19:
    case 22:
    case 29: releaseMouse(app); break;
    case 20:
      expectWalkthrough(app, e.walkDistance != 2.0f, "Walkthrough Distance slider did not respond");
      checkWalkthroughGauge(app);
      break;
    case 21:
      // x = 4.88, just before the wall's line at 5, so playback starts in front of it.
      e.walkDistance = 3.88f;
      pressMouseAt(app, e.uiAnchors[6]);
      break;
    case 23: expectWalkthrough(app, e.walking, "Play walk did not start"); break;
    case 24:
      expectWalkthrough(app, e.walkDistance > 3.88f, "Play walk did not advance");
      // At a walk speed of 0.2 the wall would take several steps to reach, so the walker is put
      // inside it while playback goes on.
      e.walkDistance = 4.0f;
      break;
    case 26:
      expectWalkthrough(app, e.walking && !walkerAvailable(app), "Playback did not enter geometry");
      checkWalkthroughGauge(app);
      break;
    // x = 6, clear of both wall and wardrobe, so Pause is pressed where a reading exists.
    case 27: e.walkDistance = 5.0f; break;
    case 28: pressMouseAt(app, e.uiAnchors[6]); break;
    case 31:
      expectWalkthrough(app, !e.walking, "Pause walk did not stop");
      checkWalkthroughGauge(app);
      // Compares the whole project as text, so any stored value changed by the walk is caught, and
      // requires that no undo entry was added.
      expectWalkthrough(
          app, projectToJson(app.document.project) == run.project && app.document.undoStack.empty(),
          "Walkthrough display changed the project or Undo history");
      break;
    case 35:
      e.visible = false;
      passLine();
      break;
    default: break;
  }
}

}  // namespace

// `n` counts from 0 and has to advance one at a time, since steps rely on earlier ones. For
// example, 205 is pass 5, step 5: French, wide, two emitters.
void driveWalkthroughTest(App& app, int n) {
  run.pass = n / kStepsPerPass;
  run.step = n % kStepsPerPass;
  step(app);
}

}  // namespace pelk
