/*
 * These tests check how raw error messages become guidance for the user and where the raw text is
 * kept. explainError maps a message to guidance or returns it unchanged. reportError returns the
 * same text and, when the message was reworded, also appends the source site and the original
 * message to a diagnostics file. That file lies in the working folder, or in a per-user folder
 * when the working folder takes no file; if the file itself refuses writing, the details join the
 * returned text instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <source_location>
#include <sstream>

#include "app/app_fixtures.hpp"
#include "app/error_report.hpp"
#include "i18n/translation.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using testing::InTemporaryFolder;

constexpr const char* kGpuMemoryGuidance =
    "The graphics card could not reserve enough memory. Close other graphics applications, then "
    "retry. For a map or local study, lower its detail or grid resolution.";

// Binary mode keeps every byte, so entries can be compared exactly. A file that cannot be opened
// yields an empty string, not an error.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ExplainError, KnownMessagesBecomeGuidance) {
  struct Case {
    const char* message;
    const char* guidance;  // nullptr: the message is shown unchanged
  };
  // The cell count in a thin-structure message decides its guidance: 600 is over the maximum of
  // 512, so only a smaller region is advised, while 300 is quoted as the resolution to set. Digits
  // are quoted as written, hence 0512. The count 4294967296 is 2^32, one more than 32 unsigned
  // bits hold, and such a message stays unchanged.
  const Case cases[] = {
      {"Thin structures unresolved: use at least 600 cells across the region.",
       "Some walls or openings are too thin for the maximum Grid resolution of 512. Reduce Region "
       "size and rebuild the field."},
      {"Thin structures unresolved: use at least 300 cells across the region.",
       "Some walls or openings are too thin for this grid. Set Grid resolution to at least 300, or "
       "reduce Region size and rebuild."},
      {"Thin structures require 0512 cells.",
       "Some walls or openings are too thin for this grid. Set Grid resolution to at least 0512, "
       "or reduce Region size and rebuild."},
      {"Thin structures require 4294967296 cells.", nullptr},
      {"Thin structures require a finer grid.", nullptr},
      {"Thin 2D structures unresolved: 3 walls.",
       "Some walls or openings are too thin for this 2D grid. Use Refine thin structures, or "
       "reduce Study width / m."},
      {"GPU memory allocation failed. GL_OUT_OF_MEMORY (0x0505) in coverage", kGpuMemoryGuidance},
      {"Radio map build failed.",
       "The graphics card could not update the 3D radio map. Rebuild the map or choose a lower "
       "Map detail."},
      {"Radio mapping", nullptr},  // the prefix ends with a blank
      {"[json.exception.parse_error.101] parse error at line 1, column 1",
       "The file could not be read because its contents are incomplete or incorrectly formatted. "
       "Choose a valid file or an earlier backup."},
      {"filesystem error: cannot get file size: Operation not supported [fifo.pelk]",
       "The file could not be read because its contents are incomplete or incorrectly formatted. "
       "Choose a valid file or an earlier backup."},
      {"Cannot back up /plans/plan.pelk: a folder named plan.pelk.bak is in the way.",
       "PELK could not keep the previous file as its backup (.bak) beside it. Move or rename what "
       "bears that name, or save under another name."},
      {"Antenna file holds more data than fits in memory.",
       "The antenna file holds more data than PELK can read within its memory limit. Choose an "
       "antenna file that holds only its pattern grid."},
      {"std::bad_alloc",
       "PELK ran out of memory. Reduce Grid resolution or use a smaller study, then rebuild."},
      {"Wall layers must sum to wall thickness.",
       "The wall layers must add up to the wall thickness. Adjust the layer thicknesses or the "
       "wall thickness."},
      {"gpu memory allocation failed.", nullptr},  // prefixes are case-sensitive
      {"Finish or cancel the active study before saving.", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(explainError(c.message), c.guidance ? c.guidance : c.message);
  }
}

// The guidance shown for failures of the 3D radio map and the local field has its French text.
TEST(ExplainError, MapAndLocalFieldGuidanceReadsInFrench) {
  testing::InterfaceLanguage french{testing::kFrench};
  for (const char* message :
       {"Radio map volume (HRESULT 0x887a0005, device reason 0x887a0005)",
        "Invalid radio map quality", "Invalid region expansion factor",
        "Invalid rectangular material grid",
        "Absorber doubling exceeds 48 absorbing-border points or 512 points on the longest side; "
        "start smaller"}) {
    SCOPED_TRACE(message);
    const std::string guidance = explainError(message);
    // This comes first because an unrecognised message would return unchanged, and the next check
    // would then be about the raw message instead of guidance.
    EXPECT_NE(guidance, message);
    // The English guidance is itself the lookup key, so a wording change in explainError needs the
    // same change in the translations. A result equal to the key counts as untranslated.
    EXPECT_NE(std::string(translate(guidance.c_str())), guidance);
  }
}

// The tests open the diagnostics file by its bare name, so each needs a working folder of its own
// to start without entries from another.
class ReportError : public InTemporaryFolder {};

TEST_F(ReportError, RewrittenMessagesLeaveTheirSiteAndTextInTheDiagnosticsFile) {
  const std::string message = "GPU memory allocation failed. GL_OUT_OF_MEMORY (0x0505)";
  // Captured once, so both calls and the expected entry carry the same line number; calling
  // current() in each place would give different ones.
  const std::source_location where = std::source_location::current();
  EXPECT_EQ(reportError(message, where), kGpuMemoryGuidance);
  EXPECT_EQ(reportError(message, where), kGpuMemoryGuidance);
  const std::string entry =
      std::string(where.file_name()) + ":" + std::to_string(where.line()) + "\n" + message + "\n\n";
  // Two identical reports leave two entries, so repeats are appended and not merged. Exact
  // equality also rules out a header or a time stamp.
  EXPECT_EQ(readAll(kDiagnosticsFileName), entry + entry);
}

TEST_F(ReportError, MessagesShownUnchangedAreNotWritten) {
  const std::string message = "Finish or cancel the active study before saving.";
  EXPECT_EQ(reportError(message, std::source_location::current()), message);
  // This has the prefix of a known message, but its count is too large to use, so it takes the
  // unchanged path and leaves no entry either.
  EXPECT_EQ(
      reportError("Thin structures require 99999999999 cells.", std::source_location::current()),
      "Thin structures require 99999999999 cells.");
  EXPECT_FALSE(fs::exists(kDiagnosticsFileName));
}

TEST_F(ReportError, TheFileStartsOverOnlyOnceItExceedsOneMebibyte) {
  // The limit itself and one byte more pin the comparison as strictly greater.
  for (const std::uintmax_t size : {kDiagnosticsRestartBytes, kDiagnosticsRestartBytes + 1}) {
    SCOPED_TRACE(size);
    { std::ofstream(kDiagnosticsFileName, std::ios::binary) << std::string(size, 'x'); }
    reportError("Export disk full.", std::source_location::current());
    const std::string text = readAll(kDiagnosticsFileName);
    const bool restarted = size > kDiagnosticsRestartBytes;
    // At the limit the filler stays and the new entry pushes the size past it. One byte above, the
    // old content is gone and the file holds just the short new entry.
    EXPECT_EQ(text.front() == 'x', !restarted);
    EXPECT_EQ(text.size() > kDiagnosticsRestartBytes, !restarted);
    // Only the ending is compared, since the entry begins with the source site of the call above.
    EXPECT_TRUE(text.ends_with("\nExport disk full.\n\n"));
  }
}

constexpr const char* kDiskFull = "Export disk full.";

// Builds the text expected when no entry could be written: the guidance followed by the original
// message, so the details still reach the user.
std::string withTechnicalDetails(const std::string& message) {
  return explainError(message) + " Technical details: " + message;
}

TEST_F(ReportError, ADiagnosticsFileThatCannotBeOpenedAddsTheTechnicalDetails) {
  // A folder in the file's place refuses every writer, also one with every permission.
  fs::create_directory(kDiagnosticsFileName);
  EXPECT_EQ(reportError(kDiskFull, std::source_location::current()),
            withTechnicalDetails(kDiskFull));
}

TEST_F(ReportError, AReadOnlyDiagnosticsFileAddsTheTechnicalDetails) {
  { std::ofstream(kDiagnosticsFileName) << "old\n"; }
  fs::permissions(kDiagnosticsFileName, fs::perms::owner_read | fs::perms::group_read);
  // Permission bits do not bind a privileged user, so the test tries a real open first. Append
  // mode keeps this probe from truncating the content checked at the end.
  if (std::ofstream(kDiagnosticsFileName, std::ios::app))
    GTEST_SKIP() << "this user may write read-only files";
  EXPECT_EQ(reportError(kDiskFull, std::source_location::current()),
            withTechnicalDetails(kDiskFull));
  EXPECT_EQ(readAll(kDiagnosticsFileName), "old\n");
}

TEST_F(ReportError, AWorkingFolderThatTakesNoFileSendsDiagnosticsToThePerUserFolder) {
  const char* previous = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer from getenv. Afterwards the pointer
  // serves only to tell an unset variable from a set one.
  const std::string previousData = previous ? previous : "";
  setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
  // A removed working folder takes no new file, whoever runs the test.
  fs::create_directory(folder_ / "gone");
  // The process must enter the folder before it is removed; on Linux it then stays in a directory
  // that accepts no new entries.
  fs::current_path(folder_ / "gone");
  fs::remove(folder_ / "gone");

  // The plain guidance without technical details shows that the entry found a place elsewhere.
  EXPECT_EQ(reportError(kDiskFull, std::source_location::current()), explainError(kDiskFull));
  EXPECT_TRUE(readAll(folder_ / "data" / "PELK-1.2" / kDiagnosticsFileName)
                  .ends_with("\nExport disk full.\n\n"));

  // The working folder and the environment belong to the whole process, so both are put back for
  // the tests that follow. A variable that was unset is removed again, not left empty.
  fs::current_path(folder_);
  if (previous)
    setenv("XDG_DATA_HOME", previousData.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace pelk
