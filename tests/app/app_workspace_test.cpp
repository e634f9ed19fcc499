/*
 * Checks what happens to the App when a workspace is applied, written or read, and when the
 * project is replaced. A saved view passes from JSON through workspaceFromJson into a
 * WorkspaceState and from there through applyWorkspace into the App; workspaceToJson goes the
 * other way, and its dump serves as a comparable picture of the App's workspace.
 * confirmReplaceProject guards unsaved changes and runs the replacement as a callback, at once or
 * after answerSaveQuestion, while resetProject clears what belonged to the old project. The GPU
 * tests at the end need the headless GL context made current before the App is created.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/document_file.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/lesson_sandbox.hpp"
#include "app/save_question.hpp"
#include "app/workspace_json.hpp"
#include "files/local_regions_fixture.hpp"
#include "render/gpu_context.hpp"

namespace pelk {
namespace {

using nlohmann::json;
using testing::loadTestPlan;

TEST(ApplyWorkspace, TheDefaultStateGivesTheSplitViewAndAnUnmodifiedProject) {
  App app;
  loadTestPlan(app);
  app.mainWindow.viewMode = ViewMode::plan;
  app.plan.planZoom = 90.0f;
  app.renderer.camera.yaw = 2.0f;
  app.viewSettings.field = true;
  app.document.modified = true;
  app.plan.tool = 4;
  // The fields set above all differ from the values expected below, so a value that applyWorkspace
  // skipped would show.
  WorkspaceState defaults;
  applyWorkspace(app, defaults);
  EXPECT_EQ(app.mainWindow.viewMode, ViewMode::split);
  EXPECT_FLOAT_EQ(app.plan.planZoom, 48.0f);
  EXPECT_FLOAT_EQ(app.renderer.camera.yaw, 0.75f);
  EXPECT_FALSE(app.viewSettings.field);
  EXPECT_FALSE(app.document.modified);
  EXPECT_TRUE(app.coverage.fieldDirty);
  EXPECT_EQ(app.plan.tool, 0);
  EXPECT_EQ(app.liveFieldDisplay.status, "Build the local field to begin.");
}

TEST(ApplyWorkspace, APlanZoomedBeyondWhatAFileHoldsIsSavedSoItOpensAgain) {
  App app;
  app.plan.planCanvasSize = {600.0f, 400.0f};
  app.plan.planZoom = 50000.0f;  // the combined field's close view
  app.plan.planPan = {-120000.0f, -90000.0f};
  // The plan point under the middle of the 600 by 400 canvas: (300 + 120000) / 50000 = 2.406 and
  // (200 + 90000) / 50000 = 1.804.
  const PlanPoint centre = (glm::vec2(300.0f, 200.0f) - app.plan.planPan) / app.plan.planZoom;
  WorkspaceState state = workspaceFromJson(workspaceToJson(app));
  // The saved zoom is capped at 10000. The pan has to change with it, to 300 - 24060 = -23760
  // across, or the view would open on another part of the plan.
  EXPECT_EQ(state.view.scale, 10000.0f);
  const PlanPoint kept = (glm::vec2(300.0f, 200.0f) - state.view.pan) / state.view.scale;
  EXPECT_NEAR(kept.x, centre.x, 1e-4f);
  EXPECT_NEAR(kept.y, centre.y, 1e-4f);
  app.plan.planZoom = 64.0f;  // within the range: saved as it is
  EXPECT_EQ(workspaceFromJson(workspaceToJson(app)).view.scale, 64.0f);
}

TEST(ApplyWorkspace, ARefusedViewChangesNothing) {
  App app;
  loadTestPlan(app);
  app.tracing.tracingLayer.name = "plan.png";
  app.mainWindow.viewMode = ViewMode::scene;
  app.document.modified = true;
  const std::string before = workspaceToJson(app).dump();
  WorkspaceState state;
  // The tour length is what gets refused; the tracing name beside it must not arrive either, so a
  // half-applied state would show in the dump.
  state.view.tourSeconds = 500.0f;
  state.tracing.name = "other.png";
  try {
    applyWorkspace(app, state);
    ADD_FAILURE() << "applied";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), kInvalid3DView);
  }
  EXPECT_EQ(workspaceToJson(app).dump(), before);
  EXPECT_TRUE(app.document.modified);
}

TEST(ApplyWorkspace, SliceHeightFollowsTheCeilingAndCoverageSideZeroKeepsTheResolution) {
  App app;
  loadTestPlan(app);
  app.document.project.surfaceHeight = 2.7f;
  app.renderer.coverageResolution = 256;
  WorkspaceState state;
  // Above the 2.7 ceiling, so the slice is lowered to the ceiling height.
  state.view.style.sliceHeight = 5.0f;
  applyWorkspace(app, state);
  EXPECT_FLOAT_EQ(app.viewSettings.sliceHeight, 2.7f);
  EXPECT_EQ(app.renderer.coverageResolution, 256);

  WorkspaceState larger;
  larger.view.coverageSide = 512;
  applyWorkspace(app, larger);
  EXPECT_EQ(app.renderer.coverageResolution, 512);
}

TEST(WorkspaceDocument, RoundTripsByteForByteWithMembersOfLaterStudiesKept) {
  App app;
  app.mainWindow.viewMode = ViewMode::scene;
  app.renderer.camera.pan = {1.0f, 2.0f, 3.0f};
  app.viewTools.tourViewpoints = {Viewpoint{"Hall", 0.5f, 0.7f, 9.0f, {0.0f, 1.0f, 0.0f}}};
  app.viewSettings.radioMap = true;
  app.volumeSettings.resolution = 128;
  app.tracing.tracingLayer.encoded = "89504e47";
  app.tracing.tracingLayer.name = "plan.png";
  json written = workspaceToJson(app);
  // These members are put in by hand; a reader that dropped an unknown key such as futureKey would
  // lose it at the user's next save.
  written["explore"]["route"] = json::parse("[[1.5,2.0],[3.0,4.25]]");
  written["guide"]["hasArea"] = true;
  written["guide"]["futureKey"] = "kept";
  written["local"]["domains"] = json::array({testing::savedDomainJson({1.0, 2.0, 0.5})});
  written["local"]["regions"] = json::array({testing::savedRegionJson({1.0, 2.0, 0.5})});
  written["local"]["futureKey"] = "kept";
  const std::string first = written.dump();

  // A fresh App, so whatever its dump contains beyond the defaults must have come through the
  // state.
  App reader;
  WorkspaceState state = workspaceFromJson(json::parse(first));
  applyWorkspace(reader, state);
  // nlohmann::json keeps object keys sorted, so the text does not depend on the order in which
  // members were added.
  EXPECT_EQ(workspaceToJson(reader).dump(), first);
  EXPECT_EQ(reader.mainWindow.viewMode, ViewMode::scene);
  EXPECT_EQ(reader.tracing.tracingLayer.name, "plan.png");
}

// Answers the dialogs from members instead of windows: the yes/no/cancel question returns `answer`
// and leaves its text in `asked`, and the file dialog returns `savePath`. The lambdas hold `this`
// and read the members when called, so a test can change the reply between two calls.
class ReplacingTheProject : public testing::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    loadTestPlan(app);
    app.dialogs.yesNoCancel = [this](const std::string& title, const std::string& question) {
      asked = title + ": " + question;
      return answer;
    };
    app.dialogs.fileDialog = [this](const FileDialogRequest&) { return savePath; };
  }
  // Changes the project but does not commit, so the edit is still open when the test goes on.
  void editOnce() {
    beginEdit(app.document);
    app.document.project.furniture[0].pos.x += 1.0f;
    changed(app);
  }
  // Declared before `app`, so it is constructed first and destroyed last; the tests compare
  // English texts.
  testing::InterfaceLanguage english{testing::kEnglish};
  App app;
  DialogAnswer answer = DialogAnswer::cancel;
  std::string asked;
  std::filesystem::path savePath;
};

TEST_F(ReplacingTheProject, TheGuideSettingsAreSavedReopenedAndResetWithANewProject) {
  GuidedFieldState& g = app.guidedField;
  g.hasArea = g.saved = true;
  g.low = {1.25f, 2.5f};
  g.high = {3.0f, 4.25f};
  g.emitter = 1;
  g.quality = GuideDetail::fineDetail;
  g.resultView = ViewMode::scene;
  g.base = 0.35f;
  g.depth = 0.6f;
  saveProjectTo(app, "guide.pelk");
  const std::string written = workspaceToJson(app).dump();

  App reader;
  openWorkspace(reader, "guide.pelk");
  // A reference, so the checks after resetProject see the new values.
  const GuidedFieldState& r = reader.guidedField;
  EXPECT_TRUE(r.hasArea && r.saved);
  EXPECT_EQ(r.low, g.low);
  EXPECT_EQ(r.high, g.high);
  EXPECT_EQ(r.emitter, 1);
  EXPECT_EQ(r.quality, GuideDetail::fineDetail);
  EXPECT_EQ(r.resultView, ViewMode::scene);
  EXPECT_EQ(r.base, 0.35f);
  EXPECT_EQ(r.depth, 0.6f);
  EXPECT_FALSE(r.open);  // the window is not part of the file
  EXPECT_EQ(workspaceToJson(reader).dump(), written);

  // A value the guide cannot write is refused, not saved as null.
  reader.guidedField.base = std::numeric_limits<float>::quiet_NaN();
  EXPECT_THROW(saveProjectTo(reader, "broken.pelk"), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists("broken.pelk"));

  // With false the workspace goes back to its defaults, which also clears the NaN: base is 0.1
  // again.
  resetProject(reader, Project{}, false);
  EXPECT_FALSE(r.hasArea || r.saved);
  EXPECT_EQ(r.quality, GuideDetail::quickPreview);
  EXPECT_EQ(r.resultView, ViewMode::split);
  EXPECT_EQ(r.base, 0.1f);
}

TEST_F(ReplacingTheProject, ResetLeavesNoHistoryNoSelectionAndADefaultWorkspace) {
  // What follows fills places where the old project could survive: history, selection, file path,
  // view, open drags and pending refits.
  editOnce();
  commitEdit(app.document);
  app.selection.selectedWall = 1;
  app.selection.multiSelection = {ElementRef{}};
  app.selection.roomSelection.snapshot = app.document.project;
  app.selection.roomSelection.elements = {ElementRef{}};
  app.document.file->path = "old.pelk";
  app.mainWindow.viewMode = ViewMode::plan;
  app.tracing.tracingLayer.name = "plan.png";
  app.viewSettings.probes = true;
  // Both drags carry a whole copy of the old project, so clearing the flags alone would not be
  // enough.
  app.plan.selectionDrag = {.dragging = true, .start = app.document.project};
  app.sceneView.sceneDrag = {.kind = 2, .index = 0, .group = true,
                             .groupBase = app.document.project};
  app.sceneView.sceneRectSelection = {.active = true, .base = {ElementRef{}}};
  app.plan.planRefitPending = true;
  app.sceneView.sceneRefitPending = true;
  resetProject(app, blankProject(), false);
  EXPECT_EQ(app.mainWindow.status, "New project ready.");
  EXPECT_EQ(app.exploration.status, kExplorationIdleStatus);  // no saved studies to restore
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_TRUE(app.document.redoStack.empty());
  EXPECT_FALSE(app.document.editPending);
  EXPECT_FALSE(app.document.modified);
  EXPECT_TRUE(app.document.file->path.empty());
  EXPECT_EQ(app.selection.selectedWall, -1);
  EXPECT_TRUE(app.selection.multiSelection.empty());
  EXPECT_FALSE(app.selection.roomSelection.snapshot.has_value());
  EXPECT_TRUE(app.selection.roomSelection.elements.empty());
  EXPECT_EQ(app.mainWindow.viewMode, ViewMode::split);
  EXPECT_TRUE(app.tracing.tracingLayer.name.empty());
  EXPECT_FALSE(app.viewSettings.probes);
  // No drag of the old project can put it back.
  EXPECT_FALSE(app.plan.selectionDrag.dragging || app.plan.selectionDrag.start);
  EXPECT_EQ(app.sceneView.sceneDrag.index, -1);
  EXPECT_FALSE(app.sceneView.sceneDrag.group || app.sceneView.sceneDrag.groupBase);
  EXPECT_FALSE(app.sceneView.sceneRectSelection.active);
  EXPECT_TRUE(app.sceneView.sceneRectSelection.base.empty());
  EXPECT_FALSE(app.plan.planRefitPending || app.sceneView.sceneRefitPending);
  // With an empty history undo has nothing to restore, so the plan stays blank.
  undo(app);
  EXPECT_TRUE(app.document.project.walls.empty());

  // Keeping the workspace keeps the view and the tracing layer.
  app.mainWindow.viewMode = ViewMode::scene;
  app.tracing.tracingLayer.name = "plan.png";
  resetProject(app, testing::testPlan(), true);
  EXPECT_EQ(app.mainWindow.viewMode, ViewMode::scene);
  EXPECT_EQ(app.tracing.tracingLayer.name, "plan.png");
}

TEST_F(ReplacingTheProject, TheQuestionIsAskedOnlyForUnsavedChanges) {
  int replaced = 0;
  // The callback just counts. The project is not really replaced, so it stays modified after `no`
  // and the next call has to ask again.
  const auto replace = [&] { ++replaced; };
  EXPECT_TRUE(confirmReplaceProject(app, replace));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(replaced, 1);

  editOnce();  // a gesture in progress counts as a change
  answer = DialogAnswer::cancel;
  EXPECT_FALSE(confirmReplaceProject(app, replace));
  EXPECT_EQ(asked, "Pelk: Save your current project before starting another?");
  EXPECT_TRUE(app.document.modified);
  EXPECT_EQ(replaced, 1);

  answer = DialogAnswer::no;
  EXPECT_TRUE(confirmReplaceProject(app, replace));
  EXPECT_EQ(replaced, 2);

  answer = DialogAnswer::yes;
  savePath.clear();  // the save dialog is cancelled: the save fails
  // Yes alone is not enough: the callback waits for a successful save, or the unsaved work would
  // be lost.
  EXPECT_FALSE(confirmReplaceProject(app, replace));
  EXPECT_EQ(replaced, 2);
  savePath = folder_ / "kept.pelk";
  EXPECT_TRUE(confirmReplaceProject(app, replace));
  EXPECT_EQ(replaced, 3);
  // The save cleared the flag, as the counting callback does not touch the project.
  EXPECT_FALSE(app.document.modified);
  EXPECT_TRUE(std::filesystem::exists(savePath));
}

// Without an answering service the question waits for the window: nothing is replaced until the
// answer, and each answer does what its button says.
TEST_F(ReplacingTheProject, TheWindowsAnswerDecidesLater) {
  app.dialogs.yesNoCancel = {};
  struct Case {
    DialogAnswer answer;
    bool saveDialogAnswers;
    int replaced;
    bool saved;
  };
  const Case cases[] = {
      {DialogAnswer::cancel, true, 0, false},
      {DialogAnswer::no, true, 1, false},
      {DialogAnswer::yes, false, 0, false},  // the save dialog was cancelled
      {DialogAnswer::yes, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    // A file left by the case before would spoil the check for a saved file, and a path left in
    // the document could let `yes` save without the dialog, so both are removed.
    std::filesystem::remove(folder_ / "kept.pelk");
    app.document.file->path.clear();
    savePath = c.saveDialogAnswers ? folder_ / "kept.pelk" : std::filesystem::path();
    editOnce();
    // The callback is stored and called later through this reference, so the counter must outlive
    // answerSaveQuestion.
    int replaced = 0;
    // False here means not yet replaced; the decision falls in answerSaveQuestion.
    EXPECT_FALSE(confirmReplaceProject(app, [&] { ++replaced; }));
    EXPECT_TRUE(app.document.saveQuestion->asked);
    EXPECT_STREQ(app.document.saveQuestion->question,
                 "Save your current project before starting another?");
    EXPECT_EQ(replaced, 0);
    answerSaveQuestion(app, c.answer);
    EXPECT_EQ(replaced, c.replaced);
    EXPECT_EQ(std::filesystem::exists(folder_ / "kept.pelk"), c.saved);
    // The stored callback is dropped after each answer, even when the save was cancelled. A later
    // answer cannot then run an old replacement.
    EXPECT_FALSE(app.document.saveQuestion->then);
  }
}

TEST(ChooseActivity, SetsTheViewsMarksTheProjectAndClosesTheChooser) {
  App app;
  app.mainWindow.activityChooserOpen = true;
  // 1024 is there to be lowered: activity 1 brings its own resolution, 384.
  app.viewSettings.fieldSettings.resolution = 1024;
  app.localVolume.sliceSettings.active = app.localVolume.sliceSettings.visible = true;
  app.waveField.combinedFieldOpen = true;
  chooseActivity(app, 1);
  // The combined field is no longer shown; its window stays where the user left it.
  EXPECT_FALSE(app.localVolume.sliceSettings.active || app.localVolume.sliceSettings.visible);
  EXPECT_TRUE(app.waveField.combinedFieldOpen);
  EXPECT_TRUE(app.viewSettings.field);
  EXPECT_EQ(app.viewSettings.fieldSettings.resolution, 384);
  EXPECT_TRUE(app.viewSettings.fieldSettings.electromagnetic);
  EXPECT_TRUE(app.viewSettings.fieldSettings.monochrome);
  EXPECT_FALSE(app.plan.showCoverage);
  EXPECT_TRUE(app.waveField.fieldPlaying);
  EXPECT_TRUE(app.document.modified);
  EXPECT_FALSE(app.mainWindow.activityChooserOpen);

  chooseActivity(app, 0);
  EXPECT_FALSE(app.viewSettings.field);
  EXPECT_TRUE(app.plan.showCoverage);
  EXPECT_FALSE(app.waveField.fieldPlaying);

  // During a video export the choice is refused: the status says why, the project is not marked as
  // modified and the chooser stays open for another try.
  App busy;
  busy.video.exportRunning = true;
  busy.mainWindow.activityChooserOpen = true;
  chooseActivity(busy, 1);
  EXPECT_EQ(busy.mainWindow.status, kActivityRefusedWhileBusy);
  EXPECT_FALSE(busy.document.modified);
  EXPECT_TRUE(busy.mainWindow.activityChooserOpen);
}

TEST(EndLessonSandbox, GivesBackTheUsersProjectAndHistoryOnce) {
  App app;
  loadTestPlan(app);
  // While a lesson runs, the sandbox holds the user's own project, history, path and view; the
  // document holds the lesson's.
  app.lessons.lessonSandbox->project = testing::testPlan();
  app.lessons.lessonSandbox->project.name = "Mine";
  app.lessons.lessonSandbox->undoStack = {blankProject()};
  app.lessons.lessonSandbox->projectPath = "mine.pelk";
  app.lessons.lessonSandbox->modified = true;
  app.lessons.lessonSandbox->viewMode = ViewMode::plan;
  app.lessons.activeLesson = 2;
  app.document.project.name = "Lesson";
  endLessonSandbox(app);
  EXPECT_EQ(app.document.project.name, "Mine");
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  EXPECT_EQ(app.document.file->path, "mine.pelk");
  EXPECT_TRUE(app.document.modified);
  EXPECT_EQ(app.mainWindow.viewMode, ViewMode::plan);
  EXPECT_EQ(app.lessons.activeLesson, -1);
  EXPECT_EQ(app.exploration.status, "Original project restored, including its undo history.");

  // A name given after the return shows that a second call does not put the sandbox copy back over
  // newer work.
  app.document.project.name = "After";
  endLessonSandbox(app);
  EXPECT_EQ(app.document.project.name, "After");
}

// A saved coverage side makes the coverage textures at that side; 0 keeps them.
TEST(GpuApplyWorkspace, CoverageSideRecreatesTheCoverageTextures) {
  makeGlContextCurrent(sharedHeadlessGlContext());
  App app;
  app.renderer.initialize(sharedHeadlessGlContext());
  app.renderer.createCoverageTextures(256);
  loadTestPlan(app);
  // The order matters, as the cases share one App: side 0 expects 512 because the case before left
  // it there.
  for (const auto& [side, expected] : {std::pair{512, 512}, std::pair{0, 512}, std::pair{1024, 1024}}) {
    SCOPED_TRACE(side);
    WorkspaceState state;
    state.view.coverageSide = side;
    applyWorkspace(app, state);
    EXPECT_EQ(app.renderer.coverageResolution, expected);
    EXPECT_EQ(app.renderer.coverage.powerField.width, expected);
    EXPECT_EQ(app.renderer.coverage.coherentField.width, expected);
  }
}

// Replacing the project in the middle of a radio map build and of a map probe leaves nothing
// of the old map behind, with adaptive buffer budgets or without: no volume, no build, no
// probe answer, and the copy still in flight is thrown away.
TEST(GpuProjectReplacement, ReplacingTheProjectDropsTheOldRadioMap) {
  makeGlContextCurrent(sharedHeadlessGlContext());
  RadioMapSettings settings;
  settings.quality = 0;
  settings.adaptive = false;
  settings.verticalSamples = 8;
  // Paused, the map is set up but submits no batches, so it is still incomplete however fast the
  // workers are.
  settings.paused = true;
  for (bool adaptiveBudgets : {true, false}) {
    SCOPED_TRACE(adaptiveBudgets ? "adaptive budgets" : "full-size budgets");
    App app;
    // Set before initialize, so that the renderer starts up in the chosen mode.
    app.renderer.renderStages[1] = adaptiveBudgets;
    app.renderer.initialize(sharedHeadlessGlContext());
    Renderer& renderer = app.renderer;
    // A reference to the renderer's live state, so each check below sees the current values.
    const RadioMapState& map = renderer.radioMap;
    loadTestPlan(app);
    // The set-up, the volumes (a few per frame on the CPU engine) and the first batches.
    const auto setUp = [&] {
      // At most 16 frames, so that a set-up that never finishes fails at the assertion, with its
      // status, instead of hanging.
      for (int frame = 0; frame < 16 && !map.setUp; ++frame)
        renderer.updateRadioMap(app.document.project, settings);
    };
    setUp();
    ASSERT_TRUE(map.setUp) << map.status;
    // The reset has to meet an unfinished build and, after the probe below, a copy still in
    // flight.
    ASSERT_FALSE(map.complete);
    renderer.probeRadioMapAsync(3.0f, 2.0f, 1.2f);
    ASSERT_TRUE(map.probe.pending);

    resetProject(app, blankProject(), false);
    EXPECT_EQ(renderer.radioMapTextureBytes(), 0u);
    EXPECT_FALSE(map.setUp);
    EXPECT_TRUE(map.buildKey.empty());
    // Without a map the probe gives an invalid answer and starts no new copy.
    EXPECT_FALSE(renderer.probeRadioMapAsync(3.0f, 2.0f, 1.2f).valid);
    EXPECT_FALSE(map.probe.pending);
    EXPECT_TRUE(renderer.readRadioMapVolume(0).empty());

    // The same plan opened again builds from the start; the old copy is never read as its own.
    loadTestPlan(app);
    // Waiting for the GPU makes the old copy ready to read, which is when it could be mistaken for
    // an answer from the new map.
    finishGl();
    setUp();
    ASSERT_TRUE(map.setUp) << map.status;
    finishGl();
    // Taken just before the probe, so the difference comes from this one call: one copy thrown
    // away, none accepted.
    const std::uint64_t discards = map.probe.discards;
    const std::uint64_t completions = map.probe.completions;
    renderer.probeRadioMapAsync(3.0f, 2.0f, 1.2f);
    EXPECT_EQ(map.probe.discards, discards + 1);
    EXPECT_EQ(map.probe.completions, completions);
  }
}

}  // namespace
}  // namespace pelk
