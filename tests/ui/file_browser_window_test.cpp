// PELK's own file dialog, as the App shows it when the desktop has no dialog, driven with the
// mouse and keys through whole App frames.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/app_fixtures.hpp"
#include "app/app_project_commands.hpp"
#include "app/document_file.hpp"
#include "app/file_browser.hpp"
#include "platform/window/window_events.hpp"
#include "scoped_environment.hpp"
#include "temp_folder.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kScancodeA = 4;
constexpr const char* kBrowserWindow = "###file_browser";
const char* const kHouse = "Maison \xC3\xA9t\xC3\xA9.pelk";  // "Maison été.pelk"

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A home folder with a folder of plans; the desktop has no file dialog.
class FileBrowserWindow : public UiTest {
 protected:
  FileBrowserWindow() {
    ui.setDisplay(ImVec2(1600, 900));
    ui.draw = [](App& app) { app.frame(); };
    app().dialogs.fileDialog = [](const FileDialogRequest&) { return std::nullopt; };
    fs::create_directory(home.path / "plans");
    folder.write("notes.txt", "not a project");
    App other;
    other.document.project = testPlan();
    other.document.project.name = "House";
    saveProjectTo(other, home.path / "plans" / kHouse);
  }
  App& app() { return ui.app(); }
  bool browserShown() const { return ui.findItem("File name") != nullptr; }
  // A click that the previous one cannot turn into a double click, as a user pausing between
  // a folder and the file at the same row of the next list.
  void clickAfterPause(std::string_view key) {
    ui.setFrameSeconds(1.0f);
    ui.frame();
    ui.setFrameSeconds(1.0f / 60.0f);
    ui.clickItem(key);
  }
  void typeName(std::string_view text) {
    ui.click(UiHarness::centre(ui.item("File name")));
    ui.pressKey(kScancodeA, {.ctrl = true});
    ui.typeText(text);
  }
  InterfaceLanguage english{kEnglish};
  test::TempFolder home;
  const test::TempFolder& folder = home;
  test::ScopedEnvironment homeVariable{"HOME", home.path.string()};
};

TEST_F(FileBrowserWindow, OpensAProjectFromAFolderAndStartsThereNextTime) {
  ui.frame();
  loadFile(app());
  ui.frames(2);
  ASSERT_TRUE(browserShown());
  EXPECT_EQ(ui.findItem("notes.txt"), nullptr);  // not a project file
  ui.clickItem("plans/");
  ui.frame();
  clickAfterPause(kHouse);
  ui.clickItem("Open");
  ui.frame();
  EXPECT_FALSE(browserShown());
  EXPECT_EQ(app().document.file->path, home.path / "plans" / kHouse);
  EXPECT_EQ(app().document.project.name, "House");
  EXPECT_EQ(app().document.project.walls.size(), testPlan().walls.size());

  // The next dialog starts in the folder of the last choice; a double click opens.
  app().document.project.name = "Changed";
  discardEdit(app().document);
  loadFile(app());
  ui.frames(2);
  ui.doubleClick(UiHarness::centre(ui.item(kHouse)));
  ui.frame();
  EXPECT_FALSE(browserShown());
  EXPECT_EQ(app().document.project.name, "House");
}

// A double click on a folder enters it and nothing more, whatever lands under the pointer: the
// new list takes the next press of its own.
TEST_F(FileBrowserWindow, ADoubleClickOnAFolderOnlyEntersIt) {
  struct Case {
    const char* name;
    bool save;
  };
  const Case cases[] = {{"open", false}, {"save", true}};
  ui.frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.save)
      saveFile(app(), false);
    else
      loadFile(app());
    ui.frames(2);
    const ImVec2 row = UiHarness::centre(ui.item("plans/"));
    const std::string proposed = app().fileBrowser.name;
    ui.doubleClick(row);
    ui.frame();
    ASSERT_TRUE(browserShown());
    EXPECT_EQ(app().fileBrowser.folder, home.path / "plans");
    ASSERT_EQ(UiHarness::centre(ui.item(kHouse)).y, row.y);  // the file took the folder's row
    EXPECT_EQ(ui.findItem("Replace"), nullptr);
    EXPECT_EQ(app().fileBrowser.name, proposed);
    EXPECT_TRUE(app().document.file->path.empty());
    clickAfterPause(kHouse);  // a press of its own picks the file
    EXPECT_EQ(app().fileBrowser.name, kHouse);
    cancelFileBrowser(app().fileBrowser);
    ui.frames(2);
  }
}

// The list takes the window's height: the name field and the buttons end at its bottom.
TEST_F(FileBrowserWindow, TheListFillsTheWindowAboveTheNameField) {
  ui.frame();
  loadFile(app());
  ui.frames(3);
  ASSERT_TRUE(browserShown());
  const ImGuiWindow* window = ImGui::FindWindowByName(kBrowserWindow);
  ASSERT_NE(window, nullptr);
  const float bottom = ui.item("Cancel", "file_browser").max.y;
  EXPECT_LE(bottom, window->InnerRect.Max.y);
  EXPECT_GT(bottom, window->InnerRect.Max.y - ImGui::GetFrameHeightWithSpacing());
  EXPECT_EQ(window->ScrollMax.y, 0.0f);
}

TEST_F(FileBrowserWindow, TheFilterChoosesWhichFilesAreListed) {
  folder.write("plan.json", "{}");
  ui.frame();
  loadFile(app());
  ui.frames(2);
  EXPECT_EQ(ui.findItem("plan.json"), nullptr);
  ui.clickItem("##file_kind");
  ui.clickItem("JSON (*.json)");
  ui.frame();
  EXPECT_NE(ui.findItem("plan.json"), nullptr);
  EXPECT_NE(ui.findItem("plans/"), nullptr);
  ui.clickItem("Cancel");
  ui.frame();
  EXPECT_FALSE(browserShown());
  EXPECT_TRUE(app().document.file->path.empty());
}

TEST_F(FileBrowserWindow, SavesUnderATypedNameAndAsksBeforeReplacing) {
  loadTestPlan(app());
  ui.frame();
  EXPECT_FALSE(saveFile(app(), false));  // the name is asked first
  ui.frames(2);
  typeName("Flat");
  ui.clickItem("Save");
  ui.frame();
  const fs::path flat = home.path / "Flat.pelk";
  EXPECT_EQ(app().document.file->path, flat);
  EXPECT_FALSE(app().document.modified);
  const std::string first = fileText(flat);
  EXPECT_NE(first.find("\"walls\""), std::string::npos);

  // "Save as" proposes the file's own name; keeping it asks before the file is replaced.
  app().document.project.name = "Flat 2";
  discardEdit(app().document);
  EXPECT_FALSE(saveFile(app(), true));
  ui.frames(2);
  ui.clickItem("Save");
  ui.frame();
  ASSERT_NE(ui.findItem("Replace"), nullptr);
  ui.clickItem("Cancel");
  ui.frame();
  EXPECT_EQ(fileText(flat), first);
  ASSERT_TRUE(browserShown());  // back to the folder: another name may be chosen
  ui.clickItem("Save");
  ui.frame();
  ui.clickItem("Replace");
  ui.frame();
  EXPECT_FALSE(browserShown());
  EXPECT_NE(fileText(flat).find("Flat 2"), std::string::npos);
}

TEST_F(FileBrowserWindow, AFolderThatVanishedLeavesTheBrowserWhereItWas) {
  ui.frame();
  loadFile(app());
  ui.frames(2);
  fs::remove_all(home.path / "plans");
  ui.clickItem("plans/");
  ui.frame();
  EXPECT_NE(ui.findItem("plans/"), nullptr) << "still the home folder";
  EXPECT_NE(ui.findItem(kFolderUnreadable), nullptr);
}

// A typed name that holds no file, or something that is no file, says which.
TEST_F(FileBrowserWindow, ANameThatHoldsNoFileSaysWhy) {
  ASSERT_EQ(mkfifo((home.path / "pipe.pelk").c_str(), 0600), 0);
  ui.frame();
  for (const auto& [name, message] : {std::pair{"missing.pelk", kFileMissing},
                                      std::pair{"pipe.pelk", kNotAFile}}) {
    SCOPED_TRACE(name);
    loadFile(app());
    ui.frames(2);
    typeName((home.path / name).string());
    ui.clickItem("Open");
    ui.frame();
    EXPECT_NE(ui.findItem(message), nullptr) << app().fileBrowser.message;
    EXPECT_TRUE(browserShown());
    cancelFileBrowser(app().fileBrowser);
    ui.frames(2);
  }
}

TEST_F(FileBrowserWindow, AFileNameThatIsNotUtf8OpensByItsOwnBytes) {
  const fs::path latin = home.path / "plans" / "Caf\xE9.pelk";
  fs::copy_file(home.path / "plans" / kHouse, latin);
  ui.frame();
  loadFile(app());
  ui.frames(2);
  ui.clickItem("plans/");
  ui.frame();
  clickAfterPause("Caf\xEF\xBF\xBD.pelk");
  ui.clickItem("Open");
  ui.frame();
  EXPECT_EQ(app().document.file->path, latin);
  EXPECT_EQ(app().document.project.name, "House");
}

TEST_F(FileBrowserWindow, SaveAndCloseQuitsOnceTheChosenFileIsWritten) {
  prepareWindowEvents();
  pollWindowEvents();
  loadTestPlan(app());
  app().document.modified = true;
  ui.frame();
  app().mainWindow.closeRequested = true;
  ui.frames(2);
  ui.clickItem("Save and close");
  ui.frames(2);
  EXPECT_FALSE(pollWindowEvents().quitRequested);  // nothing is saved yet
  typeName("Before closing");
  ui.pressKey(kScancodeReturn);
  ui.frame();
  EXPECT_TRUE(fs::exists(home.path / "Before closing.pelk"));
  EXPECT_TRUE(pollWindowEvents().quitRequested);
}

}  // namespace
}  // namespace pelk::testing
