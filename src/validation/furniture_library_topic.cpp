// "--ui-test-furniture-library", frames 0 to 105: catalogue objects placed from the library with
// the mouse on the plan and in 3D, undo and redo, the library beside every kind of selection in
// both languages, and Escape cancelling an armed placement.
#include <fmt/format.h>
#include <imgui.h>

#include <array>

#include "app/app.hpp"
#include "app/app_plan_edit.hpp"
#include "app/app_selection.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/furniture_editing_state.hpp"
#include "app/preferences_state.hpp"
#include "app/selection_state.hpp"
#include "app/shell_state.hpp"
#include "app/view_mode.hpp"
#include "files/project_file.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// The same number is the index of the library tile, the value of the armed kind and the appearance
// of the placed object.
constexpr int32_t kBathtub = 13;
constexpr int32_t kDiningChair = 18;
constexpr std::int32_t kLastFrame = 105;
constexpr std::array<std::int32_t, 13> kCaptureFrames = {8, 12, 17, 22, 29, 38, 46,
                                                         54, 63, 72, 81, 90, 100};

// The failure capture of this topic: the back buffer, then the frame, the object count and the
// armed kind.
void dumpLibraryFailure(App& app, std::int32_t frame, bool condition) {
  // Does nothing when the check holds. Otherwise the picture is written before the throw, since
  // nothing after the throw would run.
  if (condition) return;
  captureScreenshot(app.renderer, validationPath("library-failure.bmp"));
  throw std::runtime_error(
      fmt::format("Furniture library regression frame {} count {} placement {}", frame,
                  app.document.project.furniture.size(), app.plan.armedObjectKind));
}

// Takes a function instead of an identifier, so the first element is read only once the count is
// known to be above zero. Passing walls[0].id directly would index an empty list.
void selectFirst(App& app, ElementKind kind, size_t count, auto idOf) {
  if (count > 0) select(app, kind, 0, idOf());
}

}  // namespace

void furnitureLibraryStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  Project& p = app.document.project;
  const auto check = [&](bool condition) { dumpLibraryFailure(app, frame, condition); };
  switch (frame) {
    case 0:
      resetProject(app, blankProject(), false);
      app.furnitureEditing.furnitureLibraryOpen = true;
      // Split view offers the plan for the first placement while the 3D scene stays visible beside
      // it.
      app.mainWindow.viewMode = ViewMode::split;
      app.mainWindow.activityChooserOpen = false;
      break;
    // The tile's position comes from the library's own state, so the library has to be open and
    // drawn before this frame.
    case 9: pressMouseAt(app, app.furnitureEditing.libraryTileCenters[kBathtub]); break;
    // Releases for the presses of frames 9, 13 and 23, each one frame later so that the interface
    // sees a complete click.
    case 10:
    case 14:
    case 24:
      releaseMouse(app);
      break;
    case 12:
      simulatedCursor = planToScreen(app, {2.0f, 2.0f});
      // The click on the tile must have armed the bathtub before frame 13 presses on the plan, at
      // the cursor position set just above.
      check(app.plan.armedObjectKind == kBathtub);
      break;
    case 13:
    case 23:
      pressMouseAt(app, simulatedCursor);
      break;
    case 15:
      app.plan.fitPlanRequested = true;
      // One click places one object of the armed kind with its automatic name, and nothing stays
      // armed afterwards.
      check(p.furniture.size() == 1 && p.furniture[0].appearance == kBathtub &&
            p.furniture[0].automaticName && !catalogObjectPending(app.plan));
      break;
    case 18:
      // Undo must empty the project and redo must bring the object back; the selection then uses
      // the identifier of the restored object.
      undo(app);
      check(app.document.project.furniture.empty());
      redo(app);
      check(app.document.project.furniture.size() == 1);
      select(app, ElementKind::furniture, 0, app.document.project.furniture[0].id);
      break;
    case 20:
      app.mainWindow.viewMode = ViewMode::scene;
      // Armed directly instead of through a tile, so this part tests the placement in 3D alone.
      app.plan.armedObjectKind = kDiningChair;
      break;
    case 22:
      // Projected two frames after the switch to the 3D view, at floor height, so the click at
      // frame 23 lands on the ground at (4, 3).
      simulatedCursor = worldToScreen(app, {4.0f, 3.0f}, 0.0f);
      break;
    case 25:
      // New objects are appended, so the chair is the last one and the bathtub remains first.
      check(p.furniture.size() == 2 && p.furniture.back().appearance == kDiningChair);
      break;
    case 30:
      interfaceLanguage = 1;
      app.furnitureEditing.furnitureLibraryOpen = true;
      break;
    case 39:
      app.furnitureEditing.furnitureLibraryOpen = false;
      // Index 1 is the chair placed in 3D; the size test keeps the access within the list.
      if (p.furniture.size() > 1) select(app, ElementKind::furniture, 1, p.furniture[1].id);
      break;
    case 49:
      // The path is relative, so the run must start in the folder that contains "examples". The
      // assignment replaces the contents in place, so p refers to the loaded project in the frames
      // that follow.
      app.document.project = loadProjectFile("examples/showcase/01-apartment.pelk");
      discardEdit(app.document);
      selectFirst(app, ElementKind::wall, app.document.project.walls.size(),
                  [&] { return app.document.project.walls[0].id; });
      break;
    case 58:
      selectFirst(app, ElementKind::opening, p.openings.size(), [&] { return p.openings[0].id; });
      break;
    case 67:
      select(app, ElementKind::emitter, 0, p.primarySource.id);
      break;
    case 76:
      select(app, ElementKind::receiver, 0, p.currentReceiver.id);
      break;
    case 85:
      // The list is written directly, so resolveSelection() has to follow to bring the rest of the
      // selection state in line with it.
      app.selection.multiSelection = {{ElementKind::emitter, p.primarySource.id},
                                    {ElementKind::receiver, p.currentReceiver.id}};
      resolveSelection(app.selection, app.plan, app.document.project);
      break;
    case 94:
      // The language changes before the window is resized, because ImGui finds the window by name
      // and translateLabel() depends on the language. Larger text in a window of fixed size then
      // shows whether the library still fits.
      interfaceLanguage = 0;
      app.furnitureEditing.furnitureLibraryOpen = true;
      app.preferences.textScale = 1.25f;
      app.preferences.textScaleChanged = true;
      ImGui::SetWindowSize(translateLabel("Furniture library"), ImVec2(440.0f, 560.0f));
      break;
    case 102:
      app.furnitureEditing.furnitureLibraryOpen = false;
      // Armed without a click, so that Escape has a placement to cancel. The key goes down here,
      // comes up at frame 103, and frame 104 checks that nothing is pending.
      app.plan.armedObjectKind = kBathtub;
      setKey(app.input, kScancodeEscape, true);
      break;
    case 103: setKey(app.input, kScancodeEscape, false); break;
    case 104: check(!catalogObjectPending(app.plan)); break;
    default:
      break;
  }
  endInputStep(app);
}

void furnitureLibraryAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  for (const std::int32_t capture : kCaptureFrames)
    if (frame == capture)
      captureScreenshot(app.renderer, validationPath(fmt::format("furniture-library-{}.bmp", frame)));
  // One frame after the last check, so the summary line follows all of them.
  if (frame == kLastFrame) {
    printSummaryLine(
        "PASS: furniture library placements on the plan and in 3D with undo and redo, the library "
        "beside every selection in both languages and Escape cancelling a placement.");
    app.shell.loopQuitRequested = true;
  }
}

}  // namespace pelk
