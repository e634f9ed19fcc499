/*
 * Runs the save and open commands against real files in a temporary folder, with the file and
 * question dialogs replaced by recorded, scripted answers. A typical test edits the loaded plan,
 * saves or opens through the command, then compares the status text, the bytes on disk and the
 * project and workspace as JSON. Failure cases also check that the open document, its path and its
 * undo history survive. The recovery tests set a recovery folder before saving, because the copies
 * they inspect are written there. Two properties run through the whole: a refused save leaves the
 * previous file intact, and workspace sections kept as text return to the file with their spelling
 * unchanged.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_recovery.hpp"
#include "app/app_workspace.hpp"
#include "app/document_file.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "app/exploration_json.hpp"
#include "files/project_document.hpp"
#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "files/workspace_limits.hpp"
#include "platform/safe_file.hpp"
#include "platform/sysinfo.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string rather than an error, so a test that expects content must check for it.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds an App with the test plan loaded and stands in for the user. Tests set savePath, openPath
// and answer before a command, then read dialogs and questions to see what was asked and in which
// order. The callbacks capture this fixture, so another App given a copy of them reports into the
// same lists.
class ProjectCommands : public testing::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    testing::loadTestPlan(app);
    app.dialogs.fileDialog = [this](const FileDialogRequest& request) {
      // Records the kind of dialog and the path it proposed, so a bare "save " means that no path
      // was proposed.
      dialogs.push_back(std::string(request.save ? "save " : "open ") + request.proposed.string());
      return request.save ? savePath : openPath;
    };
    app.dialogs.yesNoCancel = [this](const std::string&, const std::string& question) {
      questions.push_back(question);
      return answer;
    };
  }
  // Makes one complete edit: the change lies between beginEdit and commitEdit, so a call adds one
  // undo step and leaves the document modified. Moving the object by 0.5 each time keeps
  // successive versions different.
  void edit() {
    beginEdit(app.document);
    app.document.project.furniture[0].pos.x += 0.5f;
    changed(app);
    commitEdit(app.document);
  }
  testing::InterfaceLanguage english{testing::kEnglish};
  App app;
  fs::path savePath = "plan.pelk";
  fs::path openPath = "plan.pelk";
  DialogAnswer answer = DialogAnswer::no;
  std::vector<std::string> dialogs;
  std::vector<std::string> questions;
};

TEST_F(ProjectCommands, OpenModifySaveReopen) {
  app.mainWindow.viewMode = ViewMode::scene;
  app.renderer.camera.distance = 7.5f;
  ASSERT_TRUE(saveFile(app, false));  // never saved: the save dialog asks for a name
  EXPECT_EQ(dialogs, std::vector<std::string>{"save "});
  EXPECT_EQ(app.mainWindow.status, "Saved project locally.");
  EXPECT_EQ(app.document.file->path, savePath);
  EXPECT_FALSE(app.document.modified);
  const std::string firstFile = fileText(savePath);
  // The first save replaces nothing, so there is no earlier version to back up.
  EXPECT_FALSE(fs::exists("plan.pelk.bak"));

  edit();
  ASSERT_TRUE(app.document.modified);
  ASSERT_TRUE(saveFile(app, false));  // saved before: no dialog
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_FALSE(app.document.modified);
  // The backup holds the bytes of the version just replaced, not those of the new one.
  EXPECT_EQ(fileText("plan.pelk.bak"), firstFile);

  App reopened;
  // Shares the scripted dialogs, so the open request of the second App is appended to the list
  // checked at the end.
  reopened.dialogs = app.dialogs;
  loadFile(reopened);
  EXPECT_EQ(reopened.mainWindow.status,
            "Project and workspace loaded. Transient waves restart from time zero.");
  EXPECT_EQ(projectToJson(reopened.document.project), projectToJson(app.document.project));
  EXPECT_EQ(reopened.document.file->path, openPath);
  EXPECT_FALSE(reopened.document.modified);
  EXPECT_TRUE(reopened.document.undoStack.empty());
  EXPECT_EQ(reopened.mainWindow.viewMode, ViewMode::scene);
  EXPECT_FLOAT_EQ(reopened.renderer.camera.distance, 7.5f);
  EXPECT_EQ(workspaceToJson(reopened), workspaceToJson(app));
  EXPECT_EQ(dialogs.back(), "open ");
}

// A name at the file system's limit saves again and again; one past it is refused for its name.
TEST_F(ProjectCommands, LongFileNamesSaveRepeatedlyOrAreRefusedForTheirName) {
  savePath = std::string(250, 'p') + ".pelk";  // 255 bytes
  // The first round creates the file and the next two replace it, so the backup name is needed as
  // well. Simply appending ".bak" to a 255-byte name would make 259 bytes, which the file system
  // refuses.
  for (int save = 0; save < 3; ++save) {
    SCOPED_TRACE(save);
    edit();
    ASSERT_TRUE(saveFile(app, false)) << app.mainWindow.status;
  }
  EXPECT_FALSE(fileText(backupSibling(savePath, ".bak")).empty());
  // One byte more than before, 256 in all. The save below passes true to get the dialog again,
  // since the document already has a path and would otherwise be saved there.
  savePath = std::string(251, 'p') + ".pelk";
  edit();
  EXPECT_FALSE(saveFile(app, true));
  EXPECT_EQ(app.mainWindow.status, explainError("File name too long"));
  // The error_code overload is needed because asking about a name this long is itself an error,
  // and the plain overload would throw.
  std::error_code error;
  EXPECT_FALSE(fs::exists(savePath, error));
}

TEST_F(ProjectCommands, AFileWithoutWorkspaceOpensWithTheDefaultsAndFramesThePlan) {
  saveProjectFile(testing::testPlan(), "bare.pelk", "");
  // Both values differ from what opening must produce, so the checks below cannot pass on leftover
  // state.
  app.mainWindow.viewMode = ViewMode::plan;
  app.plan.fitPlanRequested = false;
  openWorkspace(app, "bare.pelk");
  EXPECT_EQ(app.mainWindow.viewMode, ViewMode::split);
  EXPECT_TRUE(app.plan.fitPlanRequested);
  EXPECT_EQ(app.document.file->path, "bare.pelk");

  // A saved plan view is shown as it was saved, not framed again.
  json doc = json::parse(projectToJson(testing::testPlan()));
  doc["workspace"] = workspaceToJson(App());
  doc["workspace"]["view"]["scale"] = 90.0;
  { std::ofstream("kept.pelk", std::ios::binary) << doc.dump(); }
  openWorkspace(app, "kept.pelk");
  EXPECT_FALSE(app.plan.fitPlanRequested);
  EXPECT_EQ(app.plan.planZoom, 90.0f);
}

TEST_F(ProjectCommands, AFailedOpenChangesNothingAndShowsWhy) {
  struct Case {
    const char* name;
    std::string text;
    std::string status;
  };
  json project = json::parse(projectToJson(testing::testPlan()));
  // Builds a file that is valid except for one change: a default workspace is added to the test
  // project and the callback alters that workspace before it is written out.
  auto withWorkspace = [&](const std::function<void(json&)>& change) {
    json doc = project;
    App fresh;
    doc["workspace"] = workspaceToJson(fresh);
    change(doc["workspace"]);
    return doc.dump();
  };
  // Nesting written into the text: far too deep for anything recursive, or just past the
  // workspace's own limit.
  auto nestedIn = [](std::string text, std::size_t before, int levels) {
    // Inserts the nested arrays ahead of the last closing braces. Leaving one brace behind puts
    // them in the project object; leaving two puts them in the workspace, which is the last member
    // because the JSON library sorts its keys.
    return text.insert(text.size() - before,
                       R"(,"deep":)" + std::string(levels, '[') + std::string(levels, ']'));
  };
  const std::string plain = project.dump();
  const std::string withPlainWorkspace = withWorkspace([](json&) {});
  const Case cases[] = {
      {"65,000 levels in a project member", nestedIn(plain, 1, 65000),
       "Project file nesting is too deep."},
      {"65,000 levels in the workspace", nestedIn(withPlainWorkspace, 2, 65000),
       "Project file nesting is too deep."},
      {"65 levels in the workspace", nestedIn(withPlainWorkspace, 2, 65),
       "Workspace nesting exceeds limit."},
      {"version 2", withWorkspace([](json& w) { w["version"] = 2; }),
       "Unsupported workspace version; the current project was not changed."},
      {"coverage side", withWorkspace([](json& w) { w["view"]["coverageSide"] = 768; }),
       "Invalid camera pan or coverage resolution"},
      {"tracing width", withWorkspace([](json& w) { w["tracing"]["width"] = 0; }),
       "The saved tracing image is invalid."},
      {"64 levels in a member of the kept guide",
       withWorkspace([](json& w) {
         json deep = json::array();
         // Begins with one array and wraps it 63 times, giving 64 levels. json::array is spelled
         // out because a bare brace list around a single json value may copy the value instead of
         // wrapping it.
         for (int i = 1; i < 64; ++i) deep = json::array({deep});
         w["guide"]["deep"] = deep;
       }),
       "Workspace nesting exceeds limit."},
      {"a kept text over the limit",
       withWorkspace([](json& w) { w["local"]["note"] = std::string(16777217, 'x'); }),
       "Workspace text exceeds limit."},
  };
  // Gives the document something to lose: an unsaved edit, one undo step, a path and a view mode.
  // The loop compares all of them after each failed open.
  edit();
  app.document.file->path = "mine.pelk";
  app.mainWindow.viewMode = ViewMode::scene;
  const std::string project0 = projectToJson(app.document.project);
  const std::string workspace0 = workspaceToJson(app).dump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    { std::ofstream("bad.pelk", std::ios::binary) << c.text; }
    openPath = "bad.pelk";
    // The document is modified, so loadFile asks first; answering no lets it go on to the bad file
    // without saving.
    answer = DialogAnswer::no;
    loadFile(app);
    EXPECT_EQ(app.mainWindow.status, explainError(c.status));
    EXPECT_EQ(projectToJson(app.document.project), project0);
    EXPECT_EQ(workspaceToJson(app).dump(), workspace0);
    EXPECT_EQ(app.document.file->path, "mine.pelk");
    EXPECT_TRUE(app.document.modified);
    EXPECT_EQ(app.document.undoStack.size(), 1u);
  }
  // Comments are no JSON.
  { std::ofstream("bad.pelk", std::ios::binary) << "/* plan */" << projectToJson(testing::testPlan()); }
  // openWorkspace lets the exception out, whereas loadFile turns a failure into a status text.
  // Calling it directly shows the kind of error.
  EXPECT_THROW(openWorkspace(app, "bad.pelk"), json::parse_error);
  EXPECT_THROW(openWorkspace(app, "missing.pelk"), std::exception);
}

// A path that gives no project bytes is refused with its own cause, not as a damaged file.
TEST_F(ProjectCommands, APathThatNamesNoReadableFileSaysWhy) {
  // Opening a FIFO for reading normally blocks until a writer appears, so a reader that did not
  // refuse it would hang here instead of failing.
  ASSERT_EQ(mkfifo("fifo.pelk", 0600), 0);
  fs::create_directory("folder.pelk");
  // The two links point at each other, so resolving either never reaches a file.
  fs::create_symlink("loop-b.pelk", "loop-a.pelk");
  fs::create_symlink("loop-a.pelk", "loop-b.pelk");
  { std::ofstream("empty.pelk", std::ios::binary); }
  // 252 + 5 = 257 bytes, too long for a single file name.
  const std::string tooLong = std::string(252, 'p') + ".pelk";
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {"fifo.pelk", kProjectNotRegularFile},
      {"folder.pelk", kProjectIsFolder},
      {"missing.pelk", kProjectNotFound},
      {"missing-folder/plan.pelk", kProjectNotFound},
      {"loop-a.pelk", kProjectCannotOpen},
      {tooLong, "File name too long: " + tooLong},
      {"empty.pelk", "[json.exception.parse_error.101] unexpected end of input"},
  };
  const std::string project0 = projectToJson(app.document.project);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    openPath = c.path;
    loadFile(app);
    EXPECT_EQ(app.mainWindow.status, explainError(c.message));
    EXPECT_NE(app.mainWindow.status, c.message);  // guidance, not the reader's own words
    EXPECT_EQ(projectToJson(app.document.project), project0);
  }
}

// What the workspace keeps as read goes back into the file as it was read; the version a save
// replaces goes to the recovery store as its bytes, whatever they hold.
TEST_F(ProjectCommands, KeptMembersAndReplacedVersionsAreWrittenAsTheyWere) {
  // Without a recovery folder the replaced version would have nowhere to go, so it is set before
  // the first save.
  setRecoveryDirectory(app.recovery, "Recovery");
  json doc = json::parse(projectToJson(testing::testPlan()));
  doc["workspace"] = workspaceToJson(App());
  std::string text = doc.dump(1);
  // Spellings and an order the writer would not give, in both kept members.
  const std::string guide =
      R"({"quality":0,"low":[0,0],"high":[0,0],"emitter":0,"resultView":2,"base":0.1,)"
      R"("depth":0.2,"hasArea":false,"saved":false,"later":[1e5,2E2]})";
  const std::string local =
      R"({"zeta":1.50,"domains":[],"regions":[],"sourceId":"","sourceState":"","mode":0,)"
      R"("component":2,"side":32,"height":1,"width":1,"center":[0,0],"layers":1,"depth":0.4,)"
      R"("animate":true,"active":false,"visible":false})";
  // Writes the text compactly, because the loop below searches for each member exactly as dump()
  // spells it. If a member were not found, replace would throw on the npos position and the test
  // would fail at once.
  text = json::parse(text).dump();
  for (const auto& [name, value] : {std::pair{"guide", guide}, std::pair{"local", local}}) {
    const std::string member = std::string("\"") + name + "\":" + doc["workspace"][name].dump();
    // The space after the colon marks the file's own bytes: the recovery copy must still have it,
    // while the saved file has the kept value directly after the colon. Reading and rewriting the
    // values would turn 1.50 into 1.5 and sort the keys.
    text.replace(text.find(member), member.size(), std::string("\"") + name + "\": " + value);
  }
  { std::ofstream("plan.pelk", std::ios::binary) << text; }
  openWorkspace(app, "plan.pelk");
  edit();
  ASSERT_TRUE(saveFile(app, false)) << app.mainWindow.status;
  const std::string saved = fileText("plan.pelk");
  EXPECT_NE(saved.find("\"guide\":" + guide), std::string::npos);
  EXPECT_NE(saved.find("\"local\":" + local), std::string::npos);
  std::vector<fs::path> copies = listRecoveryCopies("Recovery");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(fileText(copies[0]), text);
  EXPECT_EQ(app.recovery.recoveryCopies, copies);  // the recovery window's list follows

  // A previous version no reader takes is kept too, without a notice.
  { std::ofstream("plan.pelk", std::ios::binary) << "not a project"; }
  edit();
  ASSERT_TRUE(saveFile(app, false)) << app.mainWindow.status;
  EXPECT_TRUE(app.recovery.recoveryMessage.empty());
  copies = listRecoveryCopies("Recovery");
  ASSERT_EQ(copies.size(), 2u);
  // The list runs from newest to oldest, so the version replaced last comes first.
  EXPECT_EQ(fileText(copies[0]), "not a project");
  EXPECT_EQ(app.recovery.recoveryCopies, copies);
}

// A large value kept as read is held once, as its text: opening, saving and an automatic copy
// take a few times the file's size at most (the allocator keeps some of what was freed), not
// the many times a tree of its values and the copies of that tree took.
TEST_F(ProjectCommands, AKeptLargeValueTakesLittleMoreThanTheFileToOpenAndSave) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps freed memory";
#endif
  // 8 MiB, large enough for the list to outweigh everything else in the process growth. Filled in
  // steps of 8 bytes, it gets 1,048,576 pairs, or 2,097,152 numbers; at the usual 16 bytes for a
  // json value, one tree of them would already take 32 MiB, about the whole allowance of four file
  // sizes.
  constexpr std::size_t kFileBytes = 8u << 20;
  // A member of a later version in either kept section.
  auto largeFile = [](const char* section) {
    json doc = json::parse(projectToJson(testing::testPlan()));
    doc["workspace"] = workspaceToJson(App());
    std::string values = "[";
    while (values.size() < kFileBytes) values += "0.5,1.5,";
    values.back() = ']';
    // A short placeholder is put in the tree and swapped for the list in the finished text, where
    // "@" with its quotes takes 3 characters. The test thus avoids building the large tree itself.
    doc["workspace"][section]["history"] = "@";
    std::string text = doc.dump();
    text.replace(text.find("\"@\""), 3, values);
    { std::ofstream("large.pelk", std::ios::binary) << text; }
    return text.size();
  };
  for (const char* section : {"local", "guide"}) {
    SCOPED_TRACE(section);
    const std::size_t fileBytes = largeFile(section);
    // Removes the copies left by the other section, so that the count of two below holds in both
    // rounds.
    fs::remove_all("Recovery");
    App large;
    setRecoveryDirectory(large.recovery, "Recovery");
    // On Linux, writing 5 here resets the peak resident size of the process. The temporary stream
    // closes at the end of the statement, so the reset is done before the next reading.
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const std::uint64_t before = processMemory().residentBytes;
    openWorkspace(large, "large.pelk");
    ASSERT_TRUE(saveProjectAs(large, "large.pelk")) << large.mainWindow.status;
    // Set by hand because no edit was made, and the automatic copy is meant for a document with
    // unsaved changes.
    large.document.modified = true;
    tickRecovery(large, true);
    // The replaced version, the automatic copy.
    ASSERT_EQ(listRecoveryCopies("Recovery").size(), 2u);
    // The values are unsigned, so a peak reported below the starting size would wrap to a huge
    // difference; max makes the least result zero.
    const std::uint64_t peak = std::max(processMemory().peakResidentBytes, before);
    EXPECT_LT(peak - before, 4 * fileBytes) << (peak - before) / 1048576 << " MiB";
    const ProjectDocument read = readProjectDocument(listRecoveryCopies("Recovery")[0]);
    EXPECT_NE(read.keptWorkspace.at(section).text.find(R"("history":[0.5,1.5,0.5,)"),
              std::string::npos);
  }
  const std::size_t fileBytes = largeFile("guide");
  App large;
  setRecoveryDirectory(large.recovery, "Recovery");
  openWorkspace(large, "large.pelk");

  // A changed guided-field setting is written into the kept section's text, whose large value
  // is copied, not read into a tree, for the save as for the automatic copy on its worker.
  large.guidedField.quality = GuideDetail::fineDetail;
  std::ofstream("/proc/self/clear_refs") << "5";
  // Taken after opening, so the limit below covers only the save and the automatic copy, not the
  // memory the open document already holds.
  const std::uint64_t settled = processMemory().residentBytes;
  ASSERT_TRUE(saveProjectAs(large, "large.pelk")) << large.mainWindow.status;
  // Changed again between the save and the copy, so the two files can be told apart: fineDetail is
  // written as 2 in the saved file and balanced as 1 in the recovery copy.
  large.guidedField.quality = GuideDetail::balanced;
  large.document.modified = true;
  tickRecovery(large, true);
  ASSERT_TRUE(large.recovery.recoveryMessage.empty()) << large.recovery.recoveryMessage;
  const std::uint64_t changedPeak = processMemory().peakResidentBytes;
  EXPECT_LT(changedPeak - settled, 4 * fileBytes) << (changedPeak - settled) / 1048576 << " MiB";
  for (const auto& [file, quality] :
       {std::pair{fs::path("large.pelk"), 2}, std::pair{listRecoveryCopies("Recovery")[0], 1}}) {
    SCOPED_TRACE(file.string());
    const ProjectDocument read = readProjectDocument(file);
    const JsonCapture& guide = read.keptWorkspace.at("guide");
    EXPECT_EQ(guide.value.at("quality"), quality);
    EXPECT_NE(guide.text.find(R"("history":[0.5,1.5,0.5,)"), std::string::npos);
    EXPECT_GT(guide.text.size(), kFileBytes);  // the whole list, not a null or a cut
  }
}

TEST_F(ProjectCommands, TextAfterTheDocumentIsNotExaminedByAnyReader) {
  json doc = json::parse(projectToJson(testing::testPlan()));
  doc["workspace"] = workspaceToJson(App());
  doc["workspace"]["view"]["scale"] = 3.5;
  { std::ofstream("stray.pelk", std::ios::binary) << doc.dump() << " {\"not\": json"; }
  // The stray text is not valid JSON, so opening succeeds only if reading stops where the first
  // value ends. The zoom of 3.5 shows that the workspace was read too, and loadProjectFile must
  // agree on the project.
  openWorkspace(app, "stray.pelk");
  EXPECT_EQ(app.plan.planZoom, 3.5f);
  EXPECT_EQ(projectToJson(app.document.project), projectToJson(loadProjectFile("stray.pelk")));
  EXPECT_EQ(projectToJson(app.document.project), projectToJson(testing::testPlan()));
}

TEST_F(ProjectCommands, TheQuestionBeforeOpeningAndTheCancelledDialogs) {
  edit();
  answer = DialogAnswer::cancel;
  loadFile(app);
  EXPECT_EQ(questions, std::vector<std::string>{"Save your current project before opening another?"});
  // Cancel ends the command before any file dialog appears.
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(app.document.modified);

  // Yes with a cancelled save dialog keeps the project open.
  answer = DialogAnswer::yes;
  // An empty path is how the scripted dialog reports that the user cancelled it. Only a save
  // request follows, so the failed save stops the opening as well.
  savePath.clear();
  loadFile(app);
  EXPECT_EQ(dialogs, std::vector<std::string>{"save "});
  EXPECT_TRUE(app.document.modified);

  // Save as proposes the current path; cancelling returns false and changes nothing.
  app.document.file->path = "mine.pelk";
  EXPECT_FALSE(saveFile(app, true));
  EXPECT_EQ(dialogs.back(), "save mine.pelk");
  EXPECT_EQ(app.document.file->path, "mine.pelk");
  EXPECT_TRUE(app.document.modified);
}

TEST_F(ProjectCommands, SavingWhileBusyIsRefusedAndWritesNothing) {
  { std::ofstream(savePath) << "previous"; }
  app.document.file->path = savePath;
  edit();
  // An active lesson is the busy state here, and index 0 already counts as one.
  app.lessons.activeLesson = 0;
  EXPECT_FALSE(saveFile(app, false));
  EXPECT_EQ(app.mainWindow.status, kSaveRefusedWhileBusy);
  EXPECT_EQ(fileText(savePath), "previous");
  // The refusal comes before any file work, so not even a backup of the previous version appears.
  EXPECT_FALSE(fs::exists(savePath.string() + ".bak"));
  EXPECT_TRUE(app.document.modified);
}

}  // namespace
}  // namespace pelk

namespace pelk {
namespace {

TEST_F(ProjectCommands, AWorkspaceTheReaderWouldRefuseIsNeverWritten) {
  { std::ofstream(savePath) << "previous"; }
  app.document.file->path = savePath;
  // Two characters over the limit, which is one image byte as the text uses two characters for
  // each. The save has to fail before the existing file is replaced.
  app.tracing.tracingLayer.encoded.assign(kMaxWorkspaceTextBytes + 2, '0');
  EXPECT_FALSE(saveFile(app, false));
  EXPECT_EQ(app.mainWindow.status, explainError("Workspace text exceeds limit."));
  EXPECT_EQ(fileText(savePath), "previous");

  app.tracing.tracingLayer.encoded.assign(kMaxWorkspaceTextBytes, '0');  // 8 MiB of image bytes
  EXPECT_TRUE(saveFile(app, false));
  // Opening the file again shows that the reader accepts exactly the length the writer allows.
  App reopened;
  openWorkspace(reopened, savePath);
  EXPECT_EQ(reopened.tracing.tracingLayer.encoded.size(), kMaxWorkspaceTextBytes);
}

TEST_F(ProjectCommands, SavedStudyMapsReopenEqualWithTheirComparison) {
  // Builds a map whose values fall by 0.1 per cell and repeat every 256 cells, shifted by
  // offsetDb. Cell 1000 has the remainder 232, so it holds -68.2 in the first map and -65.7 in the
  // one shifted by 2.5.
  const auto snapshot = [&](float offsetDb, const char* label) {
    std::vector<float> dbm(kSnapshotCells);
    for (std::size_t i = 0; i < dbm.size(); ++i) dbm[i] = -45.0f - 0.1f * float(i % 256) + offsetDb;
    return makeCoverageSnapshot(projectToJson(app.document.project), app.document.project,
                                {-1.0f, -1.0f}, {7.0f, 5.0f}, std::move(dbm), label);
  };
  ExplorationState& s = app.exploration;
  s.before = snapshot(0.0f, "Before / A");
  s.after = snapshot(2.5f, "After / B");
  s.difference = compareCoverage(*s.before, *s.after);
  s.roomsMap = snapshot(1.0f, "Best available emitter");
  s.uncertainty = {snapshot(-1.0f, "Original assumptions"), snapshot(-2.0f, "Brick / 0.2 m")};
  s.mapMode = ComparisonMap::sideBySide;
  s.route = {{0.5f, 1.0f}, {5.0f, 3.0f}};
  app.document.file->path = savePath;
  ASSERT_TRUE(saveFile(app, false)) << app.mainWindow.status;

  App reopened;
  openWorkspace(reopened, savePath);
  const ExplorationState& r = reopened.exploration;
  EXPECT_EQ(exploreWorkspaceJson(r).dump(), exploreWorkspaceJson(s).dump());
  // Both maps must exist before they are dereferenced below. The JSON comparison above cannot
  // stand in for this, since it would also match if both sides lacked them.
  ASSERT_TRUE(r.before && r.after);
  EXPECT_EQ(r.after->dbm, s.after->dbm);
  EXPECT_EQ(r.after->valid, s.after->valid);
  EXPECT_EQ(r.uncertainty.size(), 2u);
  EXPECT_EQ(r.mapMode, ComparisonMap::sideBySide);
  // The comparison is not saved but computed again from the two maps.
  ASSERT_EQ(r.difference.size(), s.difference.size());
  EXPECT_NEAR(r.difference[1000], 2.5f, 1e-4f);
  EXPECT_EQ(r.status, "Restored saved studies. Historical results are retained; rerun after edits.");
  // Computing the comparison again while opening must not count as a change by the user.
  EXPECT_FALSE(reopened.document.modified);
}

}  // namespace
}  // namespace pelk
