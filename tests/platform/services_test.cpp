/*
 * Checks the small platform services against outside facts: published digests, paths that follow
 * from environment variables, the file system's modes and owners, and the fixed shape of a random
 * id. The folder tests steer the code by setting variables such as XDG_DATA_HOME and TMPDIR. These
 * belong to the whole process, so the order of setting, checking and restoring matters within a
 * test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>

#include "platform/clock.hpp"
#include "platform/crypto.hpp"
#include "platform/folders.hpp"
#include "platform/random_id.hpp"
#include "platform/sysinfo.hpp"
#include "scoped_environment.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

TEST(Sha256, MatchesStandardVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // The third input has 56 bytes: with the 9 that padding needs at least, it no longer fits one
  // 64-byte block, so the hash has to add a second.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 10));
    EXPECT_EQ(sha256Hex(c.input), c.digest);
    // The same bytes handed to the incremental hash in uneven pieces, an empty one among them.
    Sha256Stream stream;
    size_t at = 0;
    // The pieces run 0, 65543, 7, 0, 7, 65543 bytes and then repeat, each cut to what is left.
    // Neither 65543 nor 7 is a multiple of the 64-byte block, so bytes must be carried over
    // between updates. The test for piece 0 gives even an input without bytes one update.
    for (size_t piece = 0; at < c.input.size() || piece == 0; ++piece) {
      const size_t n = std::min(c.input.size() - at, piece % 3 == 0 ? 0 : 7 + 65536 * (piece % 2));
      ASSERT_TRUE(stream.update(c.input.data() + at, n));
      at += n;
    }
    Sha256Digest digest{};
    ASSERT_TRUE(stream.finish(digest));
    EXPECT_EQ(digest, sha256(c.input));
    EXPECT_EQ(stream.failed, Sha256Step::none);
  }
}

TEST(Folders, FollowXdgAndTmpdir) {
  // Copied into a string, because setenv may invalidate the pointer that getenv returned. Unset
  // and empty both become an empty string, and both are restored as unset.
  const std::string oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(perUserFolder(), "/srv/data/PELK-1.2");
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  // Stays set for the rest of this test: the state and config checks further down expect their
  // fallbacks below it too.
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(perUserFolder(), "/home/someone/.local/share/PELK-1.2");
  if (oldData.empty()) unsetenv("XDG_DATA_HOME"); else setenv("XDG_DATA_HOME", oldData.c_str(), 1);
  const std::string oldState = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
  setenv("XDG_STATE_HOME", "/srv/state", 1);
  EXPECT_EQ(userStateFolder(), "/srv/state");
  setenv("XDG_STATE_HOME", "relative/ignored", 1);
  EXPECT_EQ(userStateFolder(), "/home/someone/.local/state");
  if (oldState.empty()) unsetenv("XDG_STATE_HOME"); else setenv("XDG_STATE_HOME", oldState.c_str(), 1);
  {
    test::ScopedEnvironment config("XDG_CONFIG_HOME", "/srv/config");
    EXPECT_EQ(userConfigFolder(), "/srv/config");
  }
  {
    test::ScopedEnvironment config("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(userConfigFolder(), "/home/someone/.config");
  }

  setenv("TMPDIR", "/var/tmp", 1);
  EXPECT_EQ(temporaryFolder(), "/var/tmp");
  unsetenv("TMPDIR");
  EXPECT_EQ(temporaryFolder(), "/tmp");
}

TEST(Folders, ExecutableIsThisTestProgram) {
  // Tied to the name the build gives this program; renaming the test binary means changing it
  // here.
  EXPECT_EQ(executablePath().filename(), "pelk_platform_tests");
  EXPECT_EQ(executableFolder(), executablePath().parent_path());
}

TEST(Folders, PrivateFolderIsOursAloneAndGoesWithItsContent) {
  // Declared outside the block so that the path can still be checked once the folder object is
  // gone.
  std::filesystem::path made;
  {
    const PrivateFolder folder("pelk-private-", "no folder");
    made = folder.path;
    EXPECT_EQ(made.parent_path(), temporaryFolder());
    EXPECT_EQ(std::filesystem::status(made).permissions(), std::filesystem::perms::owner_all);
    // Nested folders make sure that the removal goes all the way down, since a plain rmdir would
    // fail on them.
    std::filesystem::create_directories(made / "inner" / "deeper");
  }
  EXPECT_FALSE(std::filesystem::exists(made));
  // Without a usable temporary folder the constructor has to throw, not settle for some other
  // place.
  setenv("TMPDIR", "/nonexistent-folder", 1);
  EXPECT_THROW(PrivateFolder("pelk-private-", "no folder"), std::runtime_error);
  unsetenv("TMPDIR");
}

// The recovery folders hold the user's work: made private, and refused when someone else could
// reach into them.
TEST(Folders, PrivateFoldersAreMadeOursAloneOrRefused) {
  const test::TempFolder temp;
  namespace fs = std::filesystem;
  // Neither a nor b exists yet, so the parents have to be made as well.
  const fs::path made = temp.path / "a" / "b" / "private";
  requirePrivateFolder(made, "refused");
  EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
  requirePrivateFolder(made, "refused");  // an existing private folder is fine

  const fs::path open = temp.path / "open";
  fs::create_directory(open);
  // Set explicitly, because the creation mask would have taken bits away from the new folder.
  fs::permissions(open, fs::perms::all);
  const fs::path link = temp.path / "link";
  // The link leads to the folder accepted above, so it can be refused only for being a link.
  fs::create_directory_symlink(made, link);
  const fs::path file = temp.write("file", "x");
  fs::path given = temp.path / "given";
  fs::create_directory(given);
  fs::permissions(given, fs::perms::owner_all);
  // The mode is already private, which leaves the foreign owner as the sole reason to refuse.
  // Without root the chown fails, and the emptied path makes the loop skip this entry.
  if (chown(given.c_str(), 65534, 65534) != 0) given.clear();  // only as root
  for (const fs::path& refused : {open, link, file, given}) {
    if (refused.empty()) continue;
    SCOPED_TRACE(refused.filename().string());
    EXPECT_THROW(requirePrivateFolder(refused, "refused"), std::runtime_error);
  }
}

TEST(Folders, EmergencyRecoveryFolderIsNeverASharedName) {
  const test::TempFolder temp;
  namespace fs = std::filesystem;
  const fs::path runtime = temp.path / "runtime";
  fs::create_directory(runtime);
  // Set to a path of its own so that a fallback to the temporary folder would show: no case
  // expects a result below it.
  test::ScopedEnvironment tmp("TMPDIR", (temp.path / "tmp").string());
  test::ScopedEnvironment cache("XDG_CACHE_HOME", (temp.path / "cache").string());
  const fs::path fallback = temp.path / "cache" / "PELK-1.2-Recovery";
  struct Case {
    const char* name;
    std::string runtimeFolder;
    fs::path expected;
  };
  // The runtime folder counts only if it is an absolute path to a folder that exists; otherwise
  // the cache folder is used.
  const Case cases[] = {
      {"runtime folder", runtime.string(), runtime / "PELK-1.2-Recovery"},
      {"no runtime folder", "", fallback},
      {"relative runtime folder", "run", fallback},
      {"missing runtime folder", (temp.path / "missing").string(), fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", c.runtimeFolder);
    EXPECT_EQ(emergencyRecoveryFolder(), c.expected);
  }
}

TEST(SystemFigures, AreReadFromProc) {
  SystemMemory system = systemMemory();
  EXPECT_GT(system.totalBytes, 0u);
  EXPECT_GT(system.availableBytes, 0u);
  EXPECT_LE(system.availableBytes, system.totalBytes);
  ProcessMemory process = processMemory();
  // Both figures come from the one call above, so memory growing between two readings cannot upset
  // the comparison.
  EXPECT_GT(process.residentBytes, 0u);
  EXPECT_GE(process.peakResidentBytes, process.residentBytes);
}

TEST(MonotonicClock, NeverGoesBack) {
  std::int64_t previous = monotonicNanoseconds();
  for (int i = 0; i < 1000; ++i) {
    std::int64_t now = monotonicNanoseconds();
    // Equal values are allowed, as two calls may fall within one tick of the clock.
    EXPECT_GE(now, previous);
    previous = now;
  }
  // The two readings are taken one after the other, hence the half second of tolerance. It still
  // catches a different unit or starting point.
  EXPECT_NEAR(monotonicSeconds(), monotonicNanoseconds() * 1e-9, 0.5);
}

TEST(RandomUuid, IsVersionFourAndUnique) {
  // The 4 is the version digit, and 8, 9, a or b are the digits whose top two bits are 10, the
  // variant. Only lower case passes.
  const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string id = randomUuidText();
    ASSERT_TRUE(std::regex_match(id, shape)) << id;
    seen.insert(id);
  }
  // The set drops duplicates, so one repeated id would leave 999.
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace pelk
