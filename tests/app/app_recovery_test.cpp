#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/app.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_recovery.hpp"
#include "app/app_workspace.hpp"
#include "app/command_line.hpp"
#include "app/document_file.hpp"
#include "app/document_state.hpp"
#include "app/recovery_texts.hpp"
#include "app/top_level_failure.hpp"
#include "app_fixtures.hpp"
#include "files/project_document.hpp"
#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "i18n/project_name.hpp"
#include "scoped_environment.hpp"
#include "shell/process_entry.hpp"
#include "studies/curved_illumination.hpp"
#include "studies/feedback_study.hpp"
#include "studies/scattering_study.hpp"
#include "temp_folder.hpp"
#include "ui/recovery_window.hpp"
#include "ui/ui_harness.hpp"

namespace pelk {
namespace {

// The window as the frame draws it: a clicked row restores that copy.
void drawRecoveryWindow(App& app) {
  recoveryWindow(app.recovery,
                 [&app](const std::filesystem::path& copy) { restoreRecovery(app, copy); });
}

namespace fs = std::filesystem;
using testing::kEnglish;
using testing::kFrench;
using testing::InterfaceLanguage;
using testing::testPlan;
using testing::UiHarness;

constexpr const char* kEndedPid = "4194321";  // above the kernel's largest process id

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The frame's recovery check, then a wait for the copy it handed to its worker, so that each
// frame ends with its copy written.
void checkAndWait(App& app) {
  tickRecovery(app, false);
  collectRecoveryCopy(app.recovery, true);
}

// An App with a recovery folder of its own, frames of one second of interface time, and the
// recovery check drawn every frame.
struct RecoveryTest : ::testing::Test {
  test::TempFolder temp;
  fs::path folder = temp.path / "Recovery";
  UiHarness ui;
  App& app = ui.app();

  RecoveryTest() {
    ui.setFrameSeconds(1.0f);
    ui.draw = checkAndWait;
    setRecoveryDirectory(app.recovery, folder);
    testing::loadTestPlan(app);
  }
  std::size_t copies() const { return listRecoveryCopies(folder).size(); }
  // A copy of another instance that ended abnormally, left with its marker.
  fs::path strandedCopy(const Project& project, const std::string& owner = "ended") {
    const fs::path copy = folder / ("recovery-" + owner + "-1.pelk");
    saveProjectFile(project, copy, "");
    temp.write("Recovery/" + owner + ".active", kEndedPid);
    return copy;
  }
};

TEST_F(RecoveryTest, AModifiedProjectIsCopiedAfterAMinuteAndAgainOnlyWhenItChanged) {
  app.document.modified = true;
  app.recovery.recoveryMessage = "An earlier problem.";
  ui.frames(59);
  EXPECT_EQ(copies(), 0u);
  ui.frame();  // 60 s of interface time
  ASSERT_EQ(copies(), 1u);
  EXPECT_TRUE(app.recovery.recoveryMessage.empty());
  ASSERT_EQ(app.recovery.recoveryCopies, listRecoveryCopies(folder));
  const std::string label = app.recovery.recoveryLabels.at(app.recovery.recoveryCopies[0]);
  EXPECT_TRUE(label.starts_with(shownProjectName(app.document.project) + " | ")) << label;

  ui.frames(180);  // still modified, nothing changed: no second copy
  EXPECT_EQ(copies(), 1u);

  app.plan.showGrid = !app.plan.showGrid;  // a workspace change alone is worth a copy
  ui.frames(60);
  EXPECT_EQ(copies(), 2u);
  app.document.project.name = "Renamed";
  ui.frames(60);
  EXPECT_EQ(copies(), 3u);
  const ProjectDocument newest = readProjectDocument(listRecoveryCopies(folder)[0]);
  EXPECT_EQ(newest.project.name, "Renamed");
  EXPECT_EQ(wholeWorkspace(newest), workspaceToJson(app));
}

// The list names a copy of an unnamed project in the interface language; the copy keeps the name
// the file format stores.
TEST_F(RecoveryTest, AnUntitledCopyIsListedInTheInterfaceLanguage) {
  InterfaceLanguage french{kFrench};
  app.document.project.name = kUntitledProjectName;
  app.document.modified = true;
  ui.frames(60);
  ASSERT_EQ(app.recovery.recoveryCopies.size(), 1u);
  const fs::path copy = app.recovery.recoveryCopies[0];
  const std::string label = app.recovery.recoveryLabels.at(copy);
  EXPECT_TRUE(label.starts_with("Projet sans titre | ")) << label;
  EXPECT_EQ(loadProjectFile(copy).name, kUntitledProjectName);
}

TEST_F(RecoveryTest, TheFrameTakesASnapshotAndAWorkerWritesTheCopy) {
  ui.draw = [](App& a) { tickRecovery(a, false); };
  app.document.modified = true;
  ui.frames(60);  // the check at 60 s
  ASSERT_TRUE(app.recovery.pendingRecoveryCopy);
  const std::string name = app.document.project.name;
  const std::string shown = shownProjectName(app.document.project);
  app.document.project.name = "Changed after the snapshot";
  app.recovery.pendingRecoveryCopy->result.wait();
  EXPECT_EQ(copies(), 1u);
  EXPECT_TRUE(app.recovery.recoveryCopies.empty());  // the interface has not taken it over yet
  ui.frame();
  EXPECT_FALSE(app.recovery.pendingRecoveryCopy);
  ASSERT_EQ(app.recovery.recoveryCopies.size(), 1u);
  EXPECT_EQ(loadProjectFile(app.recovery.recoveryCopies[0]).name, name);
  EXPECT_TRUE(
      app.recovery.recoveryLabels.at(app.recovery.recoveryCopies[0]).starts_with(shown + " | "));
}

// The test plan in an App of its own, with a recovery folder of its own, frames of one second of
// interface time and the recovery check drawn every frame.
struct CopyingApp {
  test::TempFolder temp;
  UiHarness ui;
  App& app = ui.app();
  CopyingApp() {
    ui.setFrameSeconds(1.0f);
    ui.draw = checkAndWait;
    setRecoveryDirectory(app.recovery, temp.path);
    testing::loadTestPlan(app);
  }
};

// A busy or unmodified project is skipped, and the next check comes a minute later, not when
// the activity ends.
TEST(AppRecovery, BusyOrUnmodifiedProjectsWaitForTheNextCheck) {
  struct Case {
    const char* name;
    std::function<void(App&)> busy;
    std::function<void(App&)> idle;
  };
  const Case cases[] = {
      {"not modified", [](App& a) { a.document.modified = false; },
       [](App& a) { a.document.modified = true; }},
      {"edit pending",
       [](App& a) {
         a.document.editBefore = a.document.project;
         a.document.editPending = true;
       },
       [](App& a) { a.document.editPending = false; }},
      {"video export", [](App& a) { a.video.exportRunning = true; },
       [](App& a) { a.video.exportRunning = false; }},
      {"lesson", [](App& a) { a.lessons.activeLesson = 0; },
       [](App& a) { a.lessons.activeLesson = -1; }},
      {"exploration job", [](App& a) { a.explorationView.jobs.emplace_back(); },
       [](App& a) { a.explorationView.jobs.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopyingApp copying;
    App& app = copying.app;
    const fs::path& folder = copying.temp.path;
    app.document.modified = true;
    c.busy(app);
    copying.ui.frames(70);
    c.idle(app);
    copying.ui.frames(49);  // the check at 60 s was skipped; the next is at 120 s
    EXPECT_TRUE(listRecoveryCopies(folder).empty());
    copying.ui.frame();
    EXPECT_EQ(listRecoveryCopies(folder).size(), 1u);
  }
}

// Studies run for minutes on snapshots of their own while the user goes on editing: the copies
// go on too, so that a kill during a study loses at most the last minute of edits.
TEST(AppRecovery, EditsMadeWhileAStudyRunsAreCopied) {
  struct Case {
    const char* name;
    std::function<void(App&, bool)> running;
  };
  const Case cases[] = {
      {"local volume build", [](App& a, bool on) { a.localVolume.constructing = on; }},
      {"2D grid comparison", [](App& a, bool on) { a.waveField.convergence.running = on; }},
      {"2D scattering", [](App& a, bool on) { a.waveField.fieldScattering.running = on; }},
      {"guided field",
       [](App& a, bool on) { a.guidedField.stage = on ? GuideStage::solving : GuideStage::idle; }},
      {"building feedback",
       [](App& a, bool on) { a.localVolume.feedbackStudy.study->running = on; }},
      {"curved illumination",
       [](App& a, bool on) { a.localVolume.curvedStudy.study->running = on; }},
      {"scattering capture", [](App& a, bool on) { a.localVolume.scattering->running = on; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopyingApp copying;
    App& app = copying.app;
    const fs::path& folder = copying.temp.path;
    c.running(app, true);
    ASSERT_TRUE(app.saveRefused());  // the study holds the project's file
    app.document.project.name = "Renamed during the study";
    app.plan.showGrid = !app.plan.showGrid;
    app.document.modified = true;
    copying.ui.frames(60);
    const std::vector<fs::path> copies = listRecoveryCopies(folder);
    ASSERT_EQ(copies.size(), 1u);
    const ProjectDocument copy = readProjectDocument(copies[0]);
    EXPECT_EQ(copy.project.name, "Renamed during the study");
    EXPECT_EQ(wholeWorkspace(copy), workspaceToJson(app));
    c.running(app, false);
  }
}

TEST_F(RecoveryTest, AProjectThatFailsValidationIsNotCopiedAndTheCheckRetries) {
  app.document.modified = true;
  app.document.project.notes.push_back(PlanNote{});  // a note without text breaks a project rule
  ui.frames(60);
  EXPECT_EQ(copies(), 0u);
  EXPECT_EQ(app.recovery.recoveryMessage, kRecoveryFailed);
  app.document.project.notes.clear();
  ui.frames(60);
  EXPECT_EQ(copies(), 1u);
  EXPECT_TRUE(app.recovery.recoveryMessage.empty());
}

TEST_F(RecoveryTest, WithoutAUsableFolderNothingIsWrittenAndTheStatusSaysSo) {
  App blocked;
  setRecoveryDirectory(blocked.recovery, temp.write("a file", "x") / "Recovery");
  EXPECT_FALSE(blocked.recovery.recoveryStore);
  EXPECT_EQ(blocked.recovery.recoveryMessage, kRecoveryUnavailable);
  blocked.document.modified = true;
  tickRecovery(blocked, true);
  EXPECT_EQ(blocked.recovery.recoveryMessage, kRecoveryUnavailable);

  App none;  // no folder given: recovery is off without a message
  none.document.modified = true;
  tickRecovery(none, true);
  EXPECT_TRUE(none.recovery.recoveryMessage.empty());
}

TEST_F(RecoveryTest, StartOffersAStaleSessionAndRestoresItsCopyAsUnsaved) {
  Project lost = testPlan();
  lost.name = "Lost work";
  const fs::path copy = strandedCopy(lost);
  temp.write("Recovery/live.active", std::to_string(getpid()));  // a copy that still runs

  App& next = app;
  setRecoveryDirectory(next.recovery, folder);
  EXPECT_TRUE(next.recovery.recoveryWindowOpen);
  ASSERT_EQ(next.recovery.recoveryCopies, std::vector<fs::path>{copy});

  next.document.file->path = temp.path / "mine.pelk";
  ui.draw = drawRecoveryWindow;
  ui.frames(2);
  ui.clickItem("##restore");
  EXPECT_EQ(projectToJson(next.document.project), projectToJson(lost));
  EXPECT_TRUE(next.document.file->path.empty());
  EXPECT_TRUE(next.document.modified);
  EXPECT_EQ(next.mainWindow.status, kRecoveredStatus);
  EXPECT_FALSE(next.recovery.recoveryWindowOpen);
  EXPECT_FALSE(fs::exists(folder / "ended.active"));
  EXPECT_TRUE(fs::exists(folder / "live.active"));
  EXPECT_FALSE(hasStaleRecoverySession(folder));

  // Left untouched, the restored project still gets a copy of its own at the next check.
  ui.draw = checkAndWait;
  ui.frames(60);
  ASSERT_EQ(copies(), 2u);
  const fs::path own = listRecoveryCopies(folder)[0];
  EXPECT_EQ(recoveryCopyOwner(own), next.recovery.recoveryStore->instanceId);
  // Even restoring the very state of the last copy brings a new one.
  next.dialogs.yesNoCancel = [](const std::string&, const std::string&) { return DialogAnswer::no; };
  restoreRecovery(next, own);
  EXPECT_TRUE(next.document.modified);
  ui.frames(60);
  EXPECT_EQ(copies(), 3u);
}

// A run killed while it saved left the temporary file of its backup copy and its marker: the
// next start removes both and offers nothing; what a later kill leaves goes at the next save.
TEST_F(RecoveryTest, WhatAKilledSaveLeftIsRemovedAndNotOffered) {
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto killedSave = [&](const std::string& owner) {
    const fs::path temporary = temp.write(
        "Recovery/recovery-" + owner + "-1.pelk.tmp-0c9e8a4e-5b7d-4f0e-9a1c-2b3d4e5f6a7b", "{");
    fs::last_write_time(temporary, earlier);
    temp.write("Recovery/" + owner + ".active", kEndedPid);
    return temporary;
  };
  const fs::path first = killedSave("killed");
  setRecoveryDirectory(app.recovery, folder);
  EXPECT_FALSE(app.recovery.recoveryWindowOpen);
  EXPECT_TRUE(app.recovery.recoveryCopies.empty());
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(folder / "killed.active"));

  const fs::path second = killedSave("later");
  ASSERT_TRUE(saveProjectAs(app, temp.path / "plan.pelk")) << app.mainWindow.status;
  EXPECT_FALSE(fs::exists(second));
  EXPECT_FALSE(fs::exists(folder / "later.active"));
  EXPECT_FALSE(hasStaleRecoverySession(folder));
}

TEST_F(RecoveryTest, CancellingTheQuestionKeepsTheWindowAndTheProject) {
  strandedCopy(testPlan());
  setRecoveryDirectory(app.recovery, folder);
  app.document.project.name = "Unsaved";
  app.document.modified = true;
  bool asked = false;
  app.dialogs.yesNoCancel = [&](const std::string&, const std::string&) {
    asked = true;
    return DialogAnswer::cancel;
  };
  ui.draw = drawRecoveryWindow;
  ui.frames(2);
  ui.clickItem("##restore");
  EXPECT_TRUE(asked);
  EXPECT_TRUE(app.recovery.recoveryWindowOpen);
  EXPECT_EQ(app.document.project.name, "Unsaved");
  EXPECT_TRUE(fs::exists(folder / "ended.active"));
}

TEST_F(RecoveryTest, TheListDrawsOnlyTheRowsInView) {
  for (int i = 0; i < 40; ++i) {
    const fs::path copy = folder / ("recovery-x-" + std::to_string(i + 1) + ".pelk");
    app.recovery.recoveryCopies.push_back(copy);
    app.recovery.recoveryLabels[copy] = "Copy " + std::to_string(i + 1);
  }
  app.recovery.recoveryWindowOpen = true;
  ui.draw = drawRecoveryWindow;
  ui.frames(2);
  auto drawnRows = [&] {
    std::vector<std::string> rows;
    for (const RecordedItem& item : ui.items())
      if (item.label == "##restore") rows.push_back(item.shown);
    return rows;
  };
  const std::vector<std::string> first = drawnRows();
  ASSERT_FALSE(first.empty());
  EXPECT_LT(first.size(), 20u);
  EXPECT_EQ(first.front(), "Copy 1");
  // Scrolled to its end, the list draws its last rows.
  const ImVec2 inList = ui.item("##restore").min;
  ui.wheel(ImVec2(inList.x + 10.0f, inList.y + 10.0f), -100.0f);
  ui.frames(2);
  const std::vector<std::string> last = drawnRows();
  ASSERT_FALSE(last.empty());
  EXPECT_LT(last.size(), 20u);
  EXPECT_EQ(last.back(), "Copy 40");
}

TEST_F(RecoveryTest, AnUnreadableCopyIsLabelledAndRefusedAndNotNowEndsTheOffer) {
  InterfaceLanguage french(kFrench);
  temp.write("Recovery/recovery-ended-1.pelk", "not a project");
  temp.write("Recovery/ended.active", kEndedPid);
  setRecoveryDirectory(app.recovery, folder);
  collectRecoveryLabels(app.recovery, true);
  ASSERT_EQ(app.recovery.recoveryCopies.size(), 1u);
  EXPECT_EQ(app.recovery.recoveryLabels.at(app.recovery.recoveryCopies[0]),
            "Copie de récupération illisible");

  const std::string before = projectToJson(app.document.project);
  ui.draw = drawRecoveryWindow;
  ui.frames(2);
  ui.clickItem("##restore");
  EXPECT_EQ(app.recovery.recoveryMessage, kRecoveryCopyUnopenable);
  EXPECT_TRUE(app.recovery.recoveryWindowOpen);
  EXPECT_EQ(projectToJson(app.document.project), before);
  EXPECT_TRUE(fs::exists(folder / "ended.active"));

  ui.clickItem("Not now", kRecoveryWindowTitle);
  EXPECT_FALSE(app.recovery.recoveryWindowOpen);
  EXPECT_FALSE(fs::exists(folder / "ended.active"));
  EXPECT_TRUE(fs::exists(app.recovery.recoveryCopies[0]));  // the copies stay
}

TEST_F(RecoveryTest, LabelsNameTheProjectAndWhenItWasCopied) {
  InterfaceLanguage english(kEnglish);
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 3;
  local.tm_sec = 7;
  local.tm_isdst = -1;
  const auto written = std::chrono::file_clock::from_sys(
      std::chrono::system_clock::from_time_t(std::mktime(&local)));
  struct Case {
    const char* file;
    std::string text;
    std::string label;
  };
  const Case cases[] = {
      {"recovery-a-1.pelk", R"({"name": "Flat", "walls": []})", "Flat | 2026-03-05 14:03:07"},
      {"recovery-b-1.pelk", R"({"walls": []} trailing text is not read)", "PELK | 2026-03-05 14:03:07"},
      {"recovery-c-1.pelk", R"({"name": 12})", "Unreadable recovery copy"},
      {"recovery-d-1.pelk", "[1, 2]", "Unreadable recovery copy"},
      // Names are 120 bytes elsewhere; a longer one is cut whole characters short of that.
      {"recovery-e-1.pelk", "{\"name\": \"a" + repeated("\u00e9", 100000) + "\"}",
       "a" + repeated("\xc3\xa9", 59) + " | 2026-03-05 14:03:07"},
      // The label comes from the head: what follows the name is never read.
      {"recovery-f-1.pelk", R"({"format": "Pelk", "name": "Cut", "walls": [{"id": )" "\x01\xff",
       "Cut | 2026-03-05 14:03:07"},
  };
  for (const Case& c : cases) fs::last_write_time(temp.write("Recovery/" + std::string(c.file), c.text), written);
  refreshRecoveryList(app.recovery);
  collectRecoveryLabels(app.recovery, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(app.recovery.recoveryLabels.at(folder / c.file), c.label);
  }
  // A copy written again is read again; the unreadable text follows the language.
  fs::last_write_time(temp.write("Recovery/recovery-a-1.pelk", R"({"name": "Flat 2"})"),
                      written + std::chrono::seconds(1));
  InterfaceLanguage french(kFrench);
  refreshRecoveryList(app.recovery);
  collectRecoveryLabels(app.recovery, true);
  EXPECT_EQ(app.recovery.recoveryLabels.at(folder / "recovery-a-1.pelk"),
            "Flat 2 | 2026-03-05 14:03:08");
  EXPECT_EQ(app.recovery.recoveryLabels.at(folder / "recovery-c-1.pelk"),
            "Copie de récupération illisible");
  EXPECT_EQ(app.recovery.recoveryLabels.at(folder / "recovery-b-1.pelk"),
            "PELK | 2026-03-05 14:03:07");
}

// Listing the copies reads none of them: the labels are read on a worker, so neither the start
// nor a save over a large project waits for them, and the rows show meanwhile.
TEST_F(RecoveryTest, LabelsAreReadOffTheThreadThatListsTheCopies) {
  InterfaceLanguage english(kEnglish);
  strandedCopy(testPlan());
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int asked = 0;
  };
  const auto gate = std::make_shared<Gate>();
  struct OpenAtEnd {
    std::shared_ptr<Gate> gate;
    ~OpenAtEnd() {
      std::lock_guard lock(gate->mutex);
      gate->open = true;
      gate->changed.notify_all();
    }
  } openAtEnd{gate};
  app.recovery.labelReader = [gate](const fs::path& copy, fs::file_time_type written) {
    std::unique_lock lock(gate->mutex);
    ++gate->asked;
    gate->changed.notify_all();
    gate->changed.wait(lock, [&] { return gate->open; });
    return readRecoveryLabel(copy, written);
  };
  setRecoveryDirectory(app.recovery, folder);
  ASSERT_EQ(app.recovery.recoveryCopies.size(), 1u);
  EXPECT_EQ(app.recovery.recoveryLabels.at(app.recovery.recoveryCopies[0]), "Reading this copy...");
  ui.draw = drawRecoveryWindow;
  app.recovery.recoveryWindowOpen = true;
  ui.frames(2);
  EXPECT_EQ(ui.item("##restore").shown, "Reading this copy...");

  // A save over a file lists its previous version without reading it either.
  const fs::path plan = temp.write("plan.pelk", projectToJson(testPlan()));
  ASSERT_TRUE(saveProjectAs(app, plan)) << app.mainWindow.status;
  EXPECT_EQ(app.recovery.recoveryCopies.size(), 2u);

  {
    std::unique_lock lock(gate->mutex);
    gate->open = true;
    gate->changed.notify_all();
  }
  collectRecoveryLabels(app.recovery, true);
  EXPECT_EQ(gate->asked, 2);
  for (const fs::path& copy : app.recovery.recoveryCopies) {
    SCOPED_TRACE(copy.filename().string());
    EXPECT_TRUE(app.recovery.recoveryLabels.at(copy).starts_with(testPlan().name + " | "))
        << app.recovery.recoveryLabels.at(copy);
  }
}

// The copy the last-resort handler asks for: in the recovery folder when it takes it, else in
// the private emergency folder; before the edit that broke the project when one is pending.
TEST_F(RecoveryTest, EmergencyCopiesOpenAgain) {
  test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", temp.path.string());
  app.document.project.name = "Current";
  app.document.modified = true;
  const fs::path saved = emergencyRecoverySave(app);
  EXPECT_EQ(saved.parent_path(), folder);
  ProjectDocument document = readProjectDocument(saved);
  EXPECT_EQ(projectToJson(document.project), projectToJson(app.document.project));
  EXPECT_EQ(wholeWorkspace(document), workspaceToJson(app));

  // An edit that broke a project rule: the state before it is saved.
  beginEdit(app.document);
  app.document.project.notes.push_back(PlanNote{});
  EXPECT_EQ(loadProjectFile(emergencyRecoverySave(app)).name, "Current");
  discardEdit(app.document);
  app.document.project.notes.push_back(PlanNote{});
  const std::size_t before = copies();
  EXPECT_THROW(emergencyRecoverySave(app), std::runtime_error);
  EXPECT_EQ(copies(), before);
  app.document.project.notes.clear();

  // A workspace that cannot be written leaves the copy without one.
  app.renderer.camera.distance = std::nanf("");
  EXPECT_TRUE(readProjectDocument(emergencyRecoverySave(app)).workspace.is_null());
  app.renderer.camera.distance = 20.0f;

  // The recovery folder went away: the private emergency folder takes the copy.
  fs::remove_all(folder);
  const fs::path fallback = emergencyRecoverySave(app);
  EXPECT_EQ(fallback.parent_path(), temp.path / "PELK-1.2-Recovery");
  EXPECT_EQ(fs::status(fallback.parent_path()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(loadProjectFile(fallback).name, "Current");
  App noStore;
  noStore.document.modified = true;
  EXPECT_EQ(emergencyRecoverySave(noStore).parent_path(), temp.path / "PELK-1.2-Recovery");
}

// A frame that throws in the middle of an edit reaches the last-resort handler, whose message
// names the copy; the copy is the project as it was before that edit and opens again.
TEST_F(RecoveryTest, TheHandlerOfAThrownFrameLeavesALoadableCopy) {
  app.document.project.name = "Before the failure";
  app.document.modified = true;
  ui.draw = [](App& a) {
    beginEdit(a.document);
    a.document.project.walls.clear();
    a.document.project.notes.push_back(PlanNote{});  // the edit is half done and breaks a rule
    throw std::runtime_error("The frame failed.");
  };
  std::optional<std::runtime_error> failure;
  try {
    ui.frame();
  } catch (const std::runtime_error& e) {
    failure = e;
  }
  ASSERT_TRUE(failure);

  TopLevelFailureServices services = topLevelFailureServices(StartupOptions{}, &app);
  services.errorFile = temp.path / "pelk-error.txt";
  std::string shown;
  services.showError = [&](const std::string&, const std::string& text) { shown = text; };
  services.askYesNo = [](const std::string&, const std::string&) {
    ADD_FAILURE() << "the copy was written: nothing to ask";
    return false;
  };
  EXPECT_EQ(handleTopLevelFailure(*failure, services), 1);
  const std::string sentence = translate(kRecoverySavedText);
  const std::size_t at = shown.find(sentence);
  ASSERT_NE(at, std::string::npos) << shown;
  const fs::path copy = shown.substr(at + sentence.size() + 1);
  EXPECT_EQ(copy.parent_path(), folder);
  const Project reopened = loadProjectFile(copy);
  EXPECT_EQ(reopened.name, "Before the failure");
  EXPECT_EQ(reopened.walls.size(), testPlan().walls.size());
}

}  // namespace
}  // namespace pelk
