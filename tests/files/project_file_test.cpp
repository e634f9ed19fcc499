#include "files/project_file.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "files/project_document.hpp"
#include "file_size_limit.hpp"
#include "files/project_fixture.hpp"
#include "files/project_json.hpp"
#include "file_size_limit.hpp"
#include "message_of.hpp"
#include "platform/safe_file.hpp"
#include "platform/sysinfo.hpp"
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

  // A write that fails midway.
  const std::string midway = test::withFileSizeLimit(512, [&] { return failure(target, ""); });
  EXPECT_EQ(midway, "Project write failed.");

  // A name the file system cannot hold is refused for its name, before anything is written.
  const fs::path tooLong = folder.path / (std::string(252, 'p') + ".pelk");
  EXPECT_EQ(failure(tooLong, ""), "File name too long: " + tooLong.string());

  EXPECT_EQ(contentOf(target), before);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"plan.pelk"});  // no temporary, no backup
}

TEST(ProjectFile, LoadChecksSizeThenParsesOneValue) {
  TempFolder folder;
  const fs::path path = folder.path / "plan.pelk";
  // A missing file says so, not that its contents are damaged.
  EXPECT_EQ(messageOf([&] { loadProjectFile(path); }), kProjectNotFound);

  // Both readers stop after the document.
  writeRaw(path, projectToJson(Project{}) + "  trailing words");
  EXPECT_EQ(loadProjectFile(path).name, "Untitled project");
  EXPECT_EQ(readProjectDocument(path).project.name, "Untitled project");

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

TEST(ProjectFile, ReadersRefuseDeepNestingBeforeAnythingRecursiveSeesIt) {
  TempFolder folder;
  const std::string project = projectToJson(test::richProject());
  // The nested arrays replace the project's closing brace, inside a member or the workspace.
  auto nested = [&](const char* member, int levels, bool inWorkspace) {
    std::string text = project;
    text.pop_back();
    text += std::string(R"(,")") + (inWorkspace ? R"(workspace":{")" : "") + member + "\":" +
            std::string(levels, '[') + std::string(levels, ']') + (inWorkspace ? "}}" : "}");
    return text;
  };
  const char* tooDeep = "Project file nesting is too deep.";
  struct Case {
    const char* name;
    std::string text;
    const char* fileRefusal;       // loadProjectFile
    const char* documentRefusal;   // readProjectDocument
  };
  const Case cases[] = {
      {"65,000 levels in a member nobody reads", nested("unused", 65000, false), tooDeep, tooDeep},
      {"65,000 levels in the workspace", nested("view", 65000, true), tooDeep, tooDeep},
      {"65,000 levels in the walls", nested("walls", 65000, false), tooDeep, tooDeep},
      {"the deepest an ignored member may go", nested("unused", kMaxProjectJsonDepth, false),
       nullptr, nullptr},
      {"one level more", nested("unused", kMaxProjectJsonDepth + 1, false), tooDeep, tooDeep},
  };
  const fs::path path = folder.path / "deep.pelk";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeRaw(path, c.text);
    const std::string fileFailure = messageOf([&] { loadProjectFile(path); });
    const std::string documentFailure = messageOf([&] { readProjectDocument(path); });
    EXPECT_EQ(fileFailure, c.fileRefusal ? c.fileRefusal : "");
    EXPECT_EQ(documentFailure, c.documentRefusal ? c.documentRefusal : "");
  }
}

TEST(ProjectFile, ReadingTakesMemoryInProportionToTheFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps freed memory";
#endif
  // 32 MiB files of small values in one member: a tree of them takes 16 to 27 bytes per byte.
  TempFolder folder;
  const fs::path path = folder.path / "dense.pelk";
  struct Case {
    const char* name;
    const char* member;
    const char* element;
  };
  const Case cases[] = {{"notes", "notes", R"({"id":"n","pos":[1.0,2.0],"room":false,"text":"x"})"},
                        {"empty objects as walls", "walls", "{}"},
                        {"empty arrays nobody reads", "unused", "[]"}};
  constexpr std::size_t kFileBytes = 32u << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::string start = projectToJson(Project{});
      start.back() = ',';
      std::ofstream out(path, std::ios::binary);
      out << start << '"' << c.member << "\":[" << c.element;
      const std::string run = [&] {
        std::string r;
        for (int i = 0; i < 4096; ++i) r += std::string(",") + c.element;
        return r;
      }();
      for (std::size_t written = start.size(); written < kFileBytes; written += run.size()) out << run;
      out << "]}";
    }
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak restarts from what is resident
    const ProcessMemory before = processMemory();
    try {
      readProjectDocument(path);
    } catch (const std::exception&) {
      // refused or not, only the memory counts here
    }
    const std::uint64_t peak = processMemory().peakResidentBytes;
    const std::uint64_t start = std::max(before.residentBytes, before.peakResidentBytes);
    const std::uint64_t growth = peak > start ? peak - start : 0;
    EXPECT_LT(growth, 10 * kFileBytes) << growth / 1048576 << " MiB";
  }
}

TEST(ProjectFile, TheRewrittenSizeIsWhatASaveWrites) {
  // Numbers come back longer than read (1e5 is written 100000.0), so a file below the limit can
  // be one whose save would exceed it: the reader measures the rewritten form.
  TempFolder folder;
  const Project project = test::richProject();
  const json workspace = json::parse(R"({"version":1,"guide":{"values":[1e5,2E2,0.5e1]},"t":"é"})");
  const fs::path path = folder.path / "plan.pelk";
  saveProjectFile(project, path, workspace.dump());
  EXPECT_EQ(rewrittenProjectBytes(project, workspace), fs::file_size(path) + kWorkspaceRecordsBytes);
  EXPECT_EQ(rewrittenProjectBytes(project, json()), projectToJson(project).size() + kWorkspaceRecordsBytes);
  const std::string asWritten = workspace.dump();
  EXPECT_GT(asWritten.size(), std::string(R"({"version":1,"guide":{"values":[1e5,2E2,0.5e1]},"t":"é"})").size());
}

}  // namespace
}  // namespace pelk
