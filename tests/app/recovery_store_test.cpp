/*
 * Exercises the recovery folder on a real temporary directory: numbered project copies, and one
 * ".active" marker per instance that names its process. A store writes its marker along with a
 * project copy, and later starts read the markers to tell copies of a running program from those
 * left by an ended one. That distinction decides which copies are pruned, which markers are stale
 * and which leftovers go. The tests play the other instances themselves, by writing markers with
 * this process's id for a running one and an impossible id for an ended one.
 */
#include "app/recovery_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>

#include "app_fixtures.hpp"
#include "files/project_document.hpp"
#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "platform/process.hpp"
#include "platform/safe_file.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using testing::testPlan;

constexpr long kEndedPid = 4194304 + 17;  // above the kernel's largest process id

// Takes in every entry, directories too, so a comparison with the result also catches files nobody
// expected. The set makes the order of the directory listing irrelevant.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

std::string copyName(const std::string& owner, int number) {
  return "recovery-" + owner + "-" + std::to_string(number) + ".pelk";
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before a store reads it. The folder must already exist; a failed write is not reported here.
void writeMarker(const fs::path& folder, const std::string& owner, const std::string& text) {
  std::ofstream(folder / (owner + ".active"), std::ios::binary) << text;
}

// Process id and start time, separated by a blank. The start time is what tells this process from
// another one that gets the same id.
std::string liveMarkerText() {
  return std::to_string(getpid()) + " " + std::to_string(*processStartTime(getpid()));
}

TEST(RecoveryStore, NumbersItsCopiesAndNamesItsProcessInTheMarker) {
  const test::TempFolder temp;
  // Neither "state" nor "Recovery" exists yet, so the constructor has to create both levels, the
  // last one open to its owner only.
  const fs::path folder = temp.path / "state" / "Recovery";
  RecoveryStore store(folder);
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(store.instanceId.size(), 36u);
  EXPECT_EQ(store.markerPath(), folder / (store.instanceId + ".active"));

  const Project plan = testPlan();
  const fs::path first = store.write(plan, R"({"version":1})");
  EXPECT_EQ(first, folder / copyName(store.instanceId, 1));
  const ProjectDocument document = readProjectDocument(first);
  EXPECT_EQ(projectToJson(document.project), projectToJson(plan));
  EXPECT_EQ(document.workspace, nlohmann::json({{"version", 1}}));

  const RecoveryMarker marker = readRecoveryMarker(store.markerPath());
  EXPECT_EQ(marker.pid, std::uint64_t(getpid()));
  EXPECT_EQ(marker.startTime, processStartTime(getpid()));
  EXPECT_TRUE(recoveryOwnerRunning(marker));

  // Without workspace text the copy has no workspace.
  const fs::path second = store.write(plan, "");
  EXPECT_EQ(second, folder / copyName(store.instanceId, 2));
  EXPECT_TRUE(readProjectDocument(second).workspace.is_null());

  // A marker that cannot be written stops the copy, and its number is used up.
  store.removeMarker();
  EXPECT_FALSE(fs::exists(store.markerPath()));
  // A directory in the marker's place makes writing the marker fail whatever rights the test runs
  // with. The marker file has to be removed first, or the directory could not be created under
  // that name.
  fs::create_directory(store.markerPath());
  try {
    store.write(plan, "");
    ADD_FAILURE() << "expected a refusal";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), kRecoveryMarkerFailed);
  }
  EXPECT_FALSE(fs::exists(folder / copyName(store.instanceId, 3)));
  fs::remove(store.markerPath());
  // The failed attempt took number 3, so this copy gets 4. It also needs the blocking directory
  // gone, since the write puts the marker back.
  EXPECT_EQ(store.write(plan, ""), folder / copyName(store.instanceId, 4));

  // A second store of the same folder is another instance.
  RecoveryStore other(folder);
  EXPECT_NE(other.instanceId, store.instanceId);
  EXPECT_EQ(other.write(plan, ""), folder / copyName(other.instanceId, 1));
}

TEST(RecoveryStore, RefusesAFolderOthersCanEnter) {
  const test::TempFolder temp;
  const fs::path open = temp.path / "open";
  fs::create_directory(open);
  // Set in a separate step because the process's umask can narrow the rights a new directory gets.
  fs::permissions(open, fs::perms::all);
  // The braces matter: with parentheses, the statement would declare a variable named "open"
  // instead of building a store from the path.
  EXPECT_THROW(RecoveryStore{open}, std::runtime_error);
  const fs::path file = temp.write("file", "x");
  // No folder can be created below a regular file, so this covers a failing creation rather than
  // wrong rights.
  EXPECT_THROW(RecoveryStore{file / "Recovery"}, std::runtime_error);
}

TEST(RecoveryStore, KeepsItsFiveNewestCopies) {
  const test::TempFolder temp;
  RecoveryStore store(temp.path / "Recovery");
  for (int i = 0; i < 6; ++i) store.write(testPlan(), "");
  // Six writes leave numbers 2 to 6 and the marker. Comparing the whole folder also shows that no
  // temporary file stays behind.
  std::set<std::string> expected = {store.instanceId + ".active"};
  for (int n = 2; n <= 6; ++n) expected.insert(copyName(store.instanceId, n));
  EXPECT_EQ(namesIn(store.folder), expected);
}

// Beyond the thirty newest copies, only those of a copy of the program that still runs stay.
TEST(RecoveryStore, KeepsThirtyCopiesButNeverThoseOfARunningInstance) {
  const test::TempFolder temp;
  RecoveryStore store(temp.path / "Recovery");
  const fs::path& folder = store.folder;
  writeMarker(folder, "live", liveMarkerText());
  writeMarker(folder, "ended", std::to_string(kEndedPid));
  writeMarker(folder, "reused", std::to_string(getpid()) + " 1");  // our id, another start
  writeMarker(folder, "zero", "0");
  writeMarker(folder, "text", "pid");

  // Ranks 2 to 40, newest first; the copy about to be written is rank 1.
  std::vector<std::string> ranked;
  // These 18 and the 11 of the next line fill ranks 2 to 30, so with the new copy the limit of
  // thirty is reached exactly. From rank 31 on, the owner's marker decides.
  for (int n = 1; n <= 18; ++n) ranked.push_back(copyName("live", n));
  for (int n = 1; n <= 11; ++n) ranked.push_back(copyName("ended", n));
  ranked.push_back(copyName("live", 19));        // rank 31
  ranked.push_back(copyName("live", 20));        // rank 32
  ranked.push_back(copyName("ended", 12));       // rank 33
  ranked.push_back(copyName("reused", 1));       // rank 34
  ranked.push_back(copyName("zero", 1));         // rank 35
  ranked.push_back(copyName("missing", 1));      // rank 36
  ranked.push_back("recovery-text.pelk");        // rank 37, owner "text"
  // The store's own copies get no protection from its running process here: with the new one they
  // are four, below its limit of five, and still ranks 38 to 40 are expected to go.
  for (int n = 101; n <= 103; ++n) ranked.push_back(copyName(store.instanceId, n));  // 38 to 40
  ASSERT_EQ(ranked.size(), 39u);
  const auto now = fs::file_time_type::clock::now();
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    const fs::path copy = temp.write("Recovery/" + ranked[i], "{}");
    // Rank 2 is 10 minutes old and each further rank one minute older, so the copy written below
    // is the newest and no two times are equal.
    fs::last_write_time(copy, now - std::chrono::minutes(10 + int(i)));
  }
  // Files that are not copies are never listed nor deleted, however old.
  const std::vector<std::string> others = {"Recovery-a-1.pelk", "recovery-a-1.PELK",
                                           "recovery-a-1.json", "notes.txt"};
  for (const std::string& name : others) {
    fs::last_write_time(temp.write("Recovery/" + name, "{}"), now - std::chrono::hours(99));
  }
  // The name fits a copy, but a directory must be neither listed nor deleted.
  fs::create_directory(folder / "recovery-dir-1.pelk");

  // Pruning happens as part of this write, so the markers and the aged files all have to be in
  // place before it.
  const fs::path written = store.write(testPlan(), "");
  const std::vector<fs::path> listed = listRecoveryCopies(folder);
  std::vector<std::string> expected = {written.filename()};
  // 31 entries and the new copy make 32, two more than thirty: "live" 19 and 20 stay because their
  // owner runs, while "ended" 12 at rank 33 goes.
  expected.insert(expected.end(), ranked.begin(), ranked.begin() + 31);  // ranks 2 to 32
  std::vector<std::string> kept;
  for (const fs::path& copy : listed) kept.push_back(copy.filename());
  EXPECT_EQ(kept, expected);
  for (const std::string& name : others) EXPECT_TRUE(fs::exists(folder / name)) << name;
  EXPECT_TRUE(fs::is_directory(folder / "recovery-dir-1.pelk"));
}

TEST(RecoveryStore, OwnerIsTheIdentifierInTheName) {
  struct Case {
    const char* name;
    const char* owner;
  };
  // Only a number after the last dash is cut off, so dashes inside the identifier survive: "a-b-3"
  // gives "a-b". A name without a number keeps its whole middle part, and an empty one gives an
  // empty owner instead of an error.
  const Case cases[] = {
      {"recovery-abc.pelk", "abc"},
      {"recovery-0f6c2a4e-3b7d-4c1a-9e2f-8a5b6c7d8e9f-12.pelk",
       "0f6c2a4e-3b7d-4c1a-9e2f-8a5b6c7d8e9f"},
      {"recovery-a-b-3.pelk", "a-b"},
      {"recovery-.pelk", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(recoveryCopyOwner(c.name), c.owner);
  }
}

TEST(RecoveryStore, MarkersTellEndedInstancesFromRunningOnes) {
  const test::TempFolder temp;
  struct Case {
    const char* name;
    std::string text;
    bool running;
  };
  // An id alone is enough to count as running. Where a start time follows, it must match as well,
  // so this process's id with start 7 counts as ended. Unreadable text and zero count as ended
  // too.
  const Case cases[] = {
      {"this process", liveMarkerText(), true},
      {"this process, id only", std::to_string(getpid()), true},
      {"blanks before the id", "  \n" + std::to_string(getpid()), true},
      {"ended process", std::to_string(kEndedPid), false},
      {"id taken again by a later process", std::to_string(getpid()) + " 7", false},
      {"zero", "0", false},
      {"empty", "", false},
      {"text", "running", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path marker = temp.write("marker.active", c.text);
    EXPECT_EQ(recoveryOwnerRunning(readRecoveryMarker(marker)), c.running);
  }
  // A missing marker reads like an empty one and does not throw.
  EXPECT_FALSE(recoveryOwnerRunning(readRecoveryMarker(temp.path / "missing.active")));
}

TEST(RecoveryStore, StaleSessionsAreFoundAndTheirMarkersRemoved) {
  const test::TempFolder temp;
  RecoveryStore store(temp.path / "Recovery");
  EXPECT_FALSE(hasStaleRecoverySession(store.folder));
  store.write(testPlan(), "");  // this store's marker names a running process
  writeMarker(store.folder, "live", liveMarkerText());
  EXPECT_FALSE(hasStaleRecoverySession(store.folder));
  writeMarker(store.folder, "ended", std::to_string(kEndedPid));
  // A marker without any id counts as stale, just like one that names an ended process.
  writeMarker(store.folder, "empty", "");
  EXPECT_TRUE(hasStaleRecoverySession(store.folder));

  store.removeStaleMarkers();
  EXPECT_FALSE(hasStaleRecoverySession(store.folder));
  EXPECT_TRUE(fs::exists(store.markerPath()));
  EXPECT_TRUE(fs::exists(store.folder / "live.active"));
  EXPECT_FALSE(fs::exists(store.folder / "ended.active"));
  EXPECT_FALSE(fs::exists(store.folder / "empty.active"));
}

// The previous version a save copies is no unsaved work: the copy leaves no marker where none
// was, so a save killed while it runs is not offered at the next start; one that was there
// stays.
TEST(RecoveryStore, ACopyOfAFileWritesNoMarker) {
  const test::TempFolder temp;
  RecoveryStore store(temp.path / "Recovery");
  const fs::path file = temp.write("plan.pelk", projectToJson(testPlan()));
  const fs::path backup = store.writeCopyOf(file);
  EXPECT_EQ(readFileBytes(backup, 1 << 20), readFileBytes(file, 1 << 20));
  EXPECT_FALSE(fs::exists(store.markerPath()));
  store.write(testPlan(), "");
  // The marker now exists from the write above, and copying a file must leave it in place.
  store.writeCopyOf(file);
  EXPECT_EQ(readRecoveryMarker(store.markerPath()).pid, std::uint64_t(getpid()));
}

// What ended runs leave with nothing to offer goes; what a running copy of the program is
// writing, and the marker of an ended run that left a copy, stay.
TEST(RecoveryStore, LeftoversOfEndedRunsGoAndNothingOfARunningOne) {
  const test::TempFolder temp;
  RecoveryStore store(temp.path / "Recovery");
  const fs::path& folder = store.folder;
  const std::string id = ".tmp-0c9e8a4e-5b7d-4f0e-9a1c-2b3d4e5f6a7b";
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
  struct Case {
    std::string name;
    bool stays;
  };
  const Case cases[] = {
      {copyName("killed", 1) + id, false},  // a copy killed while it was written
      {"killed.active", false},             // its marker, with no copy
      {"killed.active" + id, false},
      {copyName("crashed", 2), true},        // a copy to offer
      {"crashed.active", true},
      {"live.active", true},                 // a running copy that has written nothing yet
      {copyName("live", 1) + id, true},      // held by its save
      {"notes.txt" + id, true},              // not a copy's
  };
  for (const Case& c : cases) {
    // True only for finished markers. "killed.active" with the temporary suffix does not end in
    // ".active", so it gets "{}" as its text like the copies.
    const bool marker = c.name.ends_with(".active");
    temp.write("Recovery/" + c.name,
               marker && c.name.starts_with("live") ? liveMarkerText()
               : marker                             ? std::to_string(kEndedPid)
                                                    : std::string("{}"));
    fs::last_write_time(folder / c.name, earlier);
  }
  // Stands in for a save in progress. A flock lock belongs to the open file, so another open of
  // the same file conflicts with it even within this process, which lets one test play both sides.
  // LOCK_NB makes a lock that is already taken fail the test instead of hanging it.
  const int save = ::open((folder / (copyName("live", 1) + id)).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(save, LOCK_EX | LOCK_NB), 0);
  // Has to run while the lock is held; once the descriptor is closed, nothing marks the temporary
  // file as in use.
  store.removeLeftovers();
  ::close(save);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(folder / c.name), c.stays);
  }
}

TEST(RecoveryStore, ListsNewestFirstAndOneStoresEqualTimesByNumber) {
  const test::TempFolder temp;
  RecoveryStore store(temp.path / "Recovery");
  const auto now = fs::file_time_type::clock::now();
  // Created out of order and given the same time, so only the number can sort them. It must
  // compare as a number: by text, 10 would land between 2 and 1 instead of ahead of 3.
  for (int n : {3, 1, 10, 2}) {
    fs::last_write_time(temp.write("Recovery/" + copyName("a", n), "{}"), now);
  }
  // One second newer, so it comes first although its number is the lowest: time goes before
  // number.
  fs::last_write_time(temp.write("Recovery/" + copyName("b", 1), "{}"),
                      now + std::chrono::seconds(1));
  std::vector<std::string> order;
  for (const fs::path& copy : listRecoveryCopies(store.folder)) order.push_back(copy.filename());
  EXPECT_EQ(order, (std::vector<std::string>{copyName("b", 1), copyName("a", 10), copyName("a", 3),
                                             copyName("a", 2), copyName("a", 1)}));
  // A missing folder is an error, not an empty list.
  EXPECT_THROW(listRecoveryCopies(temp.path / "missing"), fs::filesystem_error);
}

}  // namespace
}  // namespace pelk
