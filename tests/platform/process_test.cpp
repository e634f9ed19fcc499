#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/folders.hpp"

namespace pelk {
namespace {

TEST(ChildProcess, ReportsExitCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    int exitCode;
  };
  const Case cases[] = {
      {"success", {"/bin/true"}, 0},
      {"failure", {"/bin/false"}, 1},
      {"argument vector, no shell", {"/bin/sh", "-c", "exit 7"}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = runChildProcess(c.argv, 10);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.exited);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, c.exitCode);
  }
}

TEST(ChildProcess, ArgumentsAreNotInterpretedByAShell) {
  // Through a shell, "; exit 3" would change the exit code.
  ChildResult r = runChildProcess({"/bin/echo", "x; exit 3"}, 10);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 0);
}

TEST(ChildProcess, KillsChildPastItsTimeLimit) {
  // Longer than the test may run: only the kill lets the call return.
  ChildResult r = runChildProcess({"/bin/sleep", "3600"}, 0.2);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.exited);
}

TEST(ChildProcess, StandardOutputGoesToTheFileAsked) {
  const PrivateFolder folder("pelk-child-output-", "No folder for the test");
  const std::string path = (folder.path / "out.txt").string();
  {
    std::ofstream stale(path);
    stale << "an earlier run's longer output\n";
  }
  ChildResult r = runChildProcess({"/bin/echo", "x; exit 3"}, 10, path);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 0);
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "x; exit 3\n");
  EXPECT_FALSE(runChildProcess({"/bin/true"}, 10, (folder.path / "no" / "out.txt").string()).exited);
}

TEST(ChildProcess, MissingProgramDoesNotStart) {
  EXPECT_FALSE(runChildProcess({"/nonexistent/program"}, 1).started);
  EXPECT_FALSE(runChildProcess({}, 1).started);
}

TEST(ProcessLiveness, KnowsLiveAndEndedProcesses) {
  EXPECT_TRUE(processAlive(getpid()));
  EXPECT_TRUE(processAlive(1));  // not ours to signal when unprivileged, still alive
  EXPECT_FALSE(processAlive(0));
  EXPECT_FALSE(processAlive(-5));
  EXPECT_FALSE(processAlive(4194304 + 17));  // above the kernel's largest pid
}

// An id names a process only together with its start: a later process that got the id of an
// ended one is not taken for it.
TEST(ProcessLiveness, StartTimeTellsAReusedIdFromTheOriginal) {
  const auto started = processStartTime(getpid());
  ASSERT_TRUE(started);
  EXPECT_EQ(processStartTime(getpid()), started);
  EXPECT_EQ(currentProcessId(), std::uint64_t(getpid()));
  EXPECT_FALSE(processStartTime(4194304 + 17));
  EXPECT_TRUE(processRunning(getpid(), std::nullopt));
  EXPECT_TRUE(processRunning(getpid(), started));
  EXPECT_FALSE(processRunning(getpid(), *started + 1));
  EXPECT_FALSE(processRunning(4194304 + 17, std::nullopt));
}

}  // namespace
}  // namespace pelk
