// A user's work survives the end of the process that held it: an editor killed outright, or
// ended by the session after a polite termination it could not finish, leaves a recovery copy
// that the next start offers and restores. The editor is a second process running the App's
// own frames; the next start is this one.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/document_file.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/recovery_texts.hpp"
#include "child_modes.hpp"
#include "platform/folders.hpp"
#include "platform/window/window_events.hpp"
#include "scoped_environment.hpp"
#include "shell/process_entry.hpp"
#include "shell_process.hpp"
#include "temp_folder.hpp"
#include "ui/ui_harness.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kEditedName = "Work in progress";

// The user's edit: one more wall and a new name, through the edit protocol.
void editThePlan(App& app) {
  testing::loadTestPlan(app);
  beginEdit(app.document);
  app.document.project.name = kEditedName;
  app.document.project.walls.push_back(test::wall("w-new", {0.0f, 0.0f}, {0.0f, 4.0f}));
  changed(app);
  commitEdit(app.document);
}

void say(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The editor: started as a normal run (preferences and recovery folders of the environment),
// the user edits, then the App's frames run until the process is ended. "idle" lets a minute
// of interface time pass in a second, so the automatic copy comes; "close" keeps interface time
// nearly still, so that only a close request can bring one.
int recoveringEditor(const std::vector<std::string>& arguments) {
  const bool idle = !arguments.empty() && arguments[0] == "idle";
  prepareWindowEvents();  // termination signals arrive as close requests
  pollWindowEvents();
  testing::UiHarness ui;
  App& app = ui.app();
  openPerUserFiles(app);
  if (!app.recovery.recoveryStore) return 3;
  editThePlan(app);
  ui.setFrameSeconds(idle ? 1.0f : 0.001f);
  ui.draw = [](App& a) { a.frame(); };
  say("ready");
  bool copied = false;
  for (;;) {
    const WindowEvents events = pollWindowEvents();
    if (events.quitRequested) return 0;
    if (events.closeRequested) app.mainWindow.closeRequested = true;
    ui.frame();
    if (!copied && !app.recovery.recoveryCopies.empty()) {
      copied = true;
      say("copied");
    }
    if (copied || !idle) std::this_thread::sleep_for(10ms);
  }
}

const test::ChildModeRegistration registration("recovering-editor", recoveringEditor);

struct RecoveryProcess : ::testing::Test {
  test::TempFolder temp;
  fs::path output = temp.path / "editor.txt";
  fs::path recoveryFolder = temp.path / "state" / "PELK-1.2" / "Recovery";
  testing::Process editor;

  std::map<std::string, std::string> environment() const {
    return {{"XDG_CONFIG_HOME", (temp.path / "config").string()},
            {"XDG_STATE_HOME", (temp.path / "state").string()},
            {"XDG_RUNTIME_DIR", temp.path.string()},
            {"DISPLAY", ""},
            {"WAYLAND_DISPLAY", ""}};
  }
  void startEditor(const char* mode) {
    ASSERT_TRUE(testing::startProcess(
        editor, {executablePath().string(), "--child", "recovering-editor", mode}, environment(),
        output));
  }
  // Waits for the editor to say the line; a loaded machine may take a while to start it.
  bool editorSaid(const std::string& line) {
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
      if (testing::readText(output).find(line + "\n") != std::string::npos) return true;
      if (editor.wait(0)) return false;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  void killEditor() {
    ASSERT_FALSE(editor.wait(0)) << "the editor ended by itself: " << testing::readText(output);
    kill(editor.pid, SIGKILL);
    EXPECT_EQ(editor.wait(60), -SIGKILL);
  }

  // The next start: offered at once, one click restores the edited project as unsaved.
  void nextStartRestores() {
    test::ScopedEnvironment config("XDG_CONFIG_HOME", (temp.path / "config").string());
    test::ScopedEnvironment state("XDG_STATE_HOME", (temp.path / "state").string());
    testing::UiHarness ui(ImVec2(1600, 900));
    App& app = ui.app();
    openPerUserFiles(app);
    collectRecoveryLabels(app.recovery, true);
    EXPECT_TRUE(app.recovery.recoveryWindowOpen);
    ASSERT_EQ(app.recovery.recoveryCopies.size(), 1u);
    EXPECT_TRUE(
        app.recovery.recoveryLabels.at(app.recovery.recoveryCopies[0]).starts_with(kEditedName));
    ui.draw = [](App& a) { a.frame(); };
    ui.frames(2);
    ui.clickItem("##restore");
    EXPECT_EQ(app.document.project.name, kEditedName);
    EXPECT_EQ(app.document.project.walls.size(), testing::testPlan().walls.size() + 1);
    EXPECT_EQ(app.document.project.walls.back().id, "w-new");
    EXPECT_TRUE(app.document.modified);
    EXPECT_TRUE(app.document.file->path.empty());
    EXPECT_EQ(app.mainWindow.status, kRecoveredStatus);
    EXPECT_FALSE(app.recovery.recoveryWindowOpen);
    EXPECT_FALSE(hasStaleRecoverySession(recoveryFolder));
  }
};

TEST_F(RecoveryProcess, AnEditorKilledWhileModifiedLeavesACopyTheNextStartRestores) {
  startEditor("idle");
  ASSERT_TRUE(editorSaid("copied")) << testing::readText(output);
  {
    // While the editor runs its copies are its own: another start does not offer them.
    App other;
    setRecoveryDirectory(other.recovery, recoveryFolder);
    EXPECT_FALSE(other.recovery.recoveryWindowOpen);
    EXPECT_EQ(other.recovery.recoveryCopies.size(), 1u);
  }
  killEditor();
  nextStartRestores();
}

// A logout or a shutdown asks politely, then ends the process while "Save before closing?"
// waits for an answer nobody gives.
TEST_F(RecoveryProcess, ATerminationSignalCopiesTheWorkBeforeTheCloseQuestion) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove_all(temp.path / "state");
    startEditor("close");
    ASSERT_TRUE(editorSaid("ready")) << testing::readText(output);
    EXPECT_TRUE(listRecoveryCopies(recoveryFolder).empty()) << "no automatic copy yet";
    kill(editor.pid, signal);
    ASSERT_TRUE(editorSaid("copied")) << testing::readText(output);
    killEditor();
    nextStartRestores();
    editor.exitCode.reset();
    editor.pid = -1;
  }
}

}  // namespace
}  // namespace pelk
