/*
 * Clicks through the lessons panel and the experiments panel and checks what the clicks leave in
 * the App. Both tests load the test plan, give the harness a callback that draws one panel from
 * records built anew on each call, and run frames before the first click so that items can be
 * found by label. Further frames between clicks let a newly opened list or lesson be drawn.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/app_fixtures.hpp"
#include "ui/floating_windows.hpp"
#include "ui/ui_harness.hpp"

namespace pelk {
namespace {

using testing::UiHarness;

TEST(LessonsPanel, StepsStayInRangeAndReturnRestores) {
  testing::InterfaceLanguage english{testing::kEnglish};
  UiHarness ui{ImVec2(1200, 800)};
  App& app = ui.app();
  testing::loadTestPlan(app);
  ui.draw = [](App& a) {
    testing::TestWindow window("Lessons", ImVec2(700, 500));
    lessonsPanel(lessonsPanelRecords(a));
  };
  ui.frames(2);
  ui.clickItem("Absorption in a layered wall");
  EXPECT_EQ(app.lessons.activeLesson, 3);
  ui.frames(1);
  ui.clickItem("Previous step");
  EXPECT_EQ(app.lessons.lessonStep, 0);
  // The lesson has steps 0 to 2, so the third click must not go past the last, just as "Previous
  // step" stays at 0.
  for (int i = 0; i < 3; ++i) ui.clickItem("Next step");
  EXPECT_EQ(app.lessons.lessonStep, 2);
  ASSERT_NE(ui.findItem("Conductivity / S per m"), nullptr);
  const bool playing = app.waveField.fieldPlaying;
  ui.clickItem(playing ? "Pause lesson" : "Play lesson");
  EXPECT_NE(app.waveField.fieldPlaying, playing);
  ui.clickItem("Return to my project");
  EXPECT_EQ(app.lessons.activeLesson, -1);
  EXPECT_EQ(app.document.project.walls.size(), 3u);
}

TEST(ExperimentsPanel, UnmodifiedProjectLoadsASceneWithoutAsking) {
  testing::InterfaceLanguage english{testing::kEnglish};
  UiHarness ui{ImVec2(1200, 800)};
  App& app = ui.app();
  testing::loadTestPlan(app);
  int questions = 0;
  // Counts the questions and answers cancel, so choosing a scene over unsaved changes must leave
  // experiment 1 in place.
  app.dialogs.yesNoCancel = [&](const std::string&, const std::string&) {
    ++questions;
    return DialogAnswer::cancel;
  };
  ui.draw = [](App& a) {
    testing::TestWindow window("Experiments", ImVec2(400, 700));
    experimentsPanel(lessonsPanelRecords(a));
  };
  ui.frames(2);
  ui.clickItem("##experiments");
  ui.frames(1);
  ui.clickItem("Doorway");
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(app.lessons.activeExperiment, 1);
  ui.frames(2);
  ui.clickItem("Door open");
  EXPECT_FALSE(app.document.project.openings[0].open);
  EXPECT_EQ(app.document.undoStack.size(), 1u);

  // With unsaved changes Cancel keeps the project.
  app.document.modified = true;
  ui.clickItem("##experiments");
  ui.frames(1);
  ui.clickItem("Two emitters");
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(app.lessons.activeExperiment, 1);
}

}  // namespace
}  // namespace pelk
