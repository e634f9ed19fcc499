#include "platform/instance.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

using InstanceFolder = test::TempFolder;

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

// Sends `message` over a fresh connection to the running copy's socket.
bool sendToSocket(const fs::path& socketPath, const std::string& message) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const bool sent = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                    send(fd, message.data(), message.size(), MSG_NOSIGNAL) ==
                        ssize_t(message.size());
  close(fd);
  return sent || message.empty();
}

TEST(SingleInstance, OnlyTheActivationMessageActivates) {
  InstanceFolder folder;
  SingleInstanceGuard running(folder.path);
  ASSERT_EQ(acquireSingleInstance(running, 1), InstanceStart::Acquired);
  markSingleInstance(running);
  struct Case {
    const char* name;
    std::string message;
    bool activates;
  };
  const Case cases[] = {
      {"the activation message", "A", true},
      {"nothing", "", false},
      {"another byte", "B", false},
      {"more than the message", "AA", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sendToSocket(running.socketPath, c.message));
    EXPECT_EQ(pollActivationRequest(running), c.activates);
  }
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
