// Frames 212 to 723 of the render-experience run: in the clean simulation view a click on a
// visible element selects it and resumes editing, empty clicks and zoom keep the clean view, and
// Ctrl selection, an Alt-drag of furniture, Delete, Undo and Redo work from it without changing
// the geometry or the history, in eight passes (two fixtures, 2D and split, both languages).
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/app.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_undo.hpp"
#include "app/combined_field_state.hpp"
#include "app/edit_commands.hpp"
#include "app/preference_commands.hpp"
#include "app/scene_selector_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "field2d/convergence_study.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/identifiers.hpp"
#include "model/project.hpp"
#include "render/coverage_slice.hpp"
#include "ui/main_views.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Eight passes of 64 frames from 212 end before frame 724, so a change to any of these constants
// moves the whole range.
constexpr std::int32_t kFirstFrame = 212;
constexpr std::int32_t kPassFrames = 64;
constexpr int kPasses = 8;

// An element together with a plan point where the hit test is known to return that very element.
struct PickTarget {
  ElementKind kind = ElementKind::wall;
  std::string id;
  PlanPoint point{0.0f, 0.0f};
};

// What one pass carries from frame to frame. collectTargets refreshes everything except afterEdit,
// which verifyUndoRedo overwrites before reading.
struct CleanSelectionRun {
  std::vector<PickTarget> targets;
  PickTarget furniture;
  PlanPoint emptyMargin{0.0f, 0.0f};
  std::string before;
  std::string afterEdit;
};
CleanSelectionRun run;

// Keeps the point only if the hit test returns exactly this element. A point covered by something
// else is refused and leaves the list unchanged, so callers can try another one.
bool recordPickAt(App& app, ElementKind kind, const std::string& id, PlanPoint p) {
  const std::optional<ElementRef> hit = planHitTest(app.plan, app.document.project, p);
  if (!hit || hit->kind != kind || hit->id != id) return false;
  run.targets.push_back({kind, id, p});
  return true;
}

// The elements lie well apart so that each can be hit by itself: the door a quarter along w0 at
// (2, 0), the window halfway up w1 at (8, 3), the box from (2, 2) to (2.8, 2.6), the emitter at
// (5, 3) and the receiver at (6, 4).
Project syntheticFixture(bool english) {
  Project p;
  p.hasEmitter = true;
  p.hasReceiver = true;
  p.primarySource.id = newUuid();
  p.primarySource.pos = {5.0f, 3.0f};
  p.currentReceiver.id = newUuid();
  p.currentReceiver.position.x = 6.0f;
  p.currentReceiver.position.y = 4.0f;
  p.walls = {fixtureWall("w0", {0, 0}, {8, 0}), fixtureWall("w1", {8, 0}, {8, 6}),
             fixtureWall("w2", {8, 6}, {0, 6}), fixtureWall("w3", {0, 6}, {0, 0})};
  Opening door;
  door.id = "door";
  door.wall = "w0";
  door.center = 0.25f;
  Opening window;
  window.id = "window";
  window.wall = "w1";
  window.center = 0.5f;
  window.width = 1.2f;
  window.bottom = 0.9f;
  window.height = 1.2f;
  window.window = true;
  p.openings = {door, window};
  p.furniture = {smallFurniture("box", english ? "Furniture" : "Meuble", {2.0f, 2.0f},
                                {0.8f, 0.6f, 0.8f})};
  return p;
}

// The pass number encodes the case: even is English, the first two of each four use the plan view,
// and 4 and up use the synthetic fixture. Pass 6 is therefore the synthetic fixture, split view,
// in English.
void setUpPass(App& app, int pass) {
  const bool english = pass % 2 == 0;
  const ViewMode viewMode = pass % 4 < 2 ? ViewMode::plan : ViewMode::split;
  if (pass < 4) {
    for (WindowFlag& flag : windowFlags(app)) flag.open = false;
    // Passes over the sample would otherwise pass with half their cases never run.
    openWorkspace(app, testDataFile("maison.pelk"));
    app.mainWindow.viewMode = viewMode;
    interfaceLanguage = english ? 1 : 0;
  } else {
    startNavigationPass(app, syntheticFixture(english), viewMode, english ? 1 : 0);
  }
  // Set after either branch has loaded its project, so both fixtures start from the same tool,
  // layers and clean view.
  app.plan.tool = 0;
  app.waveField.fieldPlaying = false;
  app.plan.showStructure = true;
  app.plan.showFurniture = true;
  app.plan.showCoverage = false;
  app.viewSettings.visible = false;
  app.viewSettings.clean = true;
  setCombinedFieldActive(app.localVolume, false);
  // This only requests a fit, so the targets are collected two frames later, at step 2.
  app.plan.fitPlanRequested = true;
}

// f is a fraction of the wall's length, 0 at a and 1 at b, the same measure as an opening's
// center.
PlanPoint along(const Wall& w, float f) { return w.a + (w.b - w.a) * f; }

void collectTargets(App& app) {
  run.targets.clear();
  run.furniture = {};
  const Project& project = app.document.project;
  for (const Wall& w : project.walls) {
    // The middle is tried first, then points nearer the ends, since an opening or a piece of
    // furniture may cover it. any_of stops at the first hit, so a wall is recorded once.
    const float fractions[] = {0.5f, 0.2f, 0.8f, 0.1f, 0.9f};
    if (std::any_of(std::begin(fractions), std::end(fractions), [&](float f) {
          return recordPickAt(app, ElementKind::wall, w.id, along(w, f));
        }))
      break;
  }
  // Doors first, then windows, with at most one target of each. The break leaves only the inner
  // loop, so a door that was found does not end the search for a window.
  for (const bool windows : {false, true})
    for (const Opening& o : project.openings) {
      if (o.window != windows) continue;
      const auto host = std::find_if(project.walls.begin(), project.walls.end(),
                                     [&](const Wall& w) { return w.id == o.wall; });
      if (host != project.walls.end() &&
          recordPickAt(app, ElementKind::opening, o.id, along(*host, o.center)))
        break;
    }
  for (const FurnitureObject& f : project.furniture)
    if (recordPickAt(app, ElementKind::furniture, f.id, f.pos + f.size * 0.5f)) {
      // Copied out because the multi-selection, drag and delete steps need the furniture whatever
      // its index in targets.
      run.furniture = run.targets.back();
      break;
    }
  // Wall and furniture are mandatory; door, window, emitter and receiver are tested only if found.
  // The wall must come first because the Ctrl steps take targets.front() as the wall.
  expect(!run.furniture.id.empty() && !run.targets.empty() &&
             run.targets.front().kind == ElementKind::wall,
         "Clean selection fixture has no visible wall/furniture targets");
  if (project.hasEmitter) {
    const Source& s = project.emitter(project.activeEmitter);
    recordPickAt(app, ElementKind::emitter, s.id, s.pos);
  }
  if (project.hasReceiver) {
    const Receiver& r = project.currentReceiver;
    recordPickAt(app, ElementKind::receiver, r.id, {r.position.x, r.position.y});
  }
  // The baseline for every later comparison in this pass, taken once the fixture is loaded and
  // before the first click.
  run.before = projectToJson(project);
  const std::array<float, 4> bounds = coverageBounds(project, std::nullopt);
  run.emptyMargin = {bounds[0] + 0.05f, bounds[1] + 0.05f};
  expect(!planHitTest(app.plan, app.document.project, run.emptyMargin),
         "Clean selection fixture has no empty margin");
}

void cleanPressAt(App& app, PlanPoint p) {
  // A successful pick ends the clean view and leaves a selection, so both are reset before the
  // press. Without this, a later click would not start from the clean view.
  clearSelection(app.selection, app.selector);
  app.viewSettings.clean = true;
  pressPlanPoint(app, p);
  simulatedCursor = planToScreen(app, p);
}

void writeFailureRecord(App& app, int pass, int stepIndex, const PickTarget& target) {
  writeResultFile("clean-selection-before.json", run.before);
  writeResultFile("clean-selection-after.json", projectToJson(app.document.project));
  writeResultFile("clean-selection-failure.txt",
                  fmt::format("pass {} step {} kind {} undo {}\n", pass, stepIndex,
                              int(target.kind), app.document.undoStack.size()));
}

void verifyPick(App& app, int pass, int stepIndex, const PickTarget& target) {
  expect(selectedElementId(app.selection, app.document.project) == target.id && !app.viewSettings.clean,
         "Clean 2D view blocks visible object selection");
  // The record is written before the failing check, so the files exist even if the check ends the
  // run.
  if (projectToJson(app.document.project) != run.before || !app.document.undoStack.empty()) {
    writeFailureRecord(app, pass, stepIndex, target);
    expect(false, "Clean-view selection changed scene geometry/history");
  }
}

// The edit is one undo step; Undo restores the start, Redo the edit, and a last Undo leaves the
// fixture as the pass set it up.
void verifyUndoRedo(App& app, const char* undoMessage, const char* redoMessage) {
  run.afterEdit = projectToJson(app.document.project);
  undo(app);
  expect(projectToJson(app.document.project) == run.before, undoMessage);
  redo(app);
  expect(projectToJson(app.document.project) == run.afterEdit, redoMessage);
  // Besides restoring the project, this last undo takes the edit off the undo stack again. The
  // deletion check at step 53 expects exactly one entry and relies on that.
  undo(app);
}

void step(App& app, int pass, int s) {
  // Steps 5 to 28 give six targets four frames each: press, release, verify, idle. Step 14 is (14
  // - 5) / 4 = target 2 with remainder 1, its release. Six is also the most collectTargets can
  // record, so a new kind of target needs a longer range here.
  if (s >= 5 && s < 29) {
    const std::size_t t = std::size_t((s - 5) / 4);
    // With fewer targets the spare frames stay idle, so the later steps keep their numbers.
    if (t >= run.targets.size()) return;
    switch ((s - 5) % 4) {
      case 0: cleanPressAt(app, run.targets[t].point); break;
      case 1: releaseMouse(app); break;
      case 2: verifyPick(app, pass, s, run.targets[t]); break;
      default: break;
    }
    return;
  }
  switch (s) {
    case 0: setUpPass(app, pass); break;
    case 2: collectTargets(app); break;
    case 30: cleanPressAt(app, run.emptyMargin); break;
    case 31: releaseMouse(app); break;
    case 32:
      expect(app.viewSettings.clean, "Empty click unexpectedly disabled clean presentation");
      wheelAt(app, planToScreen(app, run.emptyMargin), 1.0f);
      break;
    case 34:
      expect(app.viewSettings.clean && projectToJson(app.document.project) == run.before,
             "Navigation changed clean presentation or scene geometry");
      // Undoes the zoom of step 32, so that the points clicked next are in view again.
      app.plan.fitPlanRequested = true;
      break;
    case 36:
      // Ctrl stays down across both clicks, until the second release at step 39.
      app.input.ctrl = true;
      cleanPressAt(app, run.targets.front().point);
      break;
    case 37: releaseMouse(app); break;
    case 38:
      // Uses pressPlanPoint directly: cleanPressAt would clear the wall just selected, and step 40
      // expects both elements.
      pressPlanPoint(app, run.furniture.point);
      simulatedCursor = planToScreen(app, run.furniture.point);
      break;
    case 39:
      releaseMouse(app);
      app.input.ctrl = false;
      break;
    case 40:
      expect(app.selection.multiSelection.size() == 2 && isSelected(app.selection, run.furniture.id) &&
                 isSelected(app.selection, run.targets.front().id),
             "Clean-view Ctrl multi-selection failed");
      break;
    case 43:
      app.input.alt = true;
      cleanPressAt(app, run.furniture.point);
      break;
    // The pointer moves in a frame of its own between press and release, so the button is down
    // while it travels. In the synthetic fixture it goes from the box centre (2.4, 2.3) to (3.05,
    // 2.85).
    case 44: simulatedCursor = planToScreen(app, run.furniture.point + PlanPoint{0.65f, 0.55f}); break;
    case 45:
      releaseMouse(app);
      app.input.alt = false;
      break;
    case 46:
      // Picks alone leave the history empty, so a size of 1 shows that the whole drag became a
      // single undo step.
      expect(selectedElementId(app.selection, app.document.project) == run.furniture.id &&
                 app.document.undoStack.size() == 1 &&
                 projectToJson(app.document.project) != run.before,
             "Clean-view furniture drag failed");
      verifyUndoRedo(app, "Clean-view drag Undo failed", "Clean-view drag Redo failed");
      break;
    // The undo at step 46 put the furniture back, so its recorded point hits it again.
    case 49: cleanPressAt(app, run.furniture.point); break;
    case 50: releaseMouse(app); break;
    case 51: setKey(app.input, kScancodeDelete, true); break;
    case 52: setKey(app.input, kScancodeDelete, false); break;
    case 53:
      expect(
          app.document.undoStack.size() == 1 &&
              std::none_of(app.document.project.furniture.begin(), app.document.project.furniture.end(),
                           [](const FurnitureObject& f) { return f.id == run.furniture.id; }),
          "Clean-view selection could not be deleted");
      verifyUndoRedo(app, "Clean-view deletion Undo failed", "Clean-view deletion Redo failed");
      break;
    // Appends one line per pass, so a complete run adds eight.
    case 60:
      appendSummaryLine(
          "clean-plan-selection.txt",
          fmt::format("PASS {} / {} / {}: visible object picking resumes editing, empty "
                      "click/navigation preserve clean presentation, Ctrl selection, furniture "
                      "drag/delete and Undo/Redo; original geometry restored.\n",
                      pass < 4 ? "maison.pelk" : "synthetic / receiver fixture",
                      pass % 4 < 2 ? "2D" : "Split", pass % 2 == 0 ? "English" : "French"));
      break;
    default: break;
  }
}

}  // namespace

void driveCleanSelectionTest(App& app, std::int32_t frame) {
  // The caller may pass any frame; outside the range no input step is begun. Inside it, frame 300
  // is offset 88, which gives pass 1 and step 24.
  if (frame < kFirstFrame || frame >= kFirstFrame + kPasses * kPassFrames) return;
  // Idle steps are bracketed by the begin and end calls as well, so every frame of the range goes
  // through the same input handling.
  beginInputStep(app);
  step(app, (frame - kFirstFrame) / kPassFrames, (frame - kFirstFrame) % kPassFrames);
  endInputStep(app);
}

}  // namespace pelk
