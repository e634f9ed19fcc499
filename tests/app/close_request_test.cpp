#include "app/app_edit.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_workspace.hpp"
#include "app/close_request.hpp"
#include "app/document_state.hpp"
#include "ui/close_question.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "i18n/labels.hpp"
#include "platform/window/window_events.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

// One interface frame without a GPU: the library only needs a built font atlas.
struct InterfaceFrame : ::testing::Test {
  App app;
  void SetUp() override {
    prepareWindowEvents();
    pollWindowEvents();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1500, 940);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  }
  void TearDown() override { ImGui::DestroyContext(); }

  // Runs the close steps in one frame; true when the quit was asked for.
  bool frame() {
    ImGui::NewFrame();
    handleCloseRequest(app);
    closeQuestionPopup([this](std::function<void()> thenSaved) {
      return saveFile(app, false, std::move(thenSaved));
    });
    questionOpen = ImGui::IsPopupOpen(translateLabel(kCloseQuestionPopup));
    ImGui::Render();
    return pollWindowEvents().quitRequested;
  }
  bool questionOpen = false;
};

TEST_F(InterfaceFrame, UnmodifiedProjectQuitsAtOnce) {
  app.mainWindow.closeRequested = true;
  EXPECT_TRUE(frame());
  EXPECT_FALSE(app.mainWindow.closeRequested);
  EXPECT_FALSE(questionOpen);
  EXPECT_FALSE(frame());  // the request lives for one frame only
}

TEST_F(InterfaceFrame, UnsavedChangesAskBeforeClosing) {
  // A changed edit still pending is committed first, so it counts as unsaved work.
  beginEdit(app.document);
  app.document.project.name = "Flat";
  changed(app);
  app.mainWindow.closeRequested = true;
  EXPECT_FALSE(frame());
  EXPECT_TRUE(app.document.modified);
  EXPECT_FALSE(app.document.editPending);
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  EXPECT_TRUE(questionOpen);
  EXPECT_FALSE(frame());
  EXPECT_TRUE(questionOpen);  // it stays until the user answers
}

// A close nobody answers (a logout, a shutdown) ends with the process killed: the unsaved work
// is copied before the question is asked, and the copy stays offered until the user answers.
TEST_F(InterfaceFrame, UnsavedChangesAreCopiedBeforeTheQuestion) {
  const test::TempFolder temp;
  setRecoveryDirectory(app.recovery, temp.path);
  app.document.modified = true;
  app.mainWindow.closeRequested = true;
  EXPECT_FALSE(frame());
  EXPECT_TRUE(questionOpen);
  ASSERT_EQ(listRecoveryCopies(temp.path).size(), 1u);
  EXPECT_TRUE(fs::exists(app.recovery.recoveryStore->markerPath()));
  app.mainWindow.closeRequested = true;  // asked again, with nothing changed: no second copy
  frame();
  EXPECT_EQ(listRecoveryCopies(temp.path).size(), 1u);
}

TEST_F(InterfaceFrame, ClosingDuringAnExportCancelsTheExportAndKeepsTheWindow) {
  app.video.exportRunning = true;
  app.mainWindow.closeRequested = true;
  EXPECT_FALSE(frame());
  EXPECT_TRUE(app.video.closeAfterExport);
  EXPECT_FALSE(app.mainWindow.closeRequested);
  EXPECT_FALSE(questionOpen);
}

}  // namespace
}  // namespace pelk
