/*
 * Checks how a child program's output is collected and how a file dialog is built on it. The
 * dialog tests replace PATH with a temporary folder, so the helper found there is a small script
 * or nothing at all. The result separates three outcomes: a path, an empty path for a cancel, and
 * no value when the dialog could not do its work.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/dialog.hpp"
#include "scoped_environment.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

TEST(ChildOutput, IsCollectedFromAProgramFoundOnPath) {
  ASSERT_FALSE(findOnPath("printf").empty());
  // printf receives a backslash and an n and turns them into the newline itself. The path with a
  // space must arrive as one argument; if it were split, the output would have two lines.
  const ChildOutput out = runChildForOutput({"printf", "%s\\n", "/tmp/a b.pelk"});
  EXPECT_TRUE(out.started);
  EXPECT_TRUE(out.exited);
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_EQ(out.output, "/tmp/a b.pelk\n");

  // A program that cannot be found is reported through the started flag.
  EXPECT_FALSE(runChildForOutput({"pelk-no-such-program"}).started);
  EXPECT_TRUE(findOnPath("pelk-no-such-program").empty());
}

// A stand-in for the desktop's dialog helper: a script that answers as told.
TEST(DesktopFileDialog, TellsACancelFromADialogThatNeverWorked) {
  struct Case {
    const char* name;
    const char* script;  // body after the shebang
    // No value means that the dialog did not work; an empty string means that it ran but gave no
    // usable path.
    std::optional<std::string> answer;
  };
  const Case cases[] = {
      {"a choice", "printf '%s\\n' '/home/u/Plan été.pelk'", "/home/u/Plan été.pelk"},
      {"a saved name gets the extension", "printf '%s\\n' /home/u/plan", "/home/u/plan.pelk"},
      {"cancelled", "exit 1", ""},
      {"a relative answer is no answer", "printf 'plan.pelk\\n'", ""},
      {"no display", "echo 'cannot open display' >&2; exit 255", std::nullopt},
      {"killed", "kill -9 $$", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const std::filesystem::path helper =
        folder.write("zenity", std::string("#!/bin/sh\n") + c.script + "\n");
    // The script needs execute permission to be run as a program.
    ASSERT_EQ(chmod(helper.c_str(), 0700), 0);
    // Only the temporary folder is searched, so a real helper on the machine cannot be picked up.
    // The script still starts because its first line names the shell by absolute path.
    test::ScopedEnvironment path("PATH", folder.path.string());
    FileDialogRequest request;
    request.save = true;
    // Turns the answer /home/u/plan into /home/u/plan.pelk, while a name that already has the
    // extension is left as it is.
    request.defaultExtension = "pelk";
    const std::optional<std::filesystem::path> answer = desktopFileDialog(request);
    // Must hold before the comparison below, which reads the expected value without testing it.
    ASSERT_EQ(answer.has_value(), c.answer.has_value());
    if (answer) {
      EXPECT_EQ(answer->string(), *c.answer);
    }
  }
}

// The folder on PATH is empty, so there is no helper to start and the answer has no value, unlike
// the empty path of a cancel.
TEST(DesktopFileDialog, IsAbsentWithoutAHelper) {
  test::TempFolder folder;
  test::ScopedEnvironment path("PATH", folder.path.string());
  EXPECT_FALSE(desktopFileDialog(FileDialogRequest{}).has_value());
}

}  // namespace
}  // namespace pelk
