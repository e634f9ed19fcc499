#include <gtest/gtest.h>

#include <fstream>

#include "temp_folder.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// A run starts with its output folder in place and without an earlier run's error file, so that
// what a failure leaves is always this run's; earlier results in the folder stay.
TEST(ValidationFolder, StartCreatesTheFolderAndRemovesAStaleErrorFile) {
  const ValidationSettings saved = validationSettings();
  test::TempFolder root;
  validationSettings().folder = root.path / "runs" / "smoke";
  const auto errorFile = root.write("pelk-error.txt", "UI frame 7: old failure");
  prepareValidationFolder(errorFile);
  EXPECT_TRUE(std::filesystem::is_directory(validationSettings().folder));
  EXPECT_FALSE(std::filesystem::exists(errorFile));

  writeResultFile("gpu-test.txt", "kept\n");
  appendResultLine("gpu-test.txt", "line 2\n");
  prepareValidationFolder(errorFile);  // an existing folder is used unchanged
  std::ifstream in(validationPath("gpu-test.txt"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "kept\nline 2\n");
  validationSettings() = saved;
}

}  // namespace
}  // namespace pelk
