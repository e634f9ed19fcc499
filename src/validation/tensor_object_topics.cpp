// "--ui-test-tensor-object", frames 1380 to 1398: the obstacle editor's tensor angle edits the
// selected object through typed keys, with undo and redo; two tensor objects in a closed box of
// walls survive a file round trip and build with two tensor objects and two relaxation times.
// "--ui-test-ranked-contact", frames 1400 to 1408: a tensor object between layered walls with
// ranked junction priorities builds after a round trip; a dominant branch is refused with an
// explanation; undo restores a valid scene.
// "--ui-test-tensor-faces", frames 1460 to 1474: the "Improve tensor object faces" switch turns
// on the planar face response that a rebuild after a round trip honours, with its CSV report.
#include <fmt/format.h>

#include <fstream>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_undo.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/furniture_editing_state.hpp"
#include "app/local_volume_state.hpp"
#include "files/project_file.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/failure_capture.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_topic_fixtures.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

FrameHold tensorHold;
// Result of the last beginLocalMovie, shared by the three topics. When it is false, holdMovie
// returns at once and the topic goes on without a wait.
bool movieStarted = false;

PrincipalTensor principal(glm::vec3 values, glm::vec3 axis, float angle) {
  return {values, axis, angle};
}

// The tensors are turned by different angles about different axes, so they have no common
// principal frame. The permittivity angle starts at 0, the value that undo must bring back in
// frame 1387.
FurnitureObject tensorBox() {
  FurnitureObject object;
  object.id = "tensor-box";
  object.name = "Tensor specimen";
  object.pos = {0.02f, -0.03f};
  object.size = {0.06f, 0.06f};
  object.height = 0.2f;
  object.epsilon = 2.0f;
  object.sigma = 0.008f;
  object.fieldEnabled = true;
  object.perfectConductor = false;
  VolumeMaterial material;
  material.epsilon = principal({2, 3, 4}, {0.3f, 0.5f, 0.7f}, 0.0f);
  material.conductivity = principal({0, 0.01f, 0.03f}, {0.8f, 0.2f, 0.5f}, 61.0f);
  material.susceptibility = principal({0, 0.5f, 1.2f}, {0.7f, 0.4f, 0.2f}, 19.0f);
  object.volumeMaterial = material;
  return object;
}

// Sets display values and no study settings, so callers run it before or after the build.
void displayDefaults(App& app) {
  LocalVolumeState& v = app.localVolume;
  v.contrast = 4000.0f;
  v.displayComponent = FieldComponent::ez;
  v.viewYaw = 0.75f;
  v.viewPitch = 0.55f;
}

// Written, read back and made the current project in place.
void roundTrip(App& app, std::string_view name) {
  const std::filesystem::path file = validationPath(name);
  saveProjectFile(app.document.project, file, std::string());
  // The assignment replaces walls and furniture, so a reference into the old project must not be
  // used afterwards. The callers follow it with changed(app).
  app.document.project = loadProjectFile(file);
}

// Ctrl+A, the text and Enter over the field at `anchor`, over the frames first .. first + 4.
void typedEntry(App& app, std::int32_t frame, std::int32_t first, glm::vec2 anchor,
                const char* text) {
  // Press and release fall in different frames because the interface reads its input once per
  // frame; both in one frame could go unseen.
  if (frame == first) pressMouseAt(app, anchor);
  if (frame == first + 1) {
    releaseMouse(app);
    sendCtrlKey(app, kScancodeA, true);
  }
  if (frame == first + 2) {
    // Ctrl goes up before the text arrives, so the characters replace the selected value instead
    // of acting as shortcuts.
    sendCtrlKey(app, kScancodeA, false);
    app.input.text += text;
  }
  if (frame == first + 3) setKey(app.input, kScancodeReturn, true);
  if (frame == first + 4) setKey(app.input, kScancodeReturn, false);
}

bool holdMovie(App& app, std::int32_t& frame, const char* failed) {
  return movieStarted && holdLocalMovie(app, tensorHold, frame, failed);
}

float permittivityAngle(App& app) {
  // Needs a first object that has a volume material; dereferencing an empty one is undefined
  // behaviour.
  return app.document.project.furniture[0].volumeMaterial->epsilon.angle;
}

Wall boxWall(std::string id, PlanPoint a, PlanPoint b) {
  // 0.03125 is four cells of the grid used in frame 1388, where a cell is 0.5 / 64 = 0.0078125, so
  // the wall is a whole number of cells thick.
  return fixtureWall(std::move(id), a, b, 0.03125f, 0.2f, 0);
}

void closeInBox(App& app) {
  // 14 cells of the same grid. Less half a wall, 0.015625, it leaves 0.09375, which is also where
  // the first object ends: 0.03125 + 0.0625.
  constexpr float h = 0.109375f;
  auto& walls = app.document.project.walls;
  // The assignment drops the walls the project had. The four segments share their end points,
  // which closes the box in plan.
  walls = {boxWall("north", {-h, h}, {h, h}), boxWall("south", {-h, -h}, {h, -h}),
           boxWall("west", {-h, -h}, {-h, h}), boxWall("east", {h, -h}, {h, h})};
}

void addSecondObject(App& app) {
  auto& objects = app.document.project.furniture;
  objects[0].pos.x = 0.03125f;
  objects[0].size.x = 0.0625f;
  // A full copy, so the angles set below do not reach the first object, which keeps the typed 37
  // degrees.
  FurnitureObject second = objects[0];
  second.id = "second";
  second.name = "Second tensor specimen";
  second.pos.x = -0.08f;
  second.volumeMaterial->epsilon.angle = -23.0f;
  second.volumeMaterial->conductivity.angle = 17.0f;
  second.volumeMaterial->susceptibility.angle = 67.0f;
  // The first object keeps its own tauNs. This different value gives the scene its second
  // relaxation time, which frame 1388 checks as two poles.
  second.volumeMaterial->tauNs = 0.12f;
  objects.push_back(second);
}

void tensorObjectFrame(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  // Runs before the switch: in frame 1387 Enter is released first, and then the value it entered
  // one frame earlier is checked.
  if (frame >= 1383 && frame <= 1387)
    typedEntry(app, frame, 1383, app.furnitureEditing.tensorAngleFieldPos, "37");
  switch (frame) {
    case 1380:
      useDefaultProject(app);
      placeEmitter(app, {0.0f, 0.0f}, 0.1f, 1.0f);
      app.document.project.furniture.push_back(tensorBox());
      stop2DField(app);
      app.selection.selectedFurniture = 0;
      // Asked for ahead of time, because the click in frame 1383 needs the position of a field
      // that has been drawn; frames 1381 and 1382 pass without input.
      app.furnitureEditing.revealTensorEditor = true;
      changed(app);
      break;
    case 1387:
      dumpUiFailure(app, frame, permittivityAngle(app) == 37.0f, "Tensor orientation UI input failed");
      // One undo must take back the whole entry. If the digits 3 and 7 had become separate edits,
      // the angle would stop at a value between 37 and 0.
      undo(app);
      dumpUiFailure(app, frame, permittivityAngle(app) == 0.0f, "Tensor orientation undo failed");
      break;
    case 1388:
      redo(app);
      dumpUiFailure(app, frame, permittivityAngle(app) == 37.0f, "Tensor orientation redo failed");
      // Added after the redo check, because these changes are written straight into the project
      // and not recorded as edits.
      addSecondObject(app);
      closeInBox(app);
      roundTrip(app, "tensor-object-ui.pelk");
      displayDefaults(app);
      writeStudySettings(app, 64, 0.5f, 0.02f, true);
      changed(app);
      buildVolumeNow(app);
      dumpUiFailure(app, frame,
                    v.ready && v.scene.tensorObjectCount == 2 && v.scene.grid.poles == 2,
                    "Tensor object editor reconstruction failed");
      // Closed for the picture of the controls in frame 1389 and opened again right after it.
      app.local3DOpen = false;
      break;
    case 1389:
      captureScreenshot(app.renderer, validationPath("tensor-object-controls-ui.bmp"));
      app.local3DOpen = true;
      v.scrollToTop = true;
      stepLiveField(app, 128);
      v.playing = true;
      break;
    case 1393:
      dumpUiFailure(app, frame, liveFieldTimeNs(app) > 0.0, "Tensor object preview not advancing");
      captureScreenshot(app.renderer, validationPath("tensor-object-field-ui.bmp"));
      movieStarted = beginLocalMovie(app, "tensor-object-export.mp4", 1, 2.0f);
      break;
    case 1394: holdMovie(app, frame, "Tensor object movie failed"); break;
    default: break;
  }
}

Wall rankedWall(std::string id, PlanPoint a, PlanPoint b, float thickness,
                std::vector<WallLayer> layers, int32_t priority) {
  Wall wall = fixtureWall(std::move(id), a, b, thickness, 0.25f, 0, std::move(layers));
  wall.continuousAssembly = true;
  wall.assemblyPriority = priority;
  return wall;
}

void rankedFixture(App& app) {
  useDefaultProject(app);
  placeEmitter(app, {0.0f, 0.0f}, 0.1f, 0.7f);
  Project& p = app.document.project;
  // The layers are 4, 16 and 4 cells of 0.0078125 and add up to 0.1875. The middle one is the
  // cavity: it reaches 0.0625 to either side of the centre, and the object, from -0.025 to 0.025,
  // fits inside.
  p.walls.push_back(rankedWall("host", {0.0f, -0.2f}, {0.0f, 0.2f}, 0.1875f,
                               {plainLayer(0.03125f, 3, 0.01f, 0.2f, 0.08f),
                                plainLayer(0.125f, 1, 0, 0, 0.05f),
                                plainLayer(0.03125f, 5, 0.02f, 0.3f, 0.08f)},
                               3));
  // Priority 2 is below the host's 3, so the branch, which crosses the host at the origin, gives
  // way there and leaves the cavity free.
  p.walls.push_back(rankedWall("branch", {-0.2f, 0.0f}, {0.2f, 0.0f}, 0.0625f,
                               {plainLayer(0.0625f, 9, 0.01f, 0.4f, 0.08f)}, 2));
  FurnitureObject object;
  object.id = "object";
  object.name = "Cavity specimen";
  object.pos = {-0.025f, -0.025f};
  object.size = {0.05f, 0.05f};
  object.height = 0.125f;
  object.epsilon = 2.0f;
  object.sigma = 0.008f;
  object.fieldEnabled = true;
  VolumeMaterial material;
  material.epsilon.values = {2, 3, 4};
  material.epsilon.angle = 45.0f;
  material.conductivity.values = {0.01f, 0.02f, 0.03f};
  material.susceptibility.values = {0.2f, 0.4f, 0.6f};
  material.tauNs = 0.12f;
  object.volumeMaterial = material;
  p.furniture.push_back(object);
  stop2DField(app);
}

void rankedContactFrame(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  switch (frame) {
    case 1400:
      rankedFixture(app);
      changed(app);
      roundTrip(app, "tensor-junction-cavity.pelk");
      writeStudySettings(app, 64, 0.5f, 0.02f, true);
      displayDefaults(app);
      changed(app);
      discardEdit(
          app.document);  // the fixture is no edit of its own: the priority edit is the one undone
      buildVolumeNow(app);
      dumpUiFailure(app, frame, v.ready && v.scene.tensorObjectCount == 1,
                    "Ranked cavity reconstruction failed");
      v.playing = false;
      // beginEdit and commitEdit enclose the change, so it becomes the one edit that the undo
      // below takes back.
      beginEdit(app.document);
      // 4 outranks the host's 3, so the branch now runs through the cavity. Its half width of
      // 0.03125 covers the object's 0.025, which is the overlap the build must report. Index 1 is
      // the branch as long as the default project brings no walls of its own.
      app.document.project.walls[1].assemblyPriority = 4;
      changed(app);
      commitEdit(app.document);
      buildVolumeNow(app);
      dumpUiFailure(app, frame, !v.ready && contains(v.status, "overlaps"),
                    "Dominant branch overlap was not explained");
      undo(app);
      dumpUiFailure(app, frame, app.document.project.walls[1].assemblyPriority == 2,
                    "Ranked cavity undo failed");
      // undo restores the project, but the volume still holds the refused result until it is built
      // again.
      buildVolumeNow(app);
      dumpUiFailure(app, frame, v.ready, "Ranked cavity undo did not restore valid scene");
      app.local3DOpen = true;
      v.scrollToTop = true;
      stepLiveField(app, 128);
      v.playing = true;
      break;
    case 1403:
      dumpUiFailure(app, frame, liveFieldTimeNs(app) > 0.0, "Ranked cavity preview not advancing");
      dumpUiFailure(app, frame, liveFieldFinite(app), "Ranked cavity field diverged");
      captureScreenshot(app.renderer, validationPath("ranked-contact-ui.bmp"));
      movieStarted = beginLocalMovie(app, "ranked-contact-export.mp4", 1, 2.0f);
      break;
    case 1404: holdMovie(app, frame, "Ranked cavity movie failed"); break;
    default: break;
  }
}

void facesFixture(App& app) {
  useDefaultProject(app);
  app.document.project.name = "Passive tensor object faces";
  placeEmitter(app, {0.0f, 0.0f}, 0.1f, 0.7f);
  FurnitureObject object = tensorBox();
  // Refers to the local object, so the material must be changed before push_back copies it into
  // the project.
  VolumeMaterial& m = *object.volumeMaterial;
  m.epsilon.angle = 37.0f;
  m.conductivity.values = {0.001f, 0.003f, 0.006f};
  m.susceptibility.values = {0.2f, 0.5f, 0.8f};
  m.tauNs = 0.05f;
  app.document.project.furniture.push_back(object);
  writeStudySettings(app, 64, 0.6f, 0.02f, true);
  // The 3D window has to be open for the checkbox to be drawn, since frame 1463 looks up its
  // recorded position.
  app.local3DOpen = true;
  stop2DField(app);
}

void writeFacesReport(App& app, std::int32_t frame) {
  const VolumeScene& scene = app.localVolume.scene;
  std::ofstream out(validationPath("tensor-faces-ui.csv"), std::ios::trunc);
  // The first column is a fixed 1, because frame 1465 requires the built setting to be on before
  // it calls this. smoothed_cells is filled from improvedTensorCells and fallback_cells from
  // averagedTensorCells.
  out << "tensor_faces_enabled,smoothed_cells,fallback_cells,local_pole_cells\n"
      << fmt::format("1,{},{},{}\n", scene.improvedTensorCells, scene.averagedTensorCells,
                     scene.grid.local.size());
  dumpUiFailure(app, frame, out.good(), "Tensor-face UI report failed");
}

glm::vec2 anchor;

void tensorFacesFrame(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  switch (frame) {
    case 1460:
      facesFixture(app);
      changed(app);
      break;
    case 1463:
      // The control is found by its label, so a changed caption breaks this step.
      anchor = recordedControlCentre(app, frame, "Improve tensor object faces");
      pressMouseAt(app, anchor);
      break;
    case 1464: releaseMouse(app); break;
    case 1465: {
      dumpUiFailure(app, frame, app.volumeSettings.tensorObjectInterfaces,
                    "Tensor-face checkbox did not toggle");
      captureScreenshot(app.renderer, validationPath("tensor-faces-controls-ui.bmp"));
      roundTrip(app, "tensor-faces-ui.pelk");
      changed(app);
      buildVolumeNow(app);
      const VolumeScene& s = v.scene;
      // builtSettings is what the scene was made with, so it shows that the switch reached the
      // build and not just the dialog. The three counts must be above 0, or one kind of cell would
      // go untested.
      dumpUiFailure(app, frame,
                    v.ready && v.builtSettings.tensorObjectInterfaces && s.improvedTensorCells > 0 &&
                        s.averagedTensorCells > 0 && !s.grid.local.empty(),
                    "Tensor-face reconstruction failed: " + v.status);
      writeFacesReport(app, frame);
      displayDefaults(app);
      stepLiveField(app, 128);
      v.playing = true;
      v.scrollToTop = true;
      break;
    }
    case 1467:
      // A second click, on another label, again released one frame later so that the screenshot in
      // frame 1469 shows its effect.
      anchor = recordedControlCentre(app, frame, "Study setup");
      pressMouseAt(app, anchor);
      break;
    case 1468: releaseMouse(app); break;
    case 1469:
      dumpUiFailure(app, frame, liveFieldTimeNs(app) > 0.0, "Tensor-face preview did not advance");
      dumpUiFailure(app, frame, liveFieldFinite(app), "Tensor-face preview diverged");
      captureScreenshot(app.renderer, validationPath("tensor-faces-field-ui.bmp"));
      movieStarted = beginLocalMovie(app, "tensor-faces-export.mp4", 1, 4.0f);
      break;
    case 1470: holdMovie(app, frame, "Tensor-face movie failed"); break;
    default: break;
  }
}

}  // namespace

// The topics of this file click or type, so their frame functions run through withInput; frame
// stays a reference because the movie waits hold it.
void tensorObjectStep(App& app, const StartupOptions&, std::int32_t& frame) {
  withInput<tensorObjectFrame>(app, frame);
}
// Frame 1398 comes after the movie wait of frame 1394, so the line stands for the whole topic.
void tensorObjectAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 1398)
    printSummaryLine("PASS: tensor angle typed with undo and redo; two tensor objects rebuilt "
                     "after a round trip with two relaxation times; preview advancing.\n");
}

void rankedContactStep(App& app, const StartupOptions&, std::int32_t& frame) {
  withInput<rankedContactFrame>(app, frame);
}
void rankedContactAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 1408)
    printSummaryLine("PASS: ranked tensor cavity rebuilt after a round trip; dominant branch "
                     "refused; undo restored; field finite.\n");
}

void tensorFacesStep(App& app, const StartupOptions&, std::int32_t& frame) {
  withInput<tensorFacesFrame>(app, frame);
}
void tensorFacesAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 1474)
    printSummaryLine("PASS: tensor-face switch, rebuild after a round trip with smoothed, "
                     "fallback and local-pole cells, CSV report, field finite.\n");
}

}  // namespace pelk
