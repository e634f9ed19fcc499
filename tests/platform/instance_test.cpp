#include "platform/instance.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scoped_environment.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

using InstanceFolder = test::TempFolder;

fs::path makeFolder(const fs::path& path, mode_t mode) {
  mkdir(path.c_str(), mode);
  chmod(path.c_str(), mode);  // whatever the umask
  return path;
}

// A folder another user owns, made by giving one away; empty unless the tests run as root.
fs::path anotherUsersFolder(const fs::path& path) {
  makeFolder(path, 0700);
  return chown(path.c_str(), 65534, 65534) == 0 ? path : fs::path();
}

using test::ScopedEnvironment;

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

TEST(SingleInstance, RefusesAFolderOpenToOthersOrOwnedByAnotherUser) {
  InstanceFolder folder;
  const fs::path open = makeFolder(folder.path / "open", 0777);
  const fs::path squatted = anotherUsersFolder(folder.path / "squatted");
  for (const fs::path& refused : {open, squatted}) {
    if (refused.empty()) continue;
    SCOPED_TRACE(refused.filename().string());
    try {
      SingleInstanceGuard guard(refused);
      ADD_FAILURE() << "expected a refusal";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), kDuplicateLaunchMessage);
    }
  }
}

// The guard keeps its files in a folder of its own, so the mode of the runtime folder does not
// matter, and without a runtime folder of this user's it never uses a name in the shared
// temporary folder that another user could create first.
TEST(SingleInstance, FolderIsPrivateAndNeverAGuessableSharedName) {
  InstanceFolder folder;
  const fs::path runtime = makeFolder(folder.path / "runtime", 0755);
  const fs::path given = anotherUsersFolder(folder.path / "given-away");
  const fs::path state = folder.path / "state";
  ScopedEnvironment stateHome("XDG_STATE_HOME", state.string());
  char host[256] = {};
  gethostname(host, sizeof(host) - 1);
  const fs::path fallback = state / (std::string(kInstanceFolderName) + "-" + host);

  struct Case {
    const char* name;
    std::string runtimeFolder;
    fs::path expected;
  };
  std::vector<Case> cases = {
      {"runtime folder open to others", runtime.string(), runtime / kInstanceFolderName},
      {"no runtime folder", "", fallback},
      {"relative runtime folder", "relative/run", fallback},
      {"missing runtime folder", (folder.path / "missing").string(), fallback},
  };
  if (!given.empty()) cases.push_back({"another user's runtime folder", given.string(), fallback});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", c.runtimeFolder);
    const fs::path chosen = SingleInstanceGuard::singleInstanceFolder();
    EXPECT_EQ(chosen, c.expected);
    EXPECT_NE(chosen.parent_path(), fs::path("/tmp"));
    SingleInstanceGuard guard;
    ASSERT_EQ(acquireSingleInstance(guard, 1), InstanceStart::Acquired);
    markSingleInstance(guard);
    struct stat info {};
    ASSERT_EQ(stat(chosen.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, getuid());
    EXPECT_EQ(guard.socketPath, chosen / kInstanceSocketName);
  }
  EXPECT_FALSE(fs::exists(folder.path / "missing"));
}

// A socket address holds at most 107 bytes of path; a deeper folder still works, and the name
// problem would show when the lock is taken, before any window opens.
TEST(SingleInstance, LongFolderPathStillCarriesTheActivation) {
  InstanceFolder folder;
  const fs::path deep = folder.path / std::string(60, 'd') / std::string(60, 'e') / "instance";
  ASSERT_GE((deep / kInstanceSocketName).string().size(), 108u);
  SingleInstanceGuard running(deep);
  ASSERT_EQ(acquireSingleInstance(running, 1), InstanceStart::Acquired);
  EXPECT_TRUE(fs::exists(running.socketPath));
  markSingleInstance(running);
  SingleInstanceGuard second(deep);
  EXPECT_EQ(acquireSingleInstance(second, 20, milliseconds(1)), InstanceStart::ActivatedRunningCopy);
  EXPECT_TRUE(pollActivationRequest(running));
  releaseSingleInstance(running);
  EXPECT_FALSE(fs::exists(running.socketPath));
}

// Connections that never speak are closed within the frame that accepts them, so none is left
// for a later frame to wait on, and a real request behind them still gets through. What they
// cost the frame is a speed figure: bench_activation_poll prints it.
TEST(SingleInstance, SilentConnectionsDoNotStallTheFrame) {
  InstanceFolder folder;
  SingleInstanceGuard running(folder.path);
  ASSERT_EQ(acquireSingleInstance(running, 1), InstanceStart::Acquired);
  markSingleInstance(running);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, running.socketPath.c_str(), sizeof(address.sun_path) - 1);
  std::vector<int> silent;
  int leftOpen = 0;
  for (int frame = 0; frame < 25; ++frame) {
    // As many as the listen queue takes; the rest would wait in connect.
    for (int i = 0; i < 8; ++i) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        break;
      }
      silent.push_back(fd);
    }
    EXPECT_FALSE(pollActivationRequest(running));
    for (int fd : silent) {
      char byte = 0;
      leftOpen += recv(fd, &byte, 1, MSG_DONTWAIT) != 0;  // 0: the running copy hung up
    }
  }
  EXPECT_GE(silent.size(), 100u);
  EXPECT_EQ(leftOpen, 0);
  ASSERT_TRUE(sendToSocket(running.socketPath, "A"));
  EXPECT_TRUE(pollActivationRequest(running));
  for (int fd : silent) close(fd);
}

TEST(SingleInstance, MarkingWithoutTheLockIsRefused) {
  InstanceFolder folder;
  SingleInstanceGuard guard(folder.path);
  EXPECT_THROW(markSingleInstance(guard), std::runtime_error);
}

}  // namespace
}  // namespace pelk
