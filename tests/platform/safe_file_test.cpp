#include "platform/safe_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

using test::TempFolder;

TEST(SafeFile, ReplacesContentAndKeepsBackupWhenAsked) {
  TempFolder folder;
  const fs::path target = folder.path / "plan.pelk";
  replaceFileSafely(target, "first");
  EXPECT_EQ(readFileBytes(target, 100), "first");
  EXPECT_FALSE(fs::exists(folder.path / "plan.pelk.bak"));

  replaceFileSafely(target, "second", {.keepBackup = true});
  EXPECT_EQ(readFileBytes(target, 100), "second");
  EXPECT_EQ(readFileBytes(folder.path / "plan.pelk.bak", 100), "first");
  EXPECT_EQ(folder.names().size(), 2u);  // no temporary file left behind
}

TEST(SafeFile, FailedWriteLeavesOldFileAndNoTemporary) {
  // A file-size limit makes the write itself fail (EFBIG), for root as for anyone.
  TempFolder folder;
  const fs::path target = folder.path / "plan.pelk";
  replaceFileSafely(target, "precious bytes");
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(replaceFileSafely(target, std::string(100000, 'x'), {.keepBackup = true}),
               std::runtime_error);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(readFileBytes(target, 100), "precious bytes");
  EXPECT_EQ(folder.names().size(), 1u);  // neither a temporary nor a backup
}

TEST(SafeFile, FailedRenameLeavesOldFileAndNoTemporary) {
  // A folder in the target's place makes the final rename fail after the temporary is written;
  // this runs as root too.
  TempFolder folder;
  const fs::path target = folder.path / "taken";
  fs::create_directory(target);
  fs::create_directory(target / "child");
  EXPECT_THROW(replaceFileSafely(target, "new"), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(target / "child"));
  EXPECT_EQ(folder.names().size(), 1u);
}

TEST(SafeFile, WriteToMissingFolderFails) {
  TempFolder folder;
  EXPECT_THROW(replaceFileSafely(folder.path / "no" / "file", "x"), std::runtime_error);
}

TEST(SafeFile, ReadRefusesOversizedFile) {
  TempFolder folder;
  replaceFileSafely(folder.path / "f", "0123456789");
  EXPECT_EQ(readFileBytes(folder.path / "f", 10), "0123456789");
  EXPECT_THROW(readFileBytes(folder.path / "f", 9), std::runtime_error);
  EXPECT_THROW(readFileBytes(folder.path / "missing", 9), std::runtime_error);
}

}  // namespace
}  // namespace pelk
