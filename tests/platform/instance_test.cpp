#include "platform/instance.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace pelk {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

struct InstanceFolder {
  fs::path path;
  InstanceFolder() {
    std::string pattern = (fs::temp_directory_path() / "pelk-instance-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~InstanceFolder() { fs::remove_all(path); }
};

TEST(SingleInstance, SecondCopyActivatesTheRunningOne) {
  InstanceFolder folder;
  SingleInstanceGuard first(folder.path);
  ASSERT_EQ(acquireSingleInstance(first, 1), InstanceStart::Acquired);
  markSingleInstance(first);
  struct stat info {};
  ASSERT_EQ(stat(first.socketPath.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(pollActivationRequest(first));

  SingleInstanceGuard second(folder.path);
  EXPECT_EQ(acquireSingleInstance(second, 200, milliseconds(1)), InstanceStart::ActivatedRunningCopy);
  EXPECT_FALSE(second.owned);
  EXPECT_EQ(second.lockFd, -1);
  EXPECT_TRUE(pollActivationRequest(first));
  EXPECT_FALSE(pollActivationRequest(first));  // one request, answered once
}

TEST(SingleInstance, UnmarkedRunningCopyMakesTheSecondWaitThenGiveUp) {
  InstanceFolder folder;
  SingleInstanceGuard first(folder.path);
  ASSERT_EQ(acquireSingleInstance(first, 1), InstanceStart::Acquired);
  SingleInstanceGuard second(folder.path);
  try {
    acquireSingleInstance(second, 3, milliseconds(1));
    FAIL() << "expected a refusal";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), kInstanceBusyMessage);
  }
  releaseSingleInstance(first);
  EXPECT_FALSE(fs::exists(first.socketPath));
  EXPECT_EQ(acquireSingleInstance(second, 1), InstanceStart::Acquired);
}

TEST(SingleInstance, CopyThatDiedLeavesNoLockBehind) {
  InstanceFolder folder;
  pid_t child = fork();
  if (child == 0) {
    SingleInstanceGuard guard(folder.path);
    if (acquireSingleInstance(guard, 1) != InstanceStart::Acquired) _exit(2);
    markSingleInstance(guard);
    kill(getpid(), SIGKILL);  // dies without releasing anything
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  SingleInstanceGuard next(folder.path);
  EXPECT_EQ(acquireSingleInstance(next, 1), InstanceStart::Acquired);
  markSingleInstance(next);  // replaces the stale socket of the dead copy
  EXPECT_FALSE(pollActivationRequest(next));
}

TEST(SingleInstance, RefusesAFolderOpenToOthers) {
  InstanceFolder folder;
  chmod(folder.path.c_str(), 0777);
  try {
    SingleInstanceGuard guard(folder.path);
    FAIL() << "expected a refusal";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), kDuplicateLaunchMessage);
  }
}

TEST(SingleInstance, MarkingWithoutTheLockIsRefused) {
  InstanceFolder folder;
  SingleInstanceGuard guard(folder.path);
  EXPECT_THROW(markSingleInstance(guard), std::runtime_error);
}

}  // namespace
}  // namespace pelk
