#include "files/project_file.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "files/project_fixture.hpp"
#include "files/project_json.hpp"
#include "platform/safe_file.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test::TempFolder;

std::string contentOf(const fs::path& path) { return readFileBytes(path, 1 << 24); }

void writeRaw(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ProjectFile, SaveOverAnExistingFileKeepsTheBackupAndNoTemporary) {
  TempFolder folder;
  const fs::path target = folder.path / "plan.pelk";
  Project first = test::richProject();
  saveProjectFile(first, target, "");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"plan.pelk"});  // a new file has no backup
  const std::string firstText = contentOf(target);
  EXPECT_EQ(firstText, projectToJson(first));

  Project second = first;
  second.name = "Second";
  saveProjectFile(second, target, R"({"version": 1, "view": {}})");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"plan.pelk", "plan.pelk.bak"}));
  EXPECT_EQ(contentOf(folder.path / "plan.pelk.bak"), firstText);
  const json saved = json::parse(contentOf(target));
  EXPECT_EQ(saved["workspace"], json::parse(R"({"version":1,"view":{}})"));
  EXPECT_EQ(contentOf(target).find('\n'), std::string::npos);

  const Project loaded = loadProjectFile(target);
  EXPECT_EQ(loaded.name, "Second");
  EXPECT_EQ(projectToJson(loaded), projectToJson(second));  // the workspace changes nothing
}

TEST(ProjectFile, FailedSavesLeaveTheTargetAsItWas) {
  TempFolder folder;
  const fs::path target = folder.path / "plan.pelk";
  saveProjectFile(test::richProject(), target, "");
  const std::string before = contentOf(target);
  Project changed = test::richProject();
  changed.name = "Changed";

  auto failure = [&](const fs::path& where, const std::string& workspace) -> std::string {
    try {
      saveProjectFile(changed, where, workspace);
      return "";
    } catch (const std::exception& error) {
      return error.what();
    }
  };
  // A malformed workspace stops the save before any file is touched.
  EXPECT_EQ(failure(target, "{oops").rfind("[json.exception.parse_error", 0), 0u);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"plan.pelk"});

  // A folder where no file can be created.
  EXPECT_EQ(failure(folder.path / "missing" / "plan.pelk", ""), "Cannot write project.");
  if (geteuid() != 0) {  // root writes into read-only folders
    chmod(folder.path.c_str(), 0500);
    EXPECT_EQ(failure(target, ""), "Cannot write project.");
    chmod(folder.path.c_str(), 0700);
  }

  // A write that fails midway: a file-size limit makes it fail for root as for anyone.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 512;
  setrlimit(RLIMIT_FSIZE, &small);
  const std::string midway = failure(target, "");
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(midway, "Project write failed.");

  EXPECT_EQ(contentOf(target), before);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"plan.pelk"});  // no temporary, no backup
}

TEST(ProjectFile, LoadChecksSizeThenParsesOneValue) {
  TempFolder folder;
  const fs::path path = folder.path / "plan.pelk";
  try {
    loadProjectFile(path);
    ADD_FAILURE() << "loaded a missing file";
  } catch (const fs::filesystem_error& error) {
    EXPECT_EQ(error.path1(), path);  // the library's size-query error, naming the file
  }

  writeRaw(path, projectToJson(Project{}) + "  trailing words");
  EXPECT_EQ(loadProjectFile(path).name, "Untitled project");

  writeRaw(path, "{\"format\":");
  EXPECT_THROW(loadProjectFile(path), json::parse_error);

  // One byte over the limit is refused from its size alone (a sparse file, never parsed).
  fs::resize_file(path, kMaxProjectFileBytes + 1);
  try {
    loadProjectFile(path);
    ADD_FAILURE() << "loaded an oversized file";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Project file is too large.");
  }
}

TEST(ProjectFile, RemoveTemporaryIgnoresErrors) {
  TempFolder folder;
  const fs::path temporary = folder.path / "plan.pelk.tmp-x";
  writeRaw(temporary, "partial");
  removeTemporaryProjectFile(temporary);
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_NO_THROW(removeTemporaryProjectFile(temporary));
  EXPECT_NO_THROW(removeTemporaryProjectFile(folder.path / "no" / "such"));
}

}  // namespace
}  // namespace pelk
