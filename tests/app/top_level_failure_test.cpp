/*
 * Runs handleTopLevelFailure against callbacks steered by a Recorder, with a real error file in
 * the temp folder. A test sets the flags, services() turns them into callbacks, the handler runs
 * once, and the checks then read the file, the question count and the text shown to the user. The
 * return value is 1 in each case, even when the recovery save, the save-as or the error file
 * fails.
 */
#include "app/top_level_failure.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pelk {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Recorder {
  // The process id keeps test processes that run at the same time off each other's file. Within
  // one process the name repeats, so two Recorders must not be alive together.
  fs::path errorFile = fs::temp_directory_path() / ("pelk-error-test-" + std::to_string(getpid()));
  bool modified = false;
  bool recoveryWorks = true;
  bool answerYes = false;
  bool saveAsWorks = false;
  int questions = 0;
  std::string shownTitle, shownText;

  // The callbacks hold this Recorder's address, so it must outlive the returned services. They
  // read the flags when called, not here.
  TopLevelFailureServices services(bool testMode) {
    TopLevelFailureServices s;
    s.testMode = testMode;
    s.errorFile = errorFile;
    s.reportError = [](const std::string& m) { return "Guidance for: " + m; };
    s.projectModified = [this] { return modified; };
    s.emergencyRecoverySave = [this]() -> fs::path {
      if (!recoveryWorks) throw std::runtime_error("recovery folder unusable");
      return "/home/u/.local/share/PELK-1.2/Recovery/recovery-x-1.pelk";
    };
    s.saveAs = [this]() -> bool {
      if (!saveAsWorks) throw std::runtime_error("dialog failed");
      return true;
    };
    s.askYesNo = [this](const std::string&, const std::string&) {
      ++questions;
      return answerYes;
    };
    s.showError = [this](const std::string& title, const std::string& text) {
      shownTitle = title;
      shownText = text;
    };
    return s;
  }
  // Removing a file that does not exist is no error, so this also holds for the test that sends
  // the message to another path.
  ~Recorder() { fs::remove(errorFile); }
};

TEST(TopLevelFailure, NormalModeOutcomes) {
  struct Case {
    const char* name;
    bool modified, recoveryWorks, answerYes, saveAsWorks;
    int questions;
    std::string text;
  };
  const std::string guidance = "Guidance for: device lost";
  const Case cases[] = {
      {"unmodified project: no save attempted", false, true, false, false, 0, guidance},
      {"recovery copy saved", true, true, false, false, 0,
       guidance + "\n\nA recovery copy was saved. Reopen it after restarting PELK:\n"
                  "/home/u/.local/share/PELK-1.2/Recovery/recovery-x-1.pelk"},
      {"recovery fails, user says no", true, false, false, false, 1,
       guidance + "\n\nThe latest changes could not be saved. Earlier recovery copies may still "
                  "be available."},
      {"recovery fails, save-as works", true, false, true, true, 1, guidance},
      {"recovery fails, save-as throws", true, false, true, false, 1,
       guidance + "\n\nThe latest changes could not be saved. Earlier recovery copies may still "
                  "be available."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    r.modified = c.modified;
    r.recoveryWorks = c.recoveryWorks;
    r.answerYes = c.answerYes;
    r.saveAsWorks = c.saveAsWorks;
    // Traced for "recovery fails, save-as works": the recovery save throws, one question is asked,
    // the yes leads to saveAs, and its success leaves the bare guidance as text.
    EXPECT_EQ(handleTopLevelFailure(std::runtime_error("device lost"), r.services(false)), 1);
    EXPECT_EQ(readAll(r.errorFile), "device lost");  // exactly the message, no line end
    EXPECT_EQ(r.questions, c.questions);
    EXPECT_EQ(r.shownTitle, "Pelk error");
    EXPECT_EQ(r.shownText, c.text);
  }
}

TEST(TopLevelFailure, TestModeOnlyLeavesTheTraceAndWithdrawsTheRenderer) {
  Recorder r;
  r.modified = true;
  bool withdrawn = false;
  auto services = r.services(true);
  services.withdrawRenderer = [&] { withdrawn = true; };
  // Capturing has to begin before the call. The stderr trace closes with a line end, the file does
  // not.
  testing::internal::CaptureStderr();
  EXPECT_EQ(handleTopLevelFailure(std::runtime_error("check failed"), services), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "check failed\n");
  EXPECT_EQ(readAll(r.errorFile), "check failed");
  EXPECT_TRUE(withdrawn);
  EXPECT_TRUE(r.shownText.empty());
  EXPECT_EQ(r.questions, 0);
}

TEST(TopLevelFailure, UnwritableErrorFileIsIgnored) {
  Recorder r;
  auto services = r.services(false);
  services.errorFile = "/nonexistent-folder/pelk-error.txt";
  EXPECT_EQ(handleTopLevelFailure(std::runtime_error("x"), services), 1);
  EXPECT_EQ(r.shownText, "Guidance for: x");
}

}  // namespace
}  // namespace pelk
