/*
 * Tests saveProjectTo: what it writes, when it refuses, and what it leaves alone. The fixture
 * enters a private working folder and loads the test plan, so the relative target lands in that
 * folder. The tests then read the file back, or look for its absence, to see what the save did.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_project_commands.hpp"
#include "app/document_file.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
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
    // Must come first: it switches to the temporary folder against which the relative target is
    // resolved.
    InTemporaryFolder::SetUp();
    loadTestPlan(app);
  }
  App app;
  const fs::path target = "plan.pelk";
};

TEST_F(SaveFromTheApp, WritesTheProjectAndLeavesTheAppsBookkeepingToTheCaller) {
  beginEdit(app.document);
  app.document.project.furniture[0].pos.x = 2.5f;
  changed(app);
  commitEdit(app.document);
  // Without a modified document, finding the flag still set after the save would prove nothing.
  ASSERT_TRUE(app.document.modified);

  saveProjectTo(app, target);
  // Reloading the file and comparing both projects as JSON covers whatever the format stores, not
  // just the moved sofa.
  EXPECT_EQ(projectToJson(loadProjectFile(target)), projectToJson(app.document.project));
  EXPECT_TRUE(app.document.modified);
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  // The document has no path yet, and a save does not give it one; that is left to the caller,
  // like the modified flag.
  EXPECT_TRUE(app.document.file->path.empty());
}

TEST_F(SaveFromTheApp, IsRefusedWhileAnActivityRunsAndTouchesNoFile) {
  struct Case {
    const char* name;
    std::function<void(App&)> start;
  };
  const Case cases[] = {
      {"lesson", [](App& a) { a.lessons.activeLesson = 1; }},
      {"guided field", [](App& a) { a.guidedField.stage = GuideStage::preparingObjects; }},
      {"video export", [](App& a) { a.video.exportRunning = true; }},
  };
  { std::ofstream(target) << "previous"; }
  // The block above has closed its stream, so the old text is on disk before the first attempt. It
  // is written once, and a case that overwrote it would show up in its own check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App busy;
    loadTestPlan(busy);
    c.start(busy);
    try {
      saveProjectTo(busy, target);
      // Records the failure without leaving the test, so the file is still checked and the
      // remaining cases run.
      ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), kSaveRefusedWhileBusy);
    }
    std::ifstream in(target);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "previous");
  }
}

TEST_F(SaveFromTheApp, FailuresOfTheSafeSavePropagateAndChangeNothing) {
  // The save does not create missing parent folders.
  EXPECT_THROW(saveProjectTo(app, folder_ / "missing-folder" / "plan.pelk"), std::runtime_error);

  // A project that breaks a rule is never written.
  app.document.project.walls[0].thickness = 5.0f;
  // Caught by hand because the wording matters: it shows that the project's rules stopped the
  // save, not the file system.
  try {
    saveProjectTo(app, target);
    ADD_FAILURE() << "saved";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid wall geometry or material.");
  }
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace pelk
