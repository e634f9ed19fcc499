// The App's frame: background work, shortcuts, the clock, the main window in three bands, the
// floating windows, and the end of the frame (edit commit, unsaved changes, close request).
#include <algorithm>
#include <chrono>
#include <exception>
#include <source_location>
#include <string>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_coverage.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_escape.hpp"
#include "app/app_exchange_slice.hpp"
#include "app/app_field_clock.hpp"
#include "app/app_plan_edit.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_recovery.hpp"
#include "app/app_scattering.hpp"
#include "app/app_selection.hpp"
#include "app/app_selection_edit.hpp"
#include "app/app_tracing.hpp"
#include "app/app_undo.hpp"
#include "app/app_volume_exchange.hpp"
#include "app/app_workspace.hpp"
#include "app/close_request.hpp"
#include "app/dialog_answer.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "app/preference_commands.hpp"
#include "app/shell_state.hpp"
#include "i18n/translation.hpp"
#include "ui/close_question.hpp"
#include "ui/convergence_ui.hpp"
#include "ui/field_windows.hpp"
#include "ui/file_browser_window.hpp"
#include "ui/floating_windows.hpp"
#include "ui/help_window.hpp"
#include "ui/main_views.hpp"
#include "ui/main_window.hpp"
#include "ui/recovery_window.hpp"
#include "ui/scattering_ui.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/tracing_window.hpp"
#include "ui/wave_probes_panel.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

namespace {

// The frame's composition: they build the records of the panels they draw.
void sidebar(App& app, float height);
void views(App& app, float height);

// Width in pixels kept free for the views when the sidebar is widened.
constexpr float kViewsReserveWidth = 420.0f;
constexpr float kMinimumMiddleBand = 120.0f;

// valid() must come first, since waiting on a future without a shared state is undefined. The zero
// wait polls without blocking, and a finished import no longer counts as pending.
bool floorPlanImportPending(const App& app) {
  return app.tracing.tracingImport.valid() &&
         app.tracing.tracingImport.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

// Pressed in this frame, with the library's key repeat while held.
bool pressed(int scancode) { return ImGui::IsKeyPressed(scancode, true); }

// The checks run from least to most restricted, so the order of the returns decides what works
// when. Ctrl+K needs just a closed file dialog and F also needs no text input, while the editing
// keys stop when shortcuts are refused or the clean view is on.
void handleShortcuts(App& app) {
  if (app.fileBrowser.open) return;  // the file dialog is modal
  const ImGuiIO& io = ImGui::GetIO();
  // The command search opens even from a text field.
  if (io.KeyCtrl && pressed(kScancodeK)) {
    app.mainWindow.paletteOpen = true;
    app.mainWindow.paletteFocusRequested = true;
  }
  if (!io.WantTextInput && !io.KeyCtrl && pressed(kScancodeF)) focusSelection(app);
  if (app.shortcutsRefused() || app.viewSettings.clean || io.WantTextInput) return;
  // Ctrl alone decides: Ctrl+Shift+Z is undo too.
  if (io.KeyCtrl && pressed(kScancodeZ)) undo(app);
  if (io.KeyCtrl && pressed(kScancodeY)) redo(app);
  if (io.KeyCtrl && pressed(kScancodeS)) saveFile(app, false);
  if (io.KeyCtrl && pressed(kScancodeO)) loadFile(app);
  // Ctrl+D with nothing selected does nothing; otherwise the copy is requested with a zero offset.
  if (io.KeyCtrl && pressed(kScancodeD) && !app.selection.multiSelection.empty())
    editSelection(app, SelectionEditMode::duplicate, PlanPoint{0.0f, 0.0f});
  if (pressed(kScancodeDelete)) deleteSelection(app);
  if (pressed(kScancodeEscape))
    cancelInteraction(app.plan, app.document, app.selection, app.selector, app.coverage);
}

// Fills the whole display beneath the floating windows; the flag against coming to the front keeps
// a click here from covering them.
void drawMainWindow(App& app) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ui::Window window(kMainWindowTitle, nullptr,
                    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                        ImGuiWindowFlags_NoBringToFrontOnFocus);
  if (!window) return;
  // During a lesson the disabled controls keep their full colours.
  ui::StyleVars styles(ImGuiStyleVar_DisabledAlpha,
                       app.lessons.activeLesson >= 0 ? 1.0f : ImGui::GetStyle().DisabledAlpha);
  // Drawn before the disabled scope opens, so these actions do not follow globalActionsDisabled as
  // the views bar, the sidebar and the views do.
  topBarActions(topBarRecords(app));
  {
    ui::Disabled busy(globalActionsDisabled(app));
    topBarViews(app.mainWindow, app.document, app.selection, app.coverage, app.localVolume,
                app.renderer);
    // Measured after the top bar, so the available height is what remains below it. The controls
    // are drawn later in the frame, so their height has to come from the stored value.
    const float height = middleBandHeight(ImGui::GetContentRegionAvail().y,
                                          app.mainWindow.controlsHeight, io.DisplaySize);
    sidebar(app, height);
    // Placed between the two so that it follows the sidebar's changes of this frame and precedes
    // the drawing of the views.
    app.fieldStep();
    views(app, height);
  }
  ImGui::Separator();
  // Pushed this late so that the tighter spacing applies to the controls band alone.
  styles.push(ImGuiStyleVar_FramePadding, ImVec2(10.0f, 3.0f))
      .push(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 3.0f));
  simulationControls(simulationControlsRecords(app));
}

// The comparison field's time, ns.
double comparisonTimeNs(const App& app) {
  const FieldStepper& field = app.renderer.comparisonField;
  return double(field.stepCount) * double(field.study.dt);
}

// The window receives callbacks for starting, projecting, exporting and reading progress. They
// capture the App by reference and are built anew for each call, so the window must not keep them
// beyond it.
void drawScatteringWindow(App& app) {
  const ScatteringWindowCommands commands{
      [&app](bool allEmitters, bool wholeScene) { beginScattering(app, allEmitters, wholeScene); },
      [&app] { projectScatteringPattern(app.waveField); },
      [&app] { app.exportScatteredFieldDialog(); }, [&app] { return comparisonTimeNs(app); },
      [&app] { return scatteringProgress(app.waveField, app.renderer); }};
  scatteringWindow(app.waveField, commands);
}

// The windows in the first block share one disabled state taken from studyWindowsDisabled. Those
// after it are drawn outside that scope and stay usable while the studies are locked.
void drawFloatingWindows(App& app) {
  {
    ui::Disabled studies(app.studyWindowsDisabled());
    if (!app.video.exportRunning) receiverPathsWindow(receiverPathsRecords(app));
    sceneSelector(sceneSelectorRecords(app));
    receptionDashboard(receptionDashboardRecords(app));
    // The panel is an argument, so it is drawn first and its result is then handed to
    // workspaceChanged.
    workspaceChanged(app.document, waveProbesPanel(app.waveField, app.viewSettings, app.plan.tool));
    energyDiagnosticsWindow(app.waveField, app.viewSettings, app.renderer.field.study);
    localVolumeWindow(localVolumeWindowRecords(app));
    volumeWindow(volumeWindowRecords(app));
    // The slice window is passed as a callback, which leaves it to the combined field window when
    // to draw it.
    combinedFieldWindow(
        app.waveField, [&app] { openExchangeControls(app); },
        [&app] { exchangeSliceWindow(exchangeSliceRecords(app)); });
    guidedFieldWindow(guidedFieldRecords(app));
    convergenceWindow(app.waveField.convergence, comparisonTimeNs(app));
    drawScatteringWindow(app);
  }
  exportDialog(exportDialogRecords(app));
  explorationWindow(explorationWindowRecords(app));
  sampleWindow(app.sampleLibrary, sampleWindowCommands(app));
  tracingWindow(app.tracing, app.document, app.plan, app.mainWindow, tracingWindowCommands(app));
  commandPalette(commandPaletteRecords(app));
  furnitureLibrary(app.furnitureEditing, app.plan, app.document, app.video, app.renderer);
  activityChooser(app.mainWindow, app.document, app.sampleLibrary, activityChooserCommands(app));
  fileBrowserWindow(app.fileBrowser);
}

// Clears the deferral however the inspector's drawing ends.
class DeferredRollback {
 public:
  explicit DeferredRollback(App& app) : app_(app) { app_.document.deferLockRollback = true; }
  // Also runs when the inspector throws, before App::frame catches the exception, so the flag does
  // not outlast the panel.
  ~DeferredRollback() { applyDeferredRollback(app_.document); }
  // A copy would run the destructor twice and apply the rollback a second time.
  DeferredRollback(const DeferredRollback&) = delete;
  DeferredRollback& operator=(const DeferredRollback&) = delete;

 private:
  App& app_;
};

}  // namespace

// The controls get their wanted height, capped at 38 % of the display but not below the reserve,
// which wins if the two conflict. On a 1600 x 900 display with 800 available and 400 wanted, the
// cap gives 342 and the middle band 458. The final minimum can exceed the space left: 300
// available less 200 gives 100, returned as 120.
float middleBandHeight(float available, float controlsHeight, ImVec2 display) {
  const float reserve = display.x < 1250.0f ? 200.0f : 155.0f;
  const float controls = std::max(std::min(controlsHeight, 0.38f * display.y), reserve);
  return std::max(available - controls, kMinimumMiddleBand);
}

// std::clamp requires its lower bound not to exceed the upper, so the upper bound is raised to the
// minimum on a narrow display. With a minimum of 400, a display of 700 would leave 280 and the
// sidebar still gets 400; at 1600 it may grow to 1180.
float clampSidebarWidth(float wanted, float minimum, float displayWidth) {
  return std::clamp(wanted, minimum, std::max(minimum, displayWidth - kViewsReserveWidth));
}

// Derived from the current font and label widths, so it follows a change of either. The result is
// the largest of a base of 25 font sizes and the widths three rows of buttons need.
float minimumSidebarWidth() {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float f = ImGui::GetFontSize();
  const auto label = [](const char* text) { return ui::CalcTextSize(text).x; };
  float m = 25.0f * f;
  // Two project buttons side by side.
  for (const char* text : {"New blank", "Open", "Save", "More..."})
    m = std::max(m, 2.0f * (label(text) + f + 8.0f + 2.0f * style.FramePadding.x) +
                        style.ItemSpacing.x + 2.0f * style.WindowPadding.x + style.ScrollbarSize);
  // Three equal columns, each sized for the widest label. With a font size of 16 and a label of 48
  // this asks for 40 + 3 * 88 = 304, below the base of 400.
  for (const char* text : {"Build", "Waves", "Analyze"})
    m = std::max(m, 40.0f + 3.0f * (24.0f + label(text) + f));
  // Two equal columns: a label of 150 at font size 16 needs 40 + 2 * 190 = 420 and overrides the
  // base.
  for (const char* text : {"Select / move", "Inspect reception", "Scene selector", "Visibility"})
    m = std::max(m, 40.0f + 2.0f * (24.0f + label(text) + f));
  return m;
}

namespace {

void sidebar(App& app, float height) {
  const ImGuiIO& io = ImGui::GetIO();
  const float minimum = minimumSidebarWidth();
  // The clamped width stays local, so a display that is narrow for a while does not overwrite the
  // width the user chose.
  const float width = clampSidebarWidth(app.mainWindow.sidebarWidth, minimum, io.DisplaySize.x);
  {
    ui::Child child("Inspector", ImVec2(width, height), true,
                    ImGuiWindowFlags_HorizontalScrollbar);
    // Declared after the child window, so it is destroyed first: the rollback is applied once the
    // panel is complete and before the resize handle and the views are drawn.
    DeferredRollback deferred(app);
    inspectorPanel(inspectorPanelRecords(app));
    const ImGuiStyle& style = ImGui::GetStyle();
    // Keeps the widest content seen so far; this line does not shrink it again.
    app.mainWindow.sidebarContentWidth =
        std::max(app.mainWindow.sidebarContentWidth,
                 contentExtentX() + style.WindowPadding.x + style.ScrollbarSize);
  }
  ImGui::SameLine(0.0f, 2.0f);
  ImGui::InvisibleButton("##sidebar_resize", ImVec2(5.0f, height));
  recordItem("##sidebar_resize", "");
  if (ImGui::IsItemHovered() || ImGui::IsItemActive())
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  // Dragging starts from the width on screen, not the stored one. With 900 stored but 780 shown, a
  // move of -10 gives 770 at once instead of working off the hidden 120 first. Preferences are
  // saved once, when the handle is released.
  if (ImGui::IsItemActive())
    app.mainWindow.sidebarWidth =
        clampSidebarWidth(width + io.MouseDelta.x, minimum, io.DisplaySize.x);
  // A width that cannot be saved still holds for this run.
  if (ImGui::IsItemDeactivated()) savePreferences(app);
}

void views(App& app, float height) {
  // Continues on the line of the resize handle, so the width measured below is what the sidebar
  // leaves over.
  ImGui::SameLine();
  ui::Group group;
  const float width = ImGui::GetContentRegionAvail().x;
  switch (app.mainWindow.viewMode) {
    case ViewMode::plan:
      planView(planViewRecords(app), glm::vec2(width, height));
      break;
    case ViewMode::scene:
      scene(sceneViewRecords(app), glm::vec2(width, height));
      break;
    case ViewMode::split:
      // Side by side, both views frame what either was asked to frame.
      if (app.plan.planRefitPending || app.sceneView.sceneRefitPending)
        app.plan.planRefitPending = app.sceneView.sceneRefitPending = true;
      // The two widths add up to the full width less 8 pixels, which leaves room for the gap made
      // by SameLine. At 1000 they are 506 and 486.
      planView(planViewRecords(app), glm::vec2(0.51f * width - 4.0f, height));
      ImGui::SameLine();
      scene(sceneViewRecords(app), glm::vec2(0.49f * width - 4.0f, height));
      break;
  }
}

}  // namespace

// One pass of the interface: background work and input come first, then the windows, then whatever
// must see the outcome of the drawing, such as the edit commit, recovery and the close request.
void App::frame() {
  startWidgetFrame();
  ++document.frameSerial;
  // Comes before the dropped files are looked at, because the check there polls the same import
  // future.
  tickTracing(*this);
  // One dropped floor plan per frame, and only when no other import is running.
  if (!shell.droppedFiles.empty() && !floorPlanImportPending(*this)) {
    // Copied, not referenced, since pop_front destroys the element.
    const std::filesystem::path path = shell.droppedFiles.front();
    shell.droppedFiles.pop_front();
    importTracing(tracing, path, 1);
  }
  tickExchangeSlice(*this);
  tickExploration(ImGui::GetIO().DeltaTime);
  tickReceiverReception(reception, document, receptionPaused(*this));
  // Handled before anything is drawn, so the windows of this frame already show the effect of a
  // key.
  handleShortcuts(*this);
  advanceFieldClock(waveField, viewSettings, video, renderer.field, ImGui::GetIO().DeltaTime);
  // Without a graphics device (an App driven headless) the coverage waits for one; while a
  // study's map is being computed in the coverage textures it waits for that map.
  if (renderer.context && !explorationView.studyMapDispatched) {
    // A changed coverage is recomputed first; finer results are collected in a frame where nothing
    // is outstanding.
    if (coverage.fieldDirty) {
      updateField(*this);
    } else {
      // The full resolution of a slice refined in the background.
      collectCoverage(coverage, viewSettings, renderer, mainWindow);
    }
  }
  // Furniture named after its kind follows the interface language.
  document.project.refreshAutomaticNames(translate);
  // The snapshot taken before the edit is renamed too, so that a language change in the middle of
  // a gesture does not appear as part of that edit or return on undo.
  if (document.editPending) document.editBefore.refreshAutomaticNames(translate);

  // Covers the two drawing calls alone. After a failure the frame goes on with the commit,
  // recovery and close handling below.
  try {
    drawMainWindow(*this);
    drawFloatingWindows(*this);
  } catch (const std::exception& failure) {
    // A panel that fails leaves the rest of the interface working and says why.
    recoverInterfaceFrame();
    mainWindow.status = reportError(failure.what(), std::source_location::current());
  }

  // A gesture becomes one undo step once the button is up and no control is being edited.
  if (document.editPending && !ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
      !ImGui::IsAnyItemActive())
    commitEdit(document);

  cancelExportOnClose(mainWindow, video);
  // Follows the commit, so a gesture finished in this frame is already in the document.
  tickRecovery(*this, false);
  recoveryWindow(recovery,
                 [this](const std::filesystem::path& copy) { restoreRecovery(*this, copy); });
  // Repeated in each frame while the message is set, so it takes precedence over a status written
  // earlier in the frame.
  if (!recovery.recoveryMessage.empty()) mainWindow.status = recovery.recoveryMessage;
  helpWindow(help);
  handleCloseRequest(*this);
  popupWidth(kCloseQuestionPopup);
  // The popup supplies what should follow a save, and saveFile receives it as its continuation, so
  // the popup does not have to wait for the file dialog itself.
  closeQuestionPopup([this](std::function<void()> thenSaved) {
    return saveFile(*this, false, std::move(thenSaved));
  });
  // saveQuestion is dereferenced in every frame, whether or not a question is open, so it must
  // point to an object for the whole life of the App's frames.
  saveQuestionPopup(*document.saveQuestion,
                    [this](DialogAnswer answer) { answerSaveQuestion(*this, answer); });
}

}  // namespace pelk
