// "--ui-test-furniture-catalog", "--ui-test-material-finishes", "--ui-test-furniture-expanded":
// 3D captures of the furniture catalogue's kinds and of the material presets; the expanded form
// then drags a wall-mounted object in 3D and checks its height, undo and redo.
#include <glm/geometric.hpp>

#include <fmt/format.h>

#include "app/app.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/command_line.hpp"
#include "app/edit_commands.hpp"
#include "app/scene_view_state.hpp"
#include "app/shell_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "field2d/convergence_study.hpp"
#include "i18n/translation.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/furniture_catalogue.hpp"
#include "model/identifiers.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Frame 0 loads the scene and this one is captured. The expanded run continues after it with the
// drag, while the two other runs stop here.
constexpr std::int32_t kCaptureFrame = 8;
constexpr std::int32_t kMountedKind = 28;
constexpr PlanPoint kMountedCentre{5.0f, 4.0f};

// The position is the object's lower corner, not its centre: topCentre() adds half the size to
// reach the middle. The elevation is left at its default.
FurnitureObject gridObject(int32_t kind, PlanPoint pos, glm::vec2 size, float height) {
  FurnitureObject object;
  object.id = newUuid();
  object.appearance = kind;
  object.pos = pos;
  object.size = size;
  object.height = height;
  object.epsilon = 2.0f;
  object.sigma = 0.008f;
  return object;
}

Project catalogueProject() {
  Project p = blankProject();
  p.name = "Mobilier";
  // Kinds 13 to 22 in two rows of five. For i = 7 the kind is 20, in column 2 of row 1, so the
  // object stands at (5.0, 3.2) with height 0.6.
  for (int32_t i = 0; i < 10; ++i) {
    const int32_t kind = 13 + i;
    const float height = kind == 14 ? 2.1f : (kind == 13 || kind == 20) ? 0.6f : 1.25f;
    FurnitureObject object =
        gridObject(kind, {2.5f * float(i % 5), 3.2f * float(i / 5)}, {1.7f, 1.3f}, height);
    object.name = translate(kFurnitureKinds[size_t(kind)].name);
    p.furniture.push_back(object);
  }
  return p;
}

Project expandedProject() {
  Project p = blankProject();
  p.name = "Mobilier";
  for (int32_t i = 0; i < 20; ++i) {
    // Kind 0 is only a starting value that setKind() replaces on the next line. The grid covers
    // kinds 23 to 42 in four rows of five; the last, i = 19, is placed at (10.4, 7.8).
    FurnitureObject object = gridObject(0, {2.6f * float(i % 5), 2.6f * float(i / 5)}, {1, 1}, 1.0f);
    setKind(object, 23 + i);
    object.automaticName = true;
    object.refreshAutomaticName(translate);
    p.furniture.push_back(object);
  }
  return p;
}

Project materialProject() {
  Project p = blankProject();
  p.name = "Mobilier";
  // Every object has the same kind and size, so the material preset and the name are what differ
  // across the capture. Rows hold four: i = 5 lands at (2.0, 2.2).
  for (int32_t i = 0; i < kFurnitureMaterialCount; ++i) {
    FurnitureObject object =
        gridObject(18, {2.0f * float(i % 4), 2.2f * float(i / 4)}, {0.9f, 1.0f}, 1.8f);
    object.name = translate(kFurnitureMaterials[size_t(i)].name);
    setMaterialPreset(object, i);
    p.furniture.push_back(object);
  }
  return p;
}

// The view settings follow the reset, so nothing in the reset can override them. Coverage and
// field playback are switched off to leave the furniture alone in the picture, and the fixed
// camera angles make captures comparable; only the distance depends on the size of the grid.
void show3D(App& app, Project project, float distance) {
  resetProject(app, std::move(project), false);
  app.mainWindow.viewMode = ViewMode::scene;
  app.plan.showCoverage = false;
  app.waveField.fieldPlaying = false;
  app.viewSettings.visible = false;
  app.renderer.camera = OrbitCamera{.yaw = 0.45f, .pitch = 0.85f, .distance = distance};
}

const char* languageSuffix() { return interfaceLanguage == 1 ? "en" : "fr"; }

// The top centre of the mounted object on screen.
glm::vec2 topCentre(App& app) {
  // Read again at each call, so the result follows the object after it has moved. It uses the top
  // face because that is the point the drag steps press on.
  const FurnitureObject& object = app.document.project.furniture.at(0);
  return worldToScreen(app, object.pos + object.size * 0.5f, object.elevation + object.height);
}

// Values that must outlive one frame, since each call of mountedDragStep() handles a single frame:
// the start position is stored at frame 15 and compared at frame 18.
struct DragRecord {
  PlanPoint start;
  glm::vec2 target;
};
DragRecord drag;

// Plays one mouse action or check per frame: place the object (9), select it with Ctrl and a click
// (12 to 14), drag it (15 to 17), then check the result (18). The frames without a case give the
// view time to be drawn before the next action relies on it.
void mountedDragStep(App& app, std::int32_t frame) {
  switch (frame) {
    case 9: {
      Project p;
      p.furniture = {makeCatalogObject(kMountedKind, kMountedCentre, translate)};
      show3D(app, std::move(p), 5.0f);
      // A drag that starts on an object moves it only in the "Move objects" mode.
      app.sceneView.moveObjectsMode = true;
      break;
    }
    case 12:
      simulatedCursor = topCentre(app);
      app.input.ctrl = true;
      // The press and its release fall in different frames, so the interface sees a full click.
      // Ctrl is held for this selection only and is up again before the drag starts.
      setMouseButton(app.input, MouseButton::left, true);
      break;
    case 13:
      releaseMouse(app);
      app.input.ctrl = false;
      break;
    case 14:
      expect(app.selection.selectedFurniture == 0, "Mounted furniture cannot be selected in 3D");
      break;
    case 15:
      // Stored before the press, so undo can be compared with the position the object had before
      // any movement.
      drag.start = app.document.project.furniture.at(0).pos;
      pressMouseAt(app, topCentre(app));
      break;
    case 16: {
      const FurnitureObject& object = app.document.project.furniture.at(0);
      // Aims at the top face shifted by (0.5, 0.4) in the plan, at the same height as the press,
      // so the requested movement is horizontal.
      simulatedCursor = worldToScreen(app, object.pos + object.size * 0.5f + PlanPoint(0.5f, 0.4f),
                                      object.elevation + object.height);
      break;
    }
    case 17:
      releaseMouse(app);
      break;
    case 18: {
      const FurnitureObject& object = app.document.project.furniture.at(0);
      // A copy, not a reference: undo() and redo() change the project, and the dragged position is
      // still needed after both.
      const PlanPoint dragged = object.pos;
      // The cursor asked for a move of about 0.64, and more than 0.2 is enough, so the check does
      // not depend on exact projection. The elevation is compared exactly, because a horizontal
      // drag has no reason to touch it.
      expect(glm::length(dragged + object.size * 0.5f - kMountedCentre) > 0.2f &&
                 object.elevation == 1.4f,
             "Mounted furniture drag lost movement or mounting height");
      // The selecting click must not add a step, and the drag must add one however many frames it
      // spans.
      expect(app.document.undoStack.size() == 1, "Mounted furniture movement must be one undo step");
      undo(app);
      expect(glm::length(app.document.project.furniture.at(0).pos - drag.start) < 0.00001f,
             "Mounted furniture move undo failed");
      redo(app);
      expect(glm::length(app.document.project.furniture.at(0).pos - dragged) < 0.00001f,
             "Mounted furniture move redo failed");
      break;
    }
    default:
      break;
  }
}

}  // namespace

void furnitureCapturesStep(App& app, const StartupOptions& options, std::int32_t& frame) {
  beginInputStep(app);
  if (frame == 0) {
    // The expanded option is tested first here and again when the capture is named, so the scene
    // and its file name agree even if both options are given.
    if (options.has("--ui-test-furniture-expanded"))
      show3D(app, expandedProject(), 12.0f);
    else if (options.has("--ui-test-material-finishes"))
      show3D(app, materialProject(), 12.0f);
    else
      show3D(app, catalogueProject(), 19.0f);
  }
  if (frame > kCaptureFrame) mountedDragStep(app, frame);
  endInputStep(app);
}

void furnitureCapturesAfterFrame(App& app, const StartupOptions& options, std::int32_t frame) {
  const bool expanded = options.has("--ui-test-furniture-expanded");
  if (frame == kCaptureFrame) {
    const std::string name = expanded ? fmt::format("furniture-expanded-{}.bmp", languageSuffix())
                             : options.has("--ui-test-material-finishes") ? "material-finishes.bmp"
                                                                          : "furniture-catalog.bmp";
    captureScreenshot(app.renderer, validationPath(name));
    if (!expanded) {
      printSummaryLine(fmt::format("PASS: {} captured.", name));
      app.shell.loopQuitRequested = true;
    }
  }
  // Two frames after the redo of frame 18, so the picture shows the object at its dragged
  // position.
  if (expanded && frame == 20) {
    captureScreenshot(app.renderer,
                      validationPath(fmt::format("furniture-mounted-{}.bmp", languageSuffix())));
    printSummaryLine(
        "PASS: twenty catalogue kinds captured; a mounted object selected and dragged in 3D keeps "
        "its height, as one undo step with exact undo and redo.");
    app.shell.loopQuitRequested = true;
  }
}

}  // namespace pelk
