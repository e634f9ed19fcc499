#include "app/process_entry.hpp"

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/shell_pending.hpp"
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
  EXPECT_NO_THROW(requireBlankStartProject(App{}.project));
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
    app.viewMode = 0;
    app.showCoverage = false;
    app.viewSettings.visible = false;
    applyStartProject(app, parseStartupOptions(*option ? std::vector<std::string>{option}
                                                      : std::vector<std::string>{}));
    EXPECT_EQ(app.viewMode, 2);
    EXPECT_TRUE(app.showCoverage);
    EXPECT_TRUE(app.viewSettings.visible);
    EXPECT_EQ(app.fieldTime, 0.0f);
    EXPECT_TRUE(app.project.walls.empty());
  }
  App app;
  applyStartProject(app, parseStartupOptions({"--ui-test-samples"}));
  EXPECT_FALSE(app.project.walls.empty());
  EXPECT_TRUE(app.undoStack.empty());
  EXPECT_FALSE(app.modified);
  // The sample is the valid base of the first edit, not the blank project it replaced.
  EXPECT_EQ(app.lastValidProject.walls.size(), app.project.walls.size());
}

// Exit codes and error files of the modes that run without a display.
TEST(ShellProcess, ExitCodesWithoutADisplay) {
  PelkCopy pelk;
  ASSERT_FALSE(pelk.program.empty()) << "the built pelk was not found beside the tests";
  const std::string noDisplay = kNoDisplayMessage;
  const std::string oneShot = "The validation run --ui-test-demos12 is not available in this build.";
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
      {"one-shot run not in this build", {"--ui-test-demos12"}, 1, oneShot},
      {"one-shot run wins over a topic", {"--ui-test-samples", "--ui-test-demos12"}, 1, oneShot},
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
  ASSERT_TRUE(pelk.start(run, {"--smoke-test"}, "", "output.txt"));
  ASSERT_EQ(run.wait(60), 1);
  const std::string message = "The validation run --smoke-test is not available in this build.";
  EXPECT_EQ(readText(pelk.errorFile()), message);
  // Validation runs also write the message to standard error; they show no dialog.
  EXPECT_NE(readText(pelk.folder / "output.txt").find(message + "\n"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(pelk.folder / "validation"));
  // The start-up wrote the device and the compute engine to the diagnostics.
  const std::string diagnostics = readText(pelk.folder / "pelk-diagnostics.txt");
  EXPECT_NE(diagnostics.find("Adapter: "), std::string::npos);
  EXPECT_NE(diagnostics.find("\nCompute engine: "), std::string::npos) << diagnostics;
  // Test modes skip the single-instance guard entirely.
  EXPECT_FALSE(fs::exists(pelk.runtimeFolder / "PELK.SingleInstance.lock"));
}

// The running copy here is this test, holding the guard in the copy's runtime folder.
TEST(ShellProcess, SecondCopyHandsOverToTheRunningCopyAndExitsZero) {
  PelkCopy pelk;
  ASSERT_FALSE(pelk.program.empty()) << "the built pelk was not found beside the tests";
  SingleInstanceGuard running(pelk.runtimeFolder);
  ASSERT_EQ(acquireSingleInstance(running, 1), InstanceStart::Acquired);
  markSingleInstance(running);
  Process second;
  ASSERT_TRUE(pelk.start(second, {}, "", "second.txt"));
  EXPECT_EQ(second.wait(30), 0) << readText(pelk.folder / "second.txt");
  EXPECT_TRUE(pollActivationRequest(running));
  EXPECT_FALSE(fs::exists(pelk.errorFile()));
  // A validation run beside the interactive copy never asks it to come forward.
  Process validation;
  ASSERT_TRUE(pelk.start(validation, {"--smoke-test"}, "", "validation.txt"));
  EXPECT_EQ(validation.wait(60), 1);
  EXPECT_FALSE(pollActivationRequest(running));
}

TEST(ShellProcess, SecondCopyGivesUpOnACopyThatNeverAnswers) {
  PelkCopy pelk;
  ASSERT_FALSE(pelk.program.empty()) << "the built pelk was not found beside the tests";
  SingleInstanceGuard starting(pelk.runtimeFolder);  // holds the lock, window not marked yet
  ASSERT_EQ(acquireSingleInstance(starting, 1), InstanceStart::Acquired);
  Process second;
  ASSERT_TRUE(pelk.start(second, {}, "", "second.txt"));
  EXPECT_EQ(second.wait(60), 1);  // after 200 attempts 50 ms apart
  // Written where it was started: it never got as far as the program folder.
  EXPECT_EQ(readText(pelk.errorFile()), kInstanceBusyMessage);
}

// The interactive program in a private X server: the window opens, a second start hands over
// to it and exits 0, and a close request ends the first cleanly.
TEST(ShellWindow, SecondCopyActivatesTheFirstAndACloseRequestEndsIt) {
  PelkCopy pelk;
  ASSERT_FALSE(pelk.program.empty()) << "the built pelk was not found beside the tests";
  PrivateXServer x(pelk.folder / "xvfb.log");
  if (x.display.empty()) GTEST_SKIP() << "no X server for the window test: " << x.failure;

  Process first;
  ASSERT_TRUE(pelk.start(first, {}, x.display, "first.txt"));
  // The activation socket opens once the window is set up and shown.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(pelk.socketFile()) && std::chrono::steady_clock::now() < end &&
         !first.wait(0))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(pelk.socketFile()))
      << readText(pelk.folder / "first.txt") << readText(pelk.errorFile()) << "\nX server on "
      << x.display << ": " << readText(pelk.folder / "xvfb.log");

  Process second;
  ASSERT_TRUE(pelk.start(second, {}, x.display, "second.txt"));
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

}  // namespace
}  // namespace pelk
