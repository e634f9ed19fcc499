// Frames 728 to 887 of "--ui-test-render11": the "Room labels" layer in the 3D view, judged by the
// pixels of the last frame. Off, a room-name note never reaches the image, renamed or selected,
// and can be neither rectangle-selected nor clicked, while ordinary notes show and stay
// pickable; on, room names show and follow their text; the workspace keeps the layer; nothing
// changes the project or its history. Four passes of 40 frames: 3D and split, each in English
// then French.
#include <fmt/format.h>

#include "app/app.hpp"
#include "app/app_selection.hpp"
#include "app/app_workspace.hpp"
#include "app/edit_commands.hpp"
#include "app/scene_selector_state.hpp"
#include "app/selection_state.hpp"
#include "app/workspace_json.hpp"
#include "files/project_json.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/label_visibility.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr std::int32_t kFirstFrame = 728;
// The passes start at frames 728, 768, 808 and 848. A step number in the switch below must stay
// under 40 to be reached.
constexpr std::int32_t kPassFrames = 40;
constexpr int kPasses = 4;
constexpr float kNoteHeight = 0.04f;  // m, where a click aims at a note in 3D

// Reference data of the current pass. Every pass replaces it, because another language or view
// layout gives other pixels.
struct RoomLabelRun {
  std::vector<std::uint8_t> hidden;  // image A: room labels off
  std::vector<std::uint8_t> shown;   // image B: room labels on
  // The project as JSON at the start of the pass, compared again once the note texts have been put
  // back.
  std::string baseline;
};
RoomLabelRun run;

// The steps address these notes by index, id and position, so the room name must stay entry 0 at
// (4, 3) and the ordinary note entry 1 at (2, 2).
Project roomLabelFixture() {
  Project p = wallRoomProject();
  p.notes = {PlanNote{"room", "Salon", {4.0f, 3.0f}, true},
             PlanNote{"note", "Note", {2.0f, 2.0f}, false}};
  return p;
}

std::vector<std::uint8_t> capture(App& app) {
  return captureLabelViewport(app, sceneViewportRect(app), "Room label test readback",
                              "Invalid room-label test viewport");
}

// The pass number holds two choices: below 2 is 3D, otherwise split, and even is English. Pass 2
// is thus split in English. The baseline is taken last, when the fixture is already in the
// document.
void setUpPass(App& app, int pass) {
  startLabelPass(app, roomLabelFixture(), pass < 2 ? ViewMode::scene : ViewMode::split,
                 pass % 2 == 0 ? 1 : 0);
  app.plan.showRoomLabels = false;
  run.baseline = projectToJson(app.document.project);
}

// Writes to the project directly and adds no undo entry, which the empty-history check at the end
// of the pass relies on.
void setNoteText(App& app, std::size_t note, const char* text) {
  app.document.project.notes.at(note).text = text;
}

// The selection is emptied first, so what a later step finds selected can only come from this
// click. The release follows in the next frame.
void pressAtNote(App& app, PlanPoint at) {
  clearSelection(app.selection, app.selector);
  pressMouseAt(app, worldToScreen(app, at, kNoteHeight) + glm::vec2(2.0f, 2.0f));
}

// Valid only after both notes have their first texts again and while the layer is off, as the
// saved workspace must report it hidden.
void finalChecks(App& app) {
  expect(projectToJson(app.document.project) == run.baseline && app.document.undoStack.empty(),
         "Room visibility changed geometry/history");
  expect(!workspaceFromJson(workspaceToJson(app)).view.roomTags,
         "Room-label visibility was not saved");
}

// A change and the capture that judges it are at least two steps apart, so a frame showing the
// change has been drawn in between: the text set in step 6 is read in step 8. Step numbers without
// a case simply let a frame pass.
void step(App& app, int pass, int s) {
  const ScreenRect view = sceneViewportRect(app);
  switch (s) {
    case 0: setUpPass(app, pass); break;
    case 5: run.hidden = capture(app); break;
    case 6: setNoteText(app, 0, "Chambre"); break;
    case 8: expect(capture(app) == run.hidden, "Hidden room name still affects the 3D image"); break;
    case 9: app.plan.showRoomLabels = true; break;
    case 11:
      run.shown = capture(app);
      expect(run.shown != run.hidden, "Room labels toggle has no effect in 3D");
      break;
    // Image B shows "Chambre", so this text must change the pixels. It also restores the baseline
    // text of the room name.
    case 12: setNoteText(app, 0, "Salon"); break;
    case 14: expect(capture(app) != run.shown, "Visible room name was not updated in 3D"); break;
    case 15:
      app.plan.showRoomLabels = false;
      select(app, ElementKind::note, 0, "room");
      app.plan.tool = 0;
      break;
    case 17:
      expect(capture(app) == run.hidden,
             "Selected room name remains visible with room labels hidden");
      break;
    // With the selection cleared, only the longer text of the ordinary note can make the image
    // differ from image A.
    case 18:
      clearSelection(app.selection, app.selector);
      setNoteText(app, 1, "Annotation");
      break;
    case 20:
      expect(capture(app) != run.hidden, "Room-label toggle also hides ordinary notes");
      break;
    // The rectangle is dragged over three frames, from 8 pixels inside one corner of the view to 8
    // pixels inside the opposite one. Shift is let go only after the mouse button, so it is held
    // for the whole drag.
    case 21:
      app.input.shift = true;
      pressMouseAt(app, {view.x + 8.0f, view.y + 8.0f});
      break;
    case 22: simulatedCursor = {view.x + view.width - 8.0f, view.y + view.height - 8.0f}; break;
    case 23:
      releaseMouse(app);
      app.input.shift = false;
      break;
    case 24:
      expect(!isSelected(app.selection, "room") && isSelected(app.selection, "note"),
             "3D rectangle picks hidden room names or excludes ordinary notes");
      break;
    case 25: pressAtNote(app, {2.0f, 2.0f}); break;
    case 26: releaseMouse(app); break;
    case 27:
      expect(selectedElementId(app.selection, app.document.project) == "note",
             "Ordinary note picking failed with room labels hidden");
      break;
    // The click may select something else or nothing; the check below only demands that it is not
    // the hidden room name.
    case 28: pressAtNote(app, {4.0f, 3.0f}); break;
    case 29: releaseMouse(app); break;
    case 30:
      expect(selectedElementId(app.selection, app.document.project) != "room",
             "Hidden room name still captures 3D clicks");
      break;
    case 31:
      setNoteText(app, 1, "Note");
      finalChecks(app);
      break;
    case 35:
      appendSummaryLine(
          "room-label-visibility.txt",
          fmt::format("PASS {} / {}: final viewport pixels verify hidden/visible/renamed room "
                      "labels, selected-label suppression, ordinary notes preserved, rectangle "
                      "and click picking, saved visibility and unchanged geometry/history.\n",
                      pass < 2 ? "3D" : "Split", pass % 2 == 0 ? "English" : "French"));
      break;
    default: break;
  }
}

}  // namespace

void driveRoomLabelsTest(App& app, std::int32_t frame) {
  // Other frames leave before the input step begins, so the simulated input of the neighbouring
  // passes is not touched.
  if (frame < kFirstFrame || frame >= kFirstFrame + kPasses * kPassFrames) return;
  beginInputStep(app);
  step(app, (frame - kFirstFrame) / kPassFrames, (frame - kFirstFrame) % kPassFrames);
  endInputStep(app);
}

}  // namespace pelk
