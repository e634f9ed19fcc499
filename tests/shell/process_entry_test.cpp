#include "shell/process_entry.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/validation_hooks.hpp"
#include "i18n/translation.hpp"
#include "platform/instance.hpp"
#include "shell_process.hpp"

namespace pelk {
namespace {

using namespace pelk::testing;

TEST(StartProject, MustBeBlank) {
  struct Case {
    const char* name;
    void (*change)(Project&);
  };
  const Case cases[] = {
      {"wall", [](Project& p) { p.walls.emplace_back(); }},
      {"opening", [](Project& p) { p.openings.emplace_back(); }},
      {"furniture", [](Project& p) { p.furniture.emplace_back(); }},
      {"emitter", [](Project& p) { p.hasEmitter = true; }},
      {"receiver", [](Project& p) { p.hasReceiver = true; }},
  };
  EXPECT_NO_THROW(requireBlankStartProject(App{}.document.project));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = blankProject();
    c.change(project);
    try {
      requireBlankStartProject(project);
      ADD_FAILURE() << "a non-blank start project was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Startup project must be blank");
    }
  }
}

TEST(StartProject, DisplayDefaultsOrTheApartmentSample) {
  for (const char* option : {"", "--blank-startup-test"}) {
    SCOPED_TRACE(option);
    App app;
    app.mainWindow.viewMode = ViewMode::plan;
    app.plan.showCoverage = false;
    app.viewSettings.visible = false;
    applyStartProject(app, parseStartupOptions(*option ? std::vector<std::string>{option}
                                                      : std::vector<std::string>{}));
    EXPECT_EQ(app.mainWindow.viewMode, ViewMode::split);
    EXPECT_TRUE(app.plan.showCoverage);
    EXPECT_TRUE(app.viewSettings.visible);
    EXPECT_EQ(app.waveField.fieldTime, 0.0f);
    EXPECT_TRUE(app.document.project.walls.empty());
  }
  App app;
  applyStartProject(app, parseStartupOptions({"--ui-test-samples"}));
  EXPECT_FALSE(app.document.project.walls.empty());
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_FALSE(app.document.modified);
  // The sample is the valid base of the first edit, not the blank project it replaced.
  EXPECT_EQ(app.document.lastValidProject.walls.size(), app.document.project.walls.size());
}

// What a failed start shows in its message box reads in the interface language.
TEST(ShellProcess, StartFailuresReadInFrench) {
  const std::int32_t language = interfaceLanguage;
  interfaceLanguage = 0;
  for (const char* message : {kNoDisplayMessage, kInstanceBusyMessage, kDuplicateLaunchMessage})
    EXPECT_STRNE(translate(message), message);
  interfaceLanguage = language;
}

// Exit codes and error files of the modes that run without a display.
TEST(ShellProcess, ExitCodesWithoutADisplay) {
  PelkCopy pelk;
  ASSERT_FALSE(pelk.program.empty()) << "the built pelk was not found beside the tests";
  const std::string noDisplay = kNoDisplayMessage;
  // A scene library of one entry beside the copy: the demonstration run refuses it.
  const fs::path showcase = pelk.folder / "examples" / "showcase";
  fs::create_directories(showcase);
  fs::copy_file(fs::path(PELK_SOURCE_DIR) / "examples" / "showcase" / "01-apartment.pelk",
                showcase / "01-apartment.pelk");
  std::ofstream(showcase / "catalog.json")
      << R"({"version": 1, "samples": [{"id": "01-apartment", "title": "Apartment",)"
         R"( "category": "Homes", "description": "", "hint": "", "mode": "rf",)"
         R"( "options": {}, "file": "01-apartment.pelk"}]})";
  const std::string oneShot = "Expected sixty library scenes";
  const std::string soak = "Invalid soak duration";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int code;
    std::string errorFile;  // empty: none is written
  };
  const Case cases[] = {
      {"PDF child with a missing file", {"--render-tracing-pdf", "missing.pdf", "1", "out.png"}, 1,
       ""},
      // Not the child's argument form, so the normal program starts and needs its window.
      {"child option with three arguments", {"--render-tracing-pdf", "a.pdf", "1"}, 1, noDisplay},
      {"child option with five arguments", {"--render-tracing-pdf", "a", "1", "b", "c"}, 1,
       noDisplay},
      {"normal mode", {}, 1, noDisplay},
      {"option text inside a file path", {"/plans/--ui-test-demos12.png"}, 1, noDisplay},
      {"one-shot run on a short scene library", {"--ui-test-demos12"}, 1, oneShot},
      {"one-shot run wins over a topic", {"--ui-test-samples", "--ui-test-demos12"}, 1, oneShot},
      {"interface topic this build does not know", {"--ui-test-nonexistent"}, 1,
       "The validation run --ui-test-nonexistent is not available in this build."},
      {"soak of no seconds", {"--ui-test-session-reliability", "--soak-seconds=0"}, 1, soak},
      {"soak past four hours", {"--ui-test-session-reliability", "--soak-seconds=14401"}, 1, soak},
      {"soak length not a number", {"--ui-test-session-reliability", "--soak-seconds=ten"}, 1, soak},
      {"memory diagnosis without allocation counters",
       {"--ui-test-session-reliability", "--diagnose-memory"}, 1,
       "Memory diagnosis requires PELK_PROFILE_ALLOCATIONS=ON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code error;
    fs::remove(pelk.errorFile(), error);
    Process run;
    ASSERT_TRUE(pelk.start(run, c.arguments, "", "output.txt"));
    ASSERT_EQ(run.wait(60), c.code);
    if (c.errorFile.empty()) {
      EXPECT_FALSE(fs::exists(pelk.errorFile()));
    } else {
      EXPECT_EQ(readText(pelk.errorFile()), c.errorFile);  // exactly the message, no line end
    }
  }
}

TEST(ShellProcess, FailingValidationRunLeavesItsMessageAndCreatesTheValidationFolder) {
  PelkCopy pelk;
  ASSERT_FALSE(pelk.program.empty()) << "the built pelk was not found beside the tests";
  Process run;
  // A campaign folder that does not exist fails the run at its first frame.
  const fs::path campaign = pelk.folder / "no-campaign";
  ASSERT_TRUE(pelk.start(run, {"--ui-test-presentation-scenes", "--campaign-dir=" + campaign.string()},
                         "", "output.txt"));
  ASSERT_EQ(run.wait(60), 1);
  // The error file holds the check's own message; the frame goes to the diagnostics.
  const std::string message = "Cannot open " + (campaign / "capture-manifest.json").string();
  EXPECT_EQ(readText(pelk.errorFile()), message);
  // Validation runs also write the message to standard error; they show no dialog.
  EXPECT_NE(readText(pelk.folder / "output.txt").find(message + "\n"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(pelk.folder / "validation"));
  // The start-up wrote the device and the compute engine to the diagnostics.
  const std::string diagnostics = readText(pelk.folder / "pelk-diagnostics.txt");
  EXPECT_NE(diagnostics.find("Adapter: "), std::string::npos);
  EXPECT_NE(diagnostics.find("\nCompute engine: "), std::string::npos) << diagnostics;
  EXPECT_NE(diagnostics.find("\nCPU threads: "), std::string::npos) << diagnostics;
  EXPECT_NE(diagnostics.find("\nScene passes: "), std::string::npos) << diagnostics;
  EXPECT_NE(diagnostics.find("Validation run stopped at frame 0: " + message + "\n"),
            std::string::npos)
      << diagnostics;
  // Test modes skip the single-instance guard entirely.
  EXPECT_FALSE(fs::exists(pelk.instanceFolder()));
}

// The running copy here is this test, holding the guard in the copy's runtime folder.
TEST(ShellProcess, SecondCopyHandsOverToTheRunningCopyAndExitsZero) {
  PelkCopy pelk;
  ASSERT_FALSE(pelk.program.empty()) << "the built pelk was not found beside the tests";
  // The guard keeps its files in a private folder of its own, so a runtime folder that others
  // may read is no obstacle.
  ASSERT_EQ(chmod(pelk.runtimeFolder.c_str(), 0755), 0);
  SingleInstanceGuard running(pelk.instanceFolder());
  ASSERT_EQ(acquireSingleInstance(running, 1), InstanceStart::Acquired);
  markSingleInstance(running);
  Process second;
  ASSERT_TRUE(pelk.start(second, {}, "", "second.txt"));
  EXPECT_EQ(second.wait(30), 0) << readText(pelk.folder / "second.txt");
  EXPECT_TRUE(pollActivationRequest(running));
  EXPECT_FALSE(fs::exists(pelk.errorFile()));
  // A validation run beside the interactive copy never asks it to come forward.
  Process validation;
  ASSERT_TRUE(pelk.start(validation,
                         {"--ui-test-presentation-scenes",
                          "--campaign-dir=" + (pelk.folder / "no-campaign").string()},
                         "", "validation.txt"));
  EXPECT_EQ(validation.wait(60), 1);
  EXPECT_FALSE(pollActivationRequest(running));
}

TEST(ShellProcess, SecondCopyGivesUpOnACopyThatNeverAnswers) {
  PelkCopy pelk;
  ASSERT_FALSE(pelk.program.empty()) << "the built pelk was not found beside the tests";
  SingleInstanceGuard starting(pelk.instanceFolder());  // holds the lock, window not marked yet
  ASSERT_EQ(acquireSingleInstance(starting, 1), InstanceStart::Acquired);
  // Started from another folder: the error file goes beside the program all the same, although
  // the start never got as far as moving there.
  const fs::path elsewhere = pelk.folder / "elsewhere";
  fs::create_directory(elsewhere);
  Process second;
  ASSERT_TRUE(pelk.start(second, {}, "", "second.txt", elsewhere));
  EXPECT_EQ(second.wait(60), 1);  // after 200 attempts 50 ms apart
  EXPECT_EQ(readText(pelk.errorFile()), kInstanceBusyMessage);
  EXPECT_FALSE(fs::exists(elsewhere / "pelk-error.txt"));
}

// Processor seconds a process has used so far, from /proc; negative when it cannot be read.
double processorSecondsOf(pid_t pid) {
  std::istringstream stat(readText("/proc/" + std::to_string(pid) + "/stat"));
  std::string field;
  // The command name may hold blanks; the fields after it are counted from its closing ')'.
  std::getline(stat, field, ')');
  double ticks = 0.0;
  for (int index = 3; index <= 15 && stat >> field; ++index)
    if (index >= 14) ticks += std::stod(field);  // user and system time
  return stat ? ticks / double(sysconf(_SC_CLK_TCK)) : -1.0;
}

// Waits until the running copy's activation socket exists (it holds the lock; it answers once
// its window is shown), or until it failed: ended, or left its error file (it then shows the
// message and waits for the user). A copy that does neither is the test's time-out.
bool waitForSocket(const PelkCopy& pelk, Process& running) {
  while (!fs::exists(pelk.socketFile()) && !running.wait(0) && !fs::exists(pelk.errorFile()))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(pelk.socketFile());
}

// The interactive program in a private X server.
struct ShellWindow : ::testing::Test {
  PelkCopy pelk;
  std::optional<PrivateXServer> x;
  void SetUp() override {
    ASSERT_FALSE(pelk.program.empty()) << "the built pelk was not found beside the tests";
    x.emplace(pelk.folder / "xvfb.log");
    if (x->display.empty()) GTEST_SKIP() << "no X server for the window test: " << x->failure;
  }
};

// The idle program costs almost no processor time (it drew its unchanging window at over 4
// cores before), and a hang-up closes it through the ordinary close path.
TEST_F(ShellWindow, IdleWindowRestsAndAHangUpClosesIt) {
  Process running;
  ASSERT_TRUE(pelk.start(running, {}, x->display, "running.txt"));
  ASSERT_TRUE(waitForSocket(pelk, running)) << readText(pelk.folder / "running.txt");
  // Start-up and the first frames (which compile shaders) take a while on a loaded machine;
  // once settled, a whole second uses well under half a core.
  double leastCores = 1e9;
  for (int second = 0; second < 15 && leastCores >= 0.5 && !running.wait(0); ++second) {
    const double before = processorSecondsOf(running.pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double after = processorSecondsOf(running.pid);
    if (before >= 0.0 && after >= 0.0) leastCores = std::min(leastCores, after - before);
  }
  EXPECT_LT(leastCores, 0.5) << "cores used by the idle window";

  kill(running.pid, SIGHUP);
  EXPECT_EQ(running.wait(30), 0) << readText(pelk.folder / "running.txt")
                                 << readText(pelk.errorFile());
  EXPECT_FALSE(fs::exists(pelk.socketFile()));
}

// The window opens, a second start hands over to it and exits 0, and a close request ends the
// first cleanly.
TEST_F(ShellWindow, SecondCopyActivatesTheFirstAndACloseRequestEndsIt) {
  Process first;
  ASSERT_TRUE(pelk.start(first, {}, x->display, "first.txt"));
  ASSERT_TRUE(waitForSocket(pelk, first))
      << readText(pelk.folder / "first.txt") << readText(pelk.errorFile()) << "\nX server on "
      << x->display << ": " << readText(pelk.folder / "xvfb.log");

  Process second;
  ASSERT_TRUE(pelk.start(second, {}, x->display, "second.txt"));
  EXPECT_EQ(second.wait(30), 0) << readText(pelk.folder / "second.txt");
  EXPECT_FALSE(first.wait(0.5)) << "the running copy ended on activation";

  // The session's polite termination arrives as the window's close request; the blank project
  // has nothing to save, so the program quits through its ordinary shutdown.
  kill(first.pid, SIGTERM);
  EXPECT_EQ(first.wait(30), 0) << readText(pelk.folder / "first.txt")
                               << readText(pelk.errorFile());
  EXPECT_FALSE(fs::exists(pelk.errorFile()));
  EXPECT_FALSE(fs::exists(pelk.socketFile()));
}

// True once the running copy listens on its activation socket: it does so only after its window
// is shown.
bool socketListens(const fs::path& socket) {
  // Reached through the folder's descriptor: the test folders' paths outgrow a socket address.
  const int folder = ::open(socket.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path =
      "/proc/self/fd/" + std::to_string(folder) + "/" + socket.filename().string();
  path.copy(address.sun_path, std::min(path.size(), sizeof(address.sun_path) - 1));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool listens =
      fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  if (fd >= 0) ::close(fd);
  ::close(folder);
  return listens;
}

// Waits until the running copy's window is shown, or until it failed (see waitForSocket); a copy
// that never gets there is the test's time-out.
bool waitForWindow(const PelkCopy& pelk, Process& running) {
  while (!socketListens(pelk.socketFile()) && !running.wait(0) && !fs::exists(pelk.errorFile()))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return socketListens(pelk.socketFile());
}

// A display manager's server resets when its last client leaves: a start that let go of the
// display before its window existed found the server gone and refused with "No display".
TEST(ShellFreshDisplay, AStartOnAServerWithNoOtherClientOpensItsWindow) {
  PelkCopy pelk;
  ASSERT_FALSE(pelk.program.empty()) << "the built pelk was not found beside the tests";
  PrivateXServer x(pelk.folder / "xvfb.log", true);
  if (x.display.empty()) GTEST_SKIP() << "no X server for the window test: " << x.failure;
  Process running;
  ASSERT_TRUE(pelk.start(running, {}, x.display, "running.txt"));
  EXPECT_TRUE(waitForWindow(pelk, running))
      << readText(pelk.folder / "running.txt") << readText(pelk.errorFile());
  EXPECT_FALSE(fs::exists(pelk.errorFile())) << readText(pelk.errorFile());
  kill(running.pid, SIGTERM);
  EXPECT_EQ(running.wait(30), 0) << readText(pelk.folder / "running.txt");
}

}  // namespace
}  // namespace pelk
