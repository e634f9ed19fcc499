/*
 * Keeps recovery copies and owner markers in a folder that several processes share without a lock.
 * A write goes marker first, then copy, then pruning, so that other processes can see the owner
 * runs before its copy appears. A copy's file name leads to its owner, the owner to a marker, and
 * the marker to a process id and start time that tell whether the owner still runs. Pruning and
 * cleaning rest on that chain and on the newest-first listing, and they tolerate files that vanish
 * meanwhile.
 */
#include "app/recovery_store.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "app/error_report.hpp"
#include "files/project_file.hpp"
#include "model/identifiers.hpp"
#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "platform/safe_file.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCopyPrefix = "recovery-";
constexpr const char* kCopyExtension = ".pelk";
constexpr const char* kMarkerExtension = ".active";
constexpr int kOwnCopiesKept = 5;
constexpr std::size_t kCopiesKept = 30;
constexpr std::size_t kMarkerBytes = 256;

// Expects a bare file name, not a path: the prefix is compared from the first character.
bool isCopyName(const fs::path& name) {
  const std::string text = name.string();
  return name.extension() == kCopyExtension && text.size() >= kCopyPrefix.size() &&
         text.starts_with(kCopyPrefix);
}

bool isMarkerName(const fs::path& name) { return name.extension() == kMarkerExtension; }

// Entries of the folder, in the order the file system gives them; an unreadable folder raises.
template <typename Visit>
void forEachEntry(const fs::path& folder, Visit visit) {
  fs::directory_iterator entries(folder);
  for (const fs::directory_entry& entry : entries) visit(entry);
}

// Takes leading white space and one decimal number off the front of the caller's view, so repeated
// calls walk through the text: "412 9071" gives 412, then 9071, then nothing. A sign, a letter or
// a value beyond 64 bits gives nothing.
std::optional<std::uint64_t> readNumber(std::string_view& text) {
  while (!text.empty() && std::string_view(" \t\n\v\f\r").find(text.front()) != std::string_view::npos)
    text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  text.remove_prefix(std::size_t(end - text.data()));
  return value;
}

// The number after the owner in a copy's name; 0 when it has none.
std::uint64_t copyNumber(const fs::path& copy) {
  const std::string stem = copy.stem().string();
  const std::size_t dash = stem.rfind('-');
  std::uint64_t number = 0;
  // The prefix ends in a dash of its own at index 8, which must not count. "recovery-ab-12" has
  // its last dash at 11 and gives 12; "recovery-ab" has only the one at 8 and stays 0.
  if (dash != std::string::npos && dash >= kCopyPrefix.size())
    std::from_chars(stem.data() + dash + 1, stem.data() + stem.size(), number);
  return number;
}

std::string markerText() {
  std::string text = std::to_string(currentProcessId());
  // The system may give an ended process's id to a new one; the start time tells them apart. When
  // it is unknown, the marker holds the id alone.
  if (const auto started = processStartTime(long(currentProcessId())))
    text += " " + std::to_string(*started);
  return text;
}

// The temporary files of ended saves, and the markers of ended processes that left no copy.
void removeLeftoversIn(const fs::path& folder) {
  removeLeftoverTemporaries(folder, [](std::string_view target) {
    return isCopyName(fs::path(target)) || isMarkerName(fs::path(target));
  });
  // The owners are gathered first because an ended owner's marker must stay while it has a copy:
  // hasStaleRecoverySession finds the session by it. A marker without a copy may also belong to a
  // save that has not reached its copy yet, which the running check below spares.
  std::set<std::string> owners;
  for (const fs::path& copy : listRecoveryCopies(folder)) owners.insert(recoveryCopyOwner(copy));
  forEachEntry(folder, [&](const fs::directory_entry& entry) {
    const fs::path name = entry.path().filename();
    if (!isMarkerName(name) || owners.contains(name.stem().string())) return;
    if (recoveryOwnerRunning(readRecoveryMarker(entry.path()))) return;
    std::error_code ignored;
    fs::remove(entry.path(), ignored);
  });
}

// Five own copies, then thirty in all; beyond the thirty newest, the copies of another store
// stay while its process runs.
void pruneCopies(const fs::path& folder, const std::string& instanceId) {
  // The closing dash keeps an identifier that merely begins with this one from matching. The list
  // is newest first, so with seven own copies the sixth and seventh are removed.
  const std::string own = std::string(kCopyPrefix) + instanceId + "-";
  int ownSeen = 0;
  std::error_code ignored;
  for (const fs::path& copy : listRecoveryCopies(folder))
    if (copy.filename().string().starts_with(own) && ++ownSeen > kOwnCopiesKept)
      fs::remove(copy, ignored);

  // Listed again, since the first pass may have deleted some. With 32 copies left, only indices 30
  // and 31 are looked at, and those of running owners stay, so the folder can hold more than
  // thirty.
  const std::vector<fs::path> copies = listRecoveryCopies(folder);
  for (std::size_t i = kCopiesKept; i < copies.size(); ++i) {
    const std::string owner = recoveryCopyOwner(copies[i]);
    if (owner != instanceId &&
        recoveryOwnerRunning(readRecoveryMarker(folder / (owner + kMarkerExtension))))
      continue;
    fs::remove(copies[i], ignored);
  }
  // Runs last because the pruning may have taken an ended owner's last copy, which leaves its
  // marker with nothing to offer.
  removeLeftoversIn(folder);
}

// The marker first (unless told otherwise), then the copy that `save` writes at the place's path,
// then the pruning.
template <typename Save>
fs::path writeCopyAt(const RecoveryCopyPlace& place, bool withMarker, Save&& save) {
  const fs::path target = place.folder / fmt::format("{}{}-{}{}", kCopyPrefix, place.instanceId,
                                                     place.number, kCopyExtension);
  // Replaced in one step: a half-written marker would read as an ended copy, and another copy
  // of the program could then prune ours.
  try {
    if (withMarker)
      replaceFileSafely(place.folder / (place.instanceId + kMarkerExtension), markerText());
  } catch (const std::exception&) {
    throw std::runtime_error(kRecoveryMarkerFailed);
  }
  // A failed save passes its exception on; the marker written before it stays.
  save(target);
  try {
    pruneCopies(place.folder, place.instanceId);
  } catch (const std::exception& failure) {
    // The copy exists: reporting a failed copy would only bring another one at the next check.
    recordDiagnostics(fmt::format("Recovery copies could not be pruned: {}\n", failure.what()));
  }
  return target;
}

}  // namespace

fs::path writeRecoveryCopy(const RecoveryCopyPlace& place, const Project& project,
                           const WorkspaceText& workspace) {
  return writeCopyAt(place, true,
                     [&](const fs::path& target) { saveProjectFile(project, target, workspace); });
}

RecoveryStore::RecoveryStore(fs::path folderPath)
    : folder(std::move(folderPath)), instanceId(newUuid()) {
  // Checks the member, as the parameter has been moved from by now.
  requirePrivateFolder(folder, kRecoveryFolderNotPrivate);
}

fs::path RecoveryStore::markerPath() const { return folder / (instanceId + kMarkerExtension); }

// Counts before use, so the first copy is number 1.
RecoveryCopyPlace RecoveryStore::nextCopy() { return {folder, instanceId, ++copyCount}; }

fs::path RecoveryStore::write(const Project& project, const std::string& workspaceText) {
  const RecoveryCopyPlace place = nextCopy();
  return writeRecoveryCopy(place, project, checkedWorkspaceText(workspaceText));
}

fs::path RecoveryStore::write(const Project& project, const WorkspaceText& workspace) {
  return writeRecoveryCopy(nextCopy(), project, workspace);
}

// The copy counts towards the same limits as the automatic ones, so writing it can push out older
// copies.
fs::path RecoveryStore::writeCopyOf(const fs::path& file) {
  return writeCopyAt(nextCopy(), false, [&](const fs::path& target) {
    copyFileSafely(file, target, kMaxProjectFileBytes);
  });
}

// Without its marker this store no longer counts as a stale session once the process ends; its
// copies stay in the folder. A marker that was never written is no error.
void RecoveryStore::removeMarker() const {
  std::error_code ignored;
  fs::remove(markerPath(), ignored);
}

// Goes further than removeLeftovers: a marker goes even when its ended owner left copies. Those
// copies remain listed, but no longer make hasStaleRecoverySession true.
void RecoveryStore::removeStaleMarkers() const {
  forEachEntry(folder, [](const fs::directory_entry& entry) {
    if (!isMarkerName(entry.path().filename())) return;
    if (recoveryOwnerRunning(readRecoveryMarker(entry.path()))) return;
    std::error_code ignored;
    fs::remove(entry.path(), ignored);
  });
}

void RecoveryStore::removeLeftovers() const { removeLeftoversIn(folder); }

// "412 9071" gives process 412 started at 9071, and "412" leaves the start time empty. A failed
// read or a text without a leading number gives pid 0, which counts as not running.
RecoveryMarker readRecoveryMarker(const fs::path& marker) {
  const FileBytes file = readRegularFile(marker, kMarkerBytes);
  if (file.failure != ReadFailure::none) return {};
  std::string_view text = file.bytes;
  RecoveryMarker result;
  const auto pid = readNumber(text);
  if (!pid) return {};
  result.pid = *pid;
  result.startTime = readNumber(text);
  return result;
}

bool recoveryOwnerRunning(const RecoveryMarker& marker) {
  // The bound comes before the cast because long may have 32 bits, where 4294967297 would turn
  // into process 1.
  if (marker.pid == 0 || marker.pid > std::uint64_t(INT_MAX)) return false;
  return processRunning(long(marker.pid), marker.startTime);
}

std::string recoveryCopyOwner(const fs::path& copy) {
  const std::string stem = copy.stem().string();
  if (stem.size() <= kCopyPrefix.size()) return {};
  const std::size_t dash = stem.rfind('-');
  // The last dash is the one that counts, since the identifier may hold dashes itself:
  // "recovery-a-b-12" belongs to "a-b", and "recovery-ab" to "ab".
  if (dash == std::string::npos || dash < kCopyPrefix.size()) return stem.substr(kCopyPrefix.size());
  return stem.substr(kCopyPrefix.size(), dash - kCopyPrefix.size());
}

bool hasStaleRecoverySession(const fs::path& folder) {
  bool stale = false;
  fs::directory_iterator entries(folder);
  for (const fs::directory_entry& entry : entries) {
    if (!isMarkerName(entry.path().filename())) continue;
    // One ended owner is enough. A marker that cannot be read counts as ended too.
    if (!recoveryOwnerRunning(readRecoveryMarker(entry.path()))) {
      stale = true;
      break;
    }
  }
  return stale;
}

std::vector<fs::path> listRecoveryCopies(const fs::path& folder) {
  struct Copy {
    fs::path path;
    fs::file_time_type written;
  };
  std::vector<Copy> copies;
  forEachEntry(folder, [&](const fs::directory_entry& entry) {
    if (!isCopyName(entry.path().filename())) return;
    std::error_code error;
    // The link itself is examined, not its target, so a symbolic link named like a copy is left
    // out.
    const fs::file_status status = entry.symlink_status(error);
    if (error == std::errc::no_such_file_or_directory) return;
    // Other errors end the listing: with a copy silently left out, removeLeftoversIn could take
    // its ended owner for one without copies and delete the marker.
    if (error) throw fs::filesystem_error("Cannot read a recovery copy's type", entry.path(), error);
    if (!fs::is_regular_file(status)) return;
    const fs::file_time_type written = fs::last_write_time(entry.path(), error);
    // Another copy of the program may prune between the listing and this read.
    if (error == std::errc::no_such_file_or_directory) return;
    if (error) throw fs::filesystem_error("Cannot read a recovery copy's time", entry.path(), error);
    copies.push_back({entry.path(), written});
  });
  // A file system whose clock is coarser than a burst of copies gives them equal times; one
  // store's copies then still come newest first by their numbers.
  std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
    if (a.written != b.written) return a.written > b.written;
    if (recoveryCopyOwner(a.path) != recoveryCopyOwner(b.path)) return a.path < b.path;
    // Compared as numbers, copy 10 comes before copy 9; as text, 9 would pass for the newer one.
    return copyNumber(a.path) > copyNumber(b.path);
  });
  std::vector<fs::path> paths;
  paths.reserve(copies.size());
  for (Copy& copy : copies) paths.push_back(std::move(copy.path));
  return paths;
}

}  // namespace pelk
