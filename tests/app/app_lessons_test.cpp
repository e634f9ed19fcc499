/*
 * Runs lessons and experiment scenes on an App that holds the test plan, and checks the state they
 * leave behind. A lesson swaps the document for a sandbox scene with an empty undo stack, and
 * ending it brings back the project, its history and its file path. Controls in a lesson go
 * through applyLessonChange, which either applies a change and records it as the last valid
 * project or refuses it and says why in the exploration status. loadExperiment sets a scene up
 * directly, so one App can pass from scene to scene.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_lessons.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/document_file.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app_fixtures.hpp"
#include "message_of.hpp"
#include "studies/project_validation.hpp"

namespace pelk {
namespace {

struct Lessons : ::testing::Test {
  App app;
  void SetUp() override { testing::loadTestPlan(app); }
};

TEST_F(Lessons, SandboxKeepsTheUsersProjectAndHistory) {
  // A committed edit gives the project one undo entry and a wall end that differs from the test
  // plan, so a sandbox that lost either would show below.
  beginEdit(app.document);
  app.document.project.walls[0].b = {7, 0};
  changed(app);
  commitEdit(app.document);
  app.document.file->path = "/tmp/mine.pelk";
  const std::string before = app.document.project.walls[0].id;
  ASSERT_EQ(app.document.undoStack.size(), 1u);

  startLesson(app, 1);
  EXPECT_EQ(app.lessons.activeLesson, 1);
  EXPECT_EQ(app.lessons.lessonStep, 0);
  EXPECT_EQ(app.lessons.activeExperiment, 1);
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_TRUE(app.viewSettings.field);
  EXPECT_EQ(app.document.project.openings.size(), 1u);  // the doorway scene
  EXPECT_EQ(app.exploration.status,
            "Lesson sandbox: your original project is retained. Return restores it.");
  // A second start is refused by an exception while lesson 1 is active. The checks after the
  // return also show that the refused call did not replace the retained project.
  EXPECT_EQ(messageOf([&] { startLesson(app, 0); }), "Finish the active study first.");

  endLessonSandbox(app);
  EXPECT_EQ(app.lessons.activeLesson, -1);
  EXPECT_EQ(app.document.project.walls[0].id, before);
  EXPECT_EQ(app.document.project.walls[0].b, PlanPoint(7, 0));
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  EXPECT_EQ(app.document.file->path, "/tmp/mine.pelk");
  // The stack size alone would not show that the restored entry still works: undoing it must take
  // the wall end from (7, 0) back to (6, 0).
  undo(app);
  EXPECT_EQ(app.document.project.walls[0].b, PlanPoint(6, 0));
}

// A control whose change would break the project is refused and leaves the valid project, so
// that no later frame meets an invalid one.
TEST_F(Lessons, RefusedControlLeavesTheProjectValid) {
  startLesson(app, 1);
  // Copied by value before the attempt, so that it still holds the old width if the change reaches
  // the project.
  const float width = app.document.project.openings[0].width;
  EXPECT_FALSE(applyLessonChange(app, [](Project& p) { p.openings[0].width = 9.5f; }));
  EXPECT_EQ(app.document.project.openings[0].width, width);
  EXPECT_NO_THROW(validateProject(app.document.project));
  EXPECT_NO_THROW(validateProject(app.document.lastValidProject));
  EXPECT_EQ(app.exploration.status,
            "A door or window must fit inside its wall. Make it narrower or move it away from the "
            "wall end.");

  // An accepted change must reach both the project and lastValidProject, which is what a later
  // refusal can fall back on. It adds no undo entry, but marks the coverage field for recomputing.
  EXPECT_TRUE(applyLessonChange(app, [](Project& p) { p.openings[0].width = 2.5f; }));
  EXPECT_EQ(app.document.project.openings[0].width, 2.5f);
  EXPECT_EQ(app.document.lastValidProject.openings[0].width, 2.5f);
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_TRUE(app.coverage.fieldDirty);
}

TEST_F(Lessons, EveryExperimentSetsItsSceneUp) {
  struct Case {
    int32_t scene;
    bool field;
    bool loop;
    const char* status;
  };
  const char* ready =
      "Wave experiment ready. Changes restart the field; loop replay warms up from zero.";
  const Case cases[] = {
      {0, true, true, ready},
      {1, true, true, ready},
      {2, true, true, ready},
      {3, true, true, ready},
      {4, false, false, "RF top-edge diffraction: purple fronts pass over the low opaque screen."},
      {5, false, false,
       "Coherent RF: move the receiver across constructive and destructive interference "
       "fringes."},
      {6, false, false,
       "Finite wall: inspect waves passing through and spreading around the wall in the local "
       "3D field study."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    // The tool and height slice are set to values the scene must clear. Without this, the checks
    // below could pass on what the previous scene left.
    app.plan.tool = 9;
    app.viewSettings.heightSlice = true;
    loadExperiment(app, c.scene);
    EXPECT_NO_THROW(validateProject(app.document.project));
    EXPECT_EQ(app.lessons.activeExperiment, c.scene);
    EXPECT_EQ(app.viewSettings.field, c.field);
    EXPECT_EQ(app.waveField.fieldLoop, c.loop);
    EXPECT_EQ(app.mainWindow.status, c.status);
    EXPECT_EQ(app.plan.tool, 0);
    EXPECT_FALSE(app.viewSettings.heightSlice);
    EXPECT_EQ(app.mainWindow.viewMode, ViewMode::split);
  }
  // The loop ended on scene 6, so this also checks the switch from a local 3D scene back to a wave
  // scene.
  loadExperiment(app, 3);
  EXPECT_TRUE(app.viewSettings.fieldSettings.electromagnetic);
  EXPECT_EQ(app.viewSettings.fieldSettings.wavelength, 3.0f);
  EXPECT_TRUE(app.viewSettings.secondProbe);
  EXPECT_EQ(app.selection.selectedWall, 0);
  loadExperiment(app, 6);
  EXPECT_EQ(app.volumeSettings.resolution, 129);
  EXPECT_EQ(app.renderer.camera.distance, 1.6f);
  // The local study is built for the scene, shown in the window at the scene's own view.
  const LocalVolumeState& local = app.localVolume;
  // The build is not polled here, so these are the values that the load itself sets, before any
  // field is delivered.
  EXPECT_TRUE(local.constructing);
  EXPECT_TRUE(app.local3DOpen);
  EXPECT_TRUE(local.scrollToTop);
  EXPECT_EQ(local.contrast, 2000.0f);
  EXPECT_EQ(local.displayComponent, FieldComponent::ez);
  EXPECT_EQ(local.viewYaw, 0.75f);
  EXPECT_EQ(local.viewPitch, 0.55f);
}

}  // namespace
}  // namespace pelk
