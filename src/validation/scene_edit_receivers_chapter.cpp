// Frames 2755 to 2803 of the scene-editing chapter: a second receiver placed, kept through the
// file text and the identity rule, selected and moved in 2D and 3D, deleted with undo and redo;
// empty clicks that deselect in 2D and 3D; all emitters at full wave opacity; and the two 3D
// interaction modes, each saved to the preferences by its button.
#include <glm/geometric.hpp>

#include <cmath>
#include <exception>

#include "app/app.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/edit_commands.hpp"
#include "app/plan_editing.hpp"
#include "app/preference_commands.hpp"
#include "app/preferences_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "field2d/convergence_study.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "model/validation.hpp"
#include "render/renderer.hpp"
#include "studies/project_validation.hpp"
#include "validation/failure_capture.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/scene_edit_chapters.hpp"
#include "validation/simulated_input.hpp"
#include "validation/ui_id_audit.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Must stay clear of the emitter at (1, 1) and the receivers at (3, 3) and (8, 4), or the clicks
// meant to deselect would pick something.
constexpr PlanPoint kEmptySpot{9.0f, 7.0f};
constexpr PlanPoint kDeskA{3.0f, 3.0f};
constexpr PlanPoint kDeskB{5.0f, 3.0f};
const glm::vec2 kCornerOffset{30.0f, 30.0f};

PlanPoint receiverPoint(const Receiver& r) { return {r.position.x, r.position.y}; }

// The furniture of the sample stays in; the receiver frames clear it and the interaction frames
// replace it with two desks.
void installApartment(App& app) {
  resetProject(app, apartmentSample(), false);
  Project& p = app.document.project;
  p.walls.clear();
  p.openings.clear();
  p.primarySource.pos = {1.0f, 1.0f};
  p.currentReceiver.position.x = 7.0f;
  p.currentReceiver.position.y = 4.0f;
  app.selector.sceneSelectorOpen = false;
}

// A click in two frames: press at `at` in `first`, release in the frame after.
void click(App& app, std::int32_t frame, std::int32_t first, glm::vec2 at) {
  // Meant to be called in every frame of the range: it acts in two of them and returns without
  // effect in the others.
  if (frame == first) pressMouseAt(app, at);
  if (frame == first + 1) releaseMouse(app);
}

glm::vec2 sceneCorner(App& app) {
  return app.sceneView.sceneViewportMin + kCornerOffset;
}

glm::vec2 emitterInScene(App& app) {
  const Source& s = app.document.project.primarySource;
  return worldToScreen(app, s.pos, s.height);
}

// Compares exactly, without a tolerance. 1.8 has no exact binary form, so the text must carry
// enough digits to give back the same float.
void checkRoundTrip(App& app, std::int32_t frame) {
  const Project copy = projectFromJson(projectToJson(app.document.project));
  dumpUiFailure(app, frame,
                copy.receiverCount() == 2 && copy.currentReceiver.name == "Bedroom phone" &&
                    copy.currentReceiver.lossDb == 2.5f && copy.currentReceiver.position.z == 1.8f,
                "Multiple receivers did not round-trip");
  // The twin starts from the copy just read and differs from it by the shared id alone, so a
  // refusal points to the identity rule. Any standard exception counts as a refusal.
  Project twin = copy;
  twin.extraReceivers.at(0).id = twin.currentReceiver.id;
  bool refused = false;
  try {
    validateProject(twin);
  } catch (const std::exception&) {
    refused = true;
  }
  dumpUiFailure(app, frame, refused, "Duplicate receiver identities accepted");
}

void placedReceiver(App& app, std::int32_t frame) {
  // The click at 2757 has made the new receiver at (3, 3) the current one, and the first has
  // become the extra one. A count of 1 would mean that it was overwritten.
  Project& p = app.document.project;
  dumpUiFailure(app, frame,
                p.receiverCount() == 2 &&
                    planDistance(receiverPoint(p.currentReceiver), {3.0f, 3.0f}) <= 0.01f,
                "Receiver placement replaced the first receiver");
  // Back to the select tool, or the next press on the plan would place another receiver. The name,
  // height and loss set here are marks by which later frames recognise this receiver.
  app.plan.tool = kToolSelect;
  p.currentReceiver.name = "Bedroom phone";
  p.currentReceiver.position.z = 1.8f;
  p.currentReceiver.lossDb = 2.5f;
  checkRoundTrip(app, frame);
}

// An empty click: nothing selected, and the current receiver or the active emitter kept.
void checkDeselected(App& app, std::int32_t frame, bool kept, const char* message) {
  // Takes `kept` from the caller because what must survive differs: the current receiver in some
  // frames, the active emitter in others.
  dumpUiFailure(app, frame, selectedElementId(app.selection, app.document.project).empty() && kept,
                message);
}

void deleteAndAnimate(App& app, std::int32_t frame) {
  Project& p = app.document.project;
  removeReceiver(app);
  dumpUiFailure(app, frame, p.receiverCount() == 1, "Receiver deletion failed");
  undo(app);
  dumpUiFailure(app, frame, app.document.project.receiverCount() == 2,
                "Receiver deletion undo failed");
  redo(app);
  dumpUiFailure(app, frame, app.document.project.receiverCount() == 1,
                "Receiver deletion redo failed");
  // This second undo brings the deleted receiver back, so the selector captured at 2790 lists two
  // receivers.
  undo(app);
  addEmitter(app);
  Project& q = app.document.project;
  q.emitterView = EmitterView::allWaves;
  app.viewSettings.isolate = false;
  // Expects the first emitter and the one just added. The size is tested before shown[0] and
  // shown[1] are read, so a short list is reported as a failure.
  const std::vector<int32_t> shown = transmittingEmitters(q, false);
  dumpUiFailure(app, frame,
                shown.size() == 2 && q.waveOpacity(false, shown[0]) == 1.0f &&
                    q.waveOpacity(false, shown[1]) == 1.0f,
                "All-source animation must retain full opacity");
  // Opens the selector and starts the wave animation now; the frames up to 2790 give the interface
  // time to draw them before its ids are checked and the image is taken.
  app.selector.sceneSelectorOpen = true;
  app.mainWindow.viewMode = ViewMode::split;
  app.plan.fitPlanRequested = true;
  app.viewSettings.visible = true;
  app.waveField.fieldTime = 12.0f;
  app.waveField.fieldPlaying = true;
}

void receivers(App& app, std::int32_t frame) {
  const Project& p = app.document.project;
  switch (frame) {
    case 2755:
      installApartment(app);
      app.document.project.furniture.clear();
      app.mainWindow.viewMode = ViewMode::plan;
      app.plan.tool = kToolReceiver;
      app.viewSettings.clean = false;
      refreshScene(app);
      break;
    case 2759: placedReceiver(app, frame); break;
    // The receiver at (7, 4) is the one that is not current at this point, so the press has to
    // select it before the drag can move it.
    case 2760: pressMouseAt(app, planToScreen(app, {7.0f, 4.0f})); break;
    case 2761: simulatedCursor = planToScreen(app, {8.0f, 4.0f}); break;
    case 2762: releaseMouse(app); break;
    case 2763:
      dumpUiFailure(app, frame,
                    p.currentReceiver.id == "receiver" &&
                        planDistance(receiverPoint(p.currentReceiver), {8.0f, 4.0f}) <= 0.01f,
                    "2D receiver selection/movement failed");
      // The two receivers have changed places: receiver(1) now gives the phone. Its name and
      // height must have come through the swap.
      dumpUiFailure(app, frame,
                    p.receiverCount() == 2 && p.receiver(1).name == "Bedroom phone" &&
                        p.receiver(1).position.z == 1.8f,
                    "Selecting another receiver lost antenna settings");
      break;
    case 2766:
      checkDeselected(app, frame, p.currentReceiver.id == "receiver",
                      "Empty 2D click changed active receiver or retained selection");
      break;
    case 2769:
    // The same check serves the emitter clicked on the plan at 2767 and in 3D at 2781; just the
    // message differs.
    case 2783:
      dumpUiFailure(
          app, frame, selectedElementId(app.selection, app.document.project) == p.primarySource.id,
          frame == 2769 ? "Emitter click did not select" : "3D source click did not select");
      break;
    case 2772:
      checkDeselected(app, frame, p.activeEmitter == 0,
                      "Empty click must deselect without changing active source");
      // Goes over to the 3D view two frames before the press at 2774, so that the view has been
      // drawn when the press point is projected.
      app.mainWindow.viewMode = ViewMode::scene;
      refreshScene(app);
      break;
    case 2774:
      app.input.alt = true;
      // receiver(1) is the phone, still at (3, 3) and 1.8 m high. The press must make it current,
      // and the drag must then take it more than 0.1 m away.
      pressMouseAt(app, worldToScreen(app, receiverPoint(p.receiver(1)), p.receiver(1).position.z));
      break;
    case 2775: simulatedCursor += glm::vec2(40.0f, 10.0f); break;
    case 2776:
      app.input.alt = false;
      releaseMouse(app);
      break;
    case 2777:
      dumpUiFailure(app, frame,
                    p.currentReceiver.name == "Bedroom phone" &&
                        planDistance(receiverPoint(p.currentReceiver), {3.0f, 3.0f}) > 0.1f,
                    "3D additional receiver selection/movement failed");
      break;
    case 2780:
      checkDeselected(app, frame, p.currentReceiver.name == "Bedroom phone",
                      "Empty 3D click must deselect receiver");
      break;
    case 2786:
      checkDeselected(app, frame, p.activeEmitter == 0, "Empty 3D click must deselect emitter");
      deleteAndAnimate(app, frame);
      break;
    case 2790:
      dumpUiFailure(app, frame, findIdCollisions(recordedItems()).empty(),
                    "Scene selector ImGui error");
      captureValidationImage(app, "multiple-receivers-selector.bmp");
      break;
    default: break;
  }
  // Each click is checked two frames after its press: 2764 presses, 2765 releases and the switch
  // checks at 2766. The points are worked out in every frame, including those in which click
  // ignores them.
  click(app, frame, 2757, planToScreen(app, {3.0f, 3.0f}));
  click(app, frame, 2764, planToScreen(app, kEmptySpot));
  click(app, frame, 2767, planToScreen(app, p.primarySource.pos));
  click(app, frame, 2770, planToScreen(app, kEmptySpot));
  click(app, frame, 2778, sceneCorner(app));
  click(app, frame, 2781, emitterInScene(app));
  click(app, frame, 2784, sceneCorner(app));
}

PlanPoint deskCorner(App& app, int i) {
  return app.document.project.furniture.at(std::size_t(i)).pos;
}

// The middle of desk A, whose corner is (3, 3) and side 1 m, at half its height of 0.8 m.
void pressDeskA(App& app) { pressMouseAt(app, worldToScreen(app, {3.5f, 3.5f}, 0.4f)); }

void interactionModes(App& app, std::int32_t frame) {
  const Project& p = app.document.project;
  switch (frame) {
    case 2791:
      installApartment(app);
      app.document.project.furniture = {sceneBox("Desk A", kDeskA, {1.0f, 1.0f}, 0.8f),
                                      sceneBox("Desk B", kDeskB, {1.0f, 1.0f}, 0.8f)};
      app.mainWindow.viewMode = ViewMode::scene;
      app.viewSettings.visible = app.viewSettings.architecturalVolume = false;
      aimSceneCamera(app, 12.0f);
      refreshScene(app);
      break;
    case 2793:
      // Points the preferences at a file of the validation run before a mode button is pressed, so
      // that saving the mode leaves the user's own preferences alone.
      app.preferences.preferencesPath = validationPath("scene-mode-preferences.json");
      pressMouseAt(app, app.sceneView.interactionButtonCentres[1]);
      break;
    case 2794:
      releaseMouse(app);
      selectElements(app, {{ElementKind::furniture, p.furniture.at(0).id},
                           {ElementKind::furniture, p.furniture.at(1).id}});
      break;
    case 2795:
      // The mode is first set wrong in memory and then loaded, so it can come back on just if the
      // button has written it to the file. Frame 2800 does the same the other way round.
      app.sceneView.moveObjectsMode = false;
      loadPreferences(app, app.preferences.preferencesPath);
      dumpUiFailure(app, frame, app.sceneView.moveObjectsMode,
                    "Move objects button did not save the mode");
      pressDeskA(app);
      break;
    case 2796:
    case 2801: simulatedCursor += glm::vec2(50.0f, 10.0f); break;
    case 2797:
    case 2802: releaseMouse(app); break;
    case 2798: {
      // Shifts are taken from each desk's own start, so equal values mean that the pair moved as
      // one even though a single desk was pressed.
      const PlanPoint a = deskCorner(app, 0) - kDeskA;
      const PlanPoint b = deskCorner(app, 1) - kDeskB;
      dumpUiFailure(app, frame, glm::length(a) > 0.1f && planDistance(a, b) <= 0.001f,
                    "Mouse-only Move objects did not move the selected group");
      // A yaw still at -1 shows that the drag did not also orbit, and one undo entry covers both
      // desks.
      dumpUiFailure(
          app, frame,
          std::fabs(app.renderer.camera.yaw + 1.0f) <= 0.001f && app.document.undoStack.size() == 1,
          "Moving objects rotated the camera or split Undo");
      // Also empties the undo stack again, which frame 2803 needs to show that the orbit adds no
      // entry.
      undo(app);
      dumpUiFailure(app, frame,
                    planDistance(deskCorner(app, 0), kDeskA) <= 0.001f &&
                        planDistance(deskCorner(app, 1), kDeskB) <= 0.001f,
                    "Mouse-only movement Undo failed");
      captureValidationImage(app, "3d-move-mode.bmp");
      pressMouseAt(app, app.sceneView.interactionButtonCentres[0]);
      break;
    }
    case 2799: releaseMouse(app); break;
    case 2800:
      app.sceneView.moveObjectsMode = true;
      loadPreferences(app, app.preferences.preferencesPath);
      dumpUiFailure(app, frame, !app.sceneView.moveObjectsMode,
                    "Camera button did not save the mode");
      // Dropped after the last load, so that later changes of mode no longer write to this file.
      clearPreferencesPath(app.preferences);
      pressDeskA(app);
      break;
    case 2803:
      // Same press and same cursor move as in the other mode, with the opposite result: the yaw
      // rises above -0.9 and desk A stays within 1 mm of its corner.
      dumpUiFailure(app, frame,
                    app.renderer.camera.yaw > -0.9f &&
                        planDistance(deskCorner(app, 0), kDeskA) <= 0.001f &&
                        app.document.undoStack.empty(),
                    "Camera mode must orbit with the pointer without moving furniture");
      break;
    default: break;
  }
}

}  // namespace

// The second range installs the apartment afresh at 2791, so it does not depend on the receivers
// or emitters that the first one leaves.
void driveSceneEditReceivers(App& app, std::int32_t frame) {
  if (frame >= 2755 && frame <= 2790) receivers(app, frame);
  if (frame >= 2791 && frame <= 2803) interactionModes(app, frame);
}

}  // namespace pelk
