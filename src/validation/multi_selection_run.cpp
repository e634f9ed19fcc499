// The multi-selection run: its per-frame entry, the group fixture, the failure capture, and its
// first frames, where the whole fixture is moved, copied and deleted as one group.
#include "app/app_selection_edit.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/view_mode.hpp"
#include "field2d/convergence_study.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "validation/multi_selection_run.hpp"

#include <glm/geometric.hpp>

#include <fmt/format.h>

#include <stdexcept>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "app/preference_commands.hpp"
#include "app/scene_selector_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_settings.hpp"
#include "app/view_tools_state.hpp"
#include "files/project_json.hpp"
#include "model/identifiers.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "studies/project_validation.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr glm::vec3 kDeskSize{1.0f, 1.0f, 0.8f};  // width, depth, height

// A function-local static: it holds a default Project until groupActions assigns the built
// fixture, and it lives as long as the process. Outside this file it can only be read, through
// groupFixture.
Project& fixtureStore() {
  static Project fixture;
  return fixture;
}

// Serialized once, right after the fixture is stored, so later checks compare strings without
// building the JSON again. Whoever replaces the fixture must refresh this too.
std::string& fixtureJsonStore() {
  static std::string json;
  return json;
}

// The ids are new on each call, so the result is stored once and copied from there; building it
// again would break comparisons with the stored JSON and the desk ids.
Project buildGroupFixture() {
  Project p = blankProject();
  p.hasEmitter = true;
  p.hasReceiver = true;
  p.primarySource = Source{};
  p.primarySource.id = newUuid();
  p.primarySource.pos = {7.0f, 2.0f};
  p.currentReceiver.id = newUuid();
  p.currentReceiver.position.x = 7.0f;
  p.currentReceiver.position.y = 4.0f;
  p.furniture = {smallFurniture(newUuid(), "Desk A", {2.0f, 2.0f}, kDeskSize),
                 smallFurniture(newUuid(), "Desk B", {4.0f, 2.0f}, kDeskSize)};
  // Held in a local first so that the door can take its id.
  const Wall wall = fixtureWall(newUuid(), {0.0f, 0.0f}, {9.0f, 0.0f});
  p.walls = {wall};
  Opening door;
  door.id = newUuid();
  door.wall = wall.id;
  door.center = 0.4f;
  p.openings = {door};
  return p;
}

// Puts the view state the checks depend on into a known state, so that what earlier frames opened
// or switched on does not carry over.
void resetViews(App& app) {
  app.mainWindow.viewMode = ViewMode::plan;
  app.waveField.fieldPlaying = false;
  app.viewSettings = ViewSettings{};
  app.plan.showCoverage = false;
  app.mainWindow.activityChooserOpen = false;
  app.selector.sceneSelectorOpen = false;
  app.viewTools.viewToolsOpen = false;
  app.viewTools.sectionProbeEnabled = false;
  app.viewSettings.clean = false;
}

// The fit request is withdrawn along with setting zoom and pan, so the plan keeps this fixed scale
// and not a fitted one.
void planAtFixtureScale(App& app) {
  app.plan.fitPlanRequested = false;
  app.plan.planZoom = 45.0f;
  app.plan.planPan = {35.0f, 65.0f};
}

// Runs one edit on the whole project and ends with an undo, so the next mode starts from the same
// scene. The history is compared with its size on entry and not with a fixed number.
void checkGroupAction(const MultiSelectionRun& run, SelectionEditMode mode) {
  App& app = run.app;
  app.selection.multiSelection = elementList(app.document.project);
  const std::string before = currentJson(app);
  const std::size_t undoCount = app.document.undoStack.size();
  dumpMultiSelectFailure(run, editSelection(app, mode, {1.0f, 1.0f}),
                         "Group action rejected valid fixture");
  validateProject(app.document.project);
  dumpMultiSelectFailure(run, app.document.undoStack.size() == undoCount + 1,
                         "Group action was not one undo step");
  const Project& p = app.document.project;
  switch (mode) {
    // The wall starts at (0, 0), so a move by (1, 1) must bring that end to (1, 1). The door
    // stores its place along the wall, hence its centre has to stay exactly 0.4.
    case SelectionEditMode::move:
      dumpMultiSelectFailure(run,
                             p.walls.size() == 1 && glm::length(p.walls[0].a - PlanPoint{1, 1}) <
                                                        0.001f &&
                                 p.openings.size() == 1 && p.openings[0].center == 0.4f,
                             "Group move detached opening");
      dumpMultiSelectFailure(run, p.activeEmitter == groupFixture().activeEmitter,
                             "Group movement changed active source");
      break;
    // The door is selected both by itself and through its wall. Two doors afterwards mean it was
    // copied once; three would mean it was copied for both reasons.
    case SelectionEditMode::duplicate:
      dumpMultiSelectFailure(run, p.walls.size() == 2 && p.openings.size() == 2,
                             "Group copy duplicated opening twice");
      // Copies are appended, so the last door and the last wall are the new pair and must refer to
      // each other.
      dumpMultiSelectFailure(run, p.openings.back().wall == p.walls.back().id,
                             "Group copy lost wall binding");
      break;
    case SelectionEditMode::remove:
      dumpMultiSelectFailure(run,
                             p.walls.empty() && p.openings.empty() && p.furniture.empty() &&
                                 !p.hasEmitter && !p.hasReceiver,
                             "Group delete left objects behind");
      break;
  }
  // Reading the JSON and writing it again must give the same text, which shows that the edited
  // project survives a save and a load.
  const std::string after = currentJson(app);
  dumpMultiSelectFailure(run, projectToJson(projectFromJson(after)) == after,
                         "Group action failed serialization");
  undo(app);
  dumpMultiSelectFailure(run, currentJson(app) == before, "Group undo failed");
  redo(app);
  dumpMultiSelectFailure(run, currentJson(app) == after, "Group redo failed");
  // The redo above applied the edit again, so this last undo restores the scene found on entry.
  undo(app);
}

void groupActions(const MultiSelectionRun& run) {
  App& app = run.app;
  // Order matters: the JSON and the reset both read the fixture through groupFixture, so it has to
  // be stored first.
  fixtureStore() = buildGroupFixture();
  fixtureJsonStore() = projectToJson(groupFixture());
  resetProject(app, groupFixture(), false);
  resetViews(app);
  for (const SelectionEditMode mode :
       {SelectionEditMode::move, SelectionEditMode::duplicate, SelectionEditMode::remove})
    checkGroupAction(run, mode);
  // Selected again, because the last action removed the elements and was then undone.
  app.selection.multiSelection = elementList(app.document.project);
  const std::string json = currentJson(app);
  const std::size_t undoCount = app.document.undoStack.size();
  // A move this long has to be refused as a whole: the call returns false, the project text is
  // unchanged and no undo entry appears.
  dumpMultiSelectFailure(run, !editSelection(app, SelectionEditMode::move, {1000.0f, 1000.0f}),
                         "Invalid group move accepted");
  dumpMultiSelectFailure(run, currentJson(app) == json && app.document.undoStack.size() == undoCount,
                         "Invalid move changed scene/history");
  // checkGroupAction finishes on an undo, which leaves an edit that could be redone. Emptying both
  // stacks and the selection ends the frame without traces of these checks.
  clearSelection(app.selection, app.selector);
  app.document.undoStack.clear();
  app.document.redoStack.clear();
  planAtFixtureScale(app);
}

}  // namespace

const Project& groupFixture() { return fixtureStore(); }
const std::string& fixtureJson() { return fixtureJsonStore(); }
// A reference into the stored fixture, valid until the fixture is replaced. With no furniture at
// that position, at() throws, so the desk ids are for use after frame 16.
const std::string& deskAId() { return groupFixture().furniture.at(0).id; }
const std::string& deskBId() { return groupFixture().furniture.at(1).id; }

void installGroupFixture(App& app, ViewMode viewMode) {
  resetProject(app, groupFixture(), false);
  app.mainWindow.viewMode = viewMode;
}

std::string currentJson(App& app) { return projectToJson(app.document.project); }

// Code that assigns multiSelection directly, as checkGroupAction does, skips the resolving step;
// this is the way to set a selection that the views are to follow.
void selectElements(App& app, std::vector<ElementRef> elements) {
  app.selection.multiSelection = std::move(elements);
  resolveSelection(app.selection, app.plan, app.document.project);
}

void selectBothDesks(App& app) {
  selectElements(app, {{ElementKind::furniture, deskAId()}, {ElementKind::furniture, deskBId()}});
}

void closeAllWindows(App& app) {
  // The entries are const, yet `open` can be assigned: it stands for a flag held in the App, so
  // the write reaches the window itself.
  for (const WindowFlag& window : windowFlags(app)) window.open = false;
}

void writeMultiSelectLine(std::string_view line, bool first) {
  if (first)
    writeSummaryFile("multiselect.txt", line);
  else
    appendSummaryLine("multiselect.txt", line);
}

void captureValidationImage(App& app, std::string_view name) {
  captureScreenshot(app.renderer, validationPath(name));
}

std::string multiSelectFailureText(App& app, std::int32_t frame) {
  std::string text = fmt::format("{} count {} anchor {}\n", frame,
                                 app.selection.multiSelection.size(), app.selector.selectionAnchor);
  for (const ElementRef& ref : app.selection.multiSelection)
    text += fmt::format("{} {}\n", int(ref.kind), ref.id);
  return text;
}

void captureMultiSelectFailure(const MultiSelectionRun& run) {
  captureValidationImage(run.app, "multiselect-failure.bmp");
  writeResultFile("multiselect-failure.txt", multiSelectFailureText(run.app, run.frame));
}

// The condition is an ordinary argument, so edits and undos written inside it have run by the time
// it is tested. On failure the image shows the last frame drawn, while the text lists the
// selection as it is at this moment.
void dumpMultiSelectFailure(const MultiSelectionRun& run, bool condition,
                            std::string_view message) {
  if (condition) return;
  // Comes before the throw, since nothing after the throw would run.
  captureMultiSelectFailure(run);
  throw std::runtime_error(std::string(message));
}

void groupActionsSegment(const MultiSelectionRun& run) {
  App& app = run.app;
  if (run.frame == 16) groupActions(run);
  if (run.frame != 17) return;
  checkGroupGridSnapping(app);
  // The snapping check works on the App itself, so the fixture, scale and coverage setting are put
  // back before the plan frames that follow.
  installGroupFixture(app, ViewMode::plan);
  planAtFixtureScale(app);
  app.plan.showCoverage = false;
}

// The three label and clean-selection tests run before the input step opens. The segments run
// inside it, so their simulated clicks and keys belong to one step per frame. A failed check
// throws out of the loop, and endInputStep is then not reached.
void driveMultiSelectionTest(App& app, std::int32_t frame) {
  driveCleanSelectionTest(app, frame);
  driveRoomLabelsTest(app, frame);
  driveFurnitureLabelsTest(app, frame);
  beginInputStep(app);
  const MultiSelectionRun run{app, frame};
  // Every segment is called on every frame and picks out its own numbers. Their ranges do not
  // overlap, so at most one of them acts.
  for (void (*segment)(const MultiSelectionRun&) :
       {groupActionsSegment, planSelectionSegment, sceneSelectionSegment, scenePickingSegment,
        groupFramingSegment, roomEditSegment, windowsTracingSegment, locksComfortSegment,
        wallGroupDragSegment})
    segment(run);
  endInputStep(app);
}

}  // namespace pelk
