/*
 * Checks the parts of the file browser that decide what is listed and which path a typed name
 * leads to. Pattern matching is tested on plain strings, while listing and target resolution run
 * against a temporary folder, because both depend on what exists on disk.
 */
#include "app/file_browser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

TEST(FileBrowserPatterns, MatchLikeTheDesktopDialogs) {
  struct Case {
    const char* name;
    const char* patterns;
    bool matches;
  };
  // A pattern must cover the whole name, ignoring case, and a star may stand for nothing, as in
  // ".pelk". Semicolons separate alternatives; a list without any pattern in it lets everything
  // through.
  const Case cases[] = {
      {"plan.pelk", "*.pelk", true},
      {"PLAN.PELK", "*.pelk", true},
      {"plan.pelk.bak", "*.pelk", false},
      {"plan.json", "*.png;*.json", true},
      {"scan.JPEG", "*.png;*.jpg;*.jpeg", true},
      {"plan.pelkx", "*.pelk", false},
      {"a.b.pelk", "*.pelk", true},
      {".pelk", "*.pelk", true},
      {"plan", "*.pelk", false},
      {"anything", "", true},
      {"anything", ";", true},
      {"Salon été.pelk", "*.pelk", true},
      {"report-2.pdf", "report-*.pdf", true},
      {"report.pdf", "report-*.pdf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.patterns);
    EXPECT_EQ(matchesFilePatterns(c.name, c.patterns), c.matches);
  }
}

TEST(FileBrowserList, FoldersFirstThenMatchingFilesByName) {
  test::TempFolder folder;
  fs::create_directory(folder.path / "plans");
  fs::create_directory(folder.path / "Archive");
  fs::create_directory(folder.path / ".cache");
  fs::create_directory(folder.path / "old.pelk");  // a folder is listed whatever its name
  // Only three of these files should be listed: one is hidden and two have other extensions. The
  // byte E9 alone is not valid UTF-8, so that name needs a replacement character when shown.
  for (const char* name : {"b.pelk", "A.pelk", "notes.txt", ".hidden.pelk", "c.JSON",
                           "Caf\xE9.pelk"})
    folder.write(name, "{}");
  fs::create_symlink(folder.path / "plans", folder.path / "linked");

  std::vector<std::string> shown;
  std::vector<bool> folders;
  for (const FileBrowserEntry& entry : listFolder(folder.path, "*.pelk")) {
    shown.push_back(entry.shown);
    folders.push_back(entry.folder);
  }
  // Sorting ignores case: "b.pelk" comes before "Caf", which plain byte order would reverse. The
  // link to a folder counts as a folder.
  const std::vector<std::string> expected = {"Archive", "linked", "old.pelk", "plans",
                                             "A.pelk", "b.pelk", "Caf\xEF\xBF\xBD.pelk"};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(folders, (std::vector<bool>{true, true, true, true, false, false, false}));
  // The entry keeps the file system's bytes, so the file opens by its real name.
  EXPECT_EQ(listFolder(folder.path, "*.pelk").back().name, fs::path("Caf\xE9.pelk"));

  EXPECT_THROW(listFolder(folder.path / "missing", "*.pelk"), fs::filesystem_error);
}

TEST(FileBrowserTarget, FollowsTheNameField) {
  test::TempFolder folder;
  fs::create_directory(folder.path / "plans");
  struct Case {
    const char* name;
    bool save;
    std::string field;
    fs::path target;
  };
  // The extension is added only when saving, and only to a name that has none and is not an
  // existing folder. An empty field gives an empty path, not the folder itself.
  const Case cases[] = {
      {"empty", true, "", {}},
      {"a saved name gets the extension", true, "flat", folder.path / "flat.pelk"},
      {"an extension is kept", true, "flat.json", folder.path / "flat.json"},
      {"an opened name is taken as it is", false, "flat", folder.path / "flat"},
      {"a folder gets no extension", true, "plans", folder.path / "plans"},
      {"relative steps", true, "plans/../x.pelk", folder.path / "x.pelk"},
      {"an absolute path", true, "/srv/flat", "/srv/flat.pelk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileBrowser browser;
    browser.request.save = c.save;
    browser.request.defaultExtension = "pelk";
    browser.folder = folder.path;
    browser.name = c.field;
    EXPECT_EQ(browser.target(), c.target);
  }
}

}  // namespace
}  // namespace pelk
