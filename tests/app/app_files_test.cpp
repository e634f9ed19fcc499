#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "app/app.hpp"
#include "app/app_fixtures.hpp"
#include "files/project_file.hpp"
#include "files/project_json.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using testing::InTemporaryFolder;
using testing::loadTestPlan;

class SaveFromTheApp : public InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    loadTestPlan(app);
  }
  App app;
  const fs::path target = "plan.pelk";
};

TEST_F(SaveFromTheApp, WritesTheProjectAndLeavesTheAppsBookkeepingToTheCaller) {
  app.beginEdit();
  app.project.furniture[0].pos.x = 2.5f;
  app.changed();
  app.commitEdit();
  ASSERT_TRUE(app.modified);

  app.saveProjectTo(target);
  EXPECT_EQ(projectToJson(loadProjectFile(target)), projectToJson(app.project));
  EXPECT_TRUE(app.modified);
  EXPECT_EQ(app.undoStack.size(), 1u);
  EXPECT_TRUE(app.projectPath.empty());
  // This frame's workspace comparison must not count the save as a change.
  EXPECT_TRUE(app.workspaceApplied);
}

TEST_F(SaveFromTheApp, IsRefusedWhileAnActivityRunsAndTouchesNoFile) {
  struct Case {
    const char* name;
    std::function<void(App&)> start;
  };
  const Case cases[] = {
      {"lesson", [](App& a) { a.activeLesson = 1; }},
      {"guided field", [](App& a) { a.guidedFieldStage = 1; }},
      {"video export", [](App& a) { a.exportRunning = true; }},
  };
  { std::ofstream(target) << "previous"; }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App busy;
    loadTestPlan(busy);
    c.start(busy);
    try {
      busy.saveProjectTo(target);
      ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), kSaveRefusedWhileBusy);
    }
    EXPECT_FALSE(busy.workspaceApplied);
    std::ifstream in(target);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "previous");
  }
}

TEST_F(SaveFromTheApp, FailuresOfTheSafeSavePropagateAndChangeNothing) {
  EXPECT_THROW(app.saveProjectTo(folder_ / "missing-folder" / "plan.pelk"), std::runtime_error);
  EXPECT_FALSE(app.workspaceApplied);

  // A project that breaks a rule is never written.
  app.project.walls[0].thickness = 5.0f;
  try {
    app.saveProjectTo(target);
    ADD_FAILURE() << "saved";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid wall geometry or material.");
  }
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace pelk
