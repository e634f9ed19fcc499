#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelk {

struct Project;
struct WorkspaceText;

// Where one recovery copy goes: its store's folder and identifier, and its number.
struct RecoveryCopyPlace {
  std::filesystem::path folder;
  std::string instanceId;
  std::int32_t number = 0;
};

// Writes the store's marker, then the copy "recovery-<id>-<n>.pelk" (without a "workspace"
// member when the text is empty), then prunes: five own copies, thirty in all, never the copies
// of a copy that still runs. Returns the copy's path; throws when the marker or the copy cannot
// be written. A failed pruning leaves the copy written and is only logged. It touches nothing but
// the folder, so a worker thread may write while the interface goes on.
std::filesystem::path writeRecoveryCopy(const RecoveryCopyPlace& place, const Project& project,
                                        const WorkspaceText& workspace);

// Automatic copies of the open project in one folder that every running copy of the program
// shares. Each store has its own identifier; its marker "<id>.active" names the owning process,
// so that another copy can tell the copies of a copy that ended abnormally from those of one
// that still runs. Interface thread only.
struct RecoveryStore {
  std::filesystem::path folder;
  std::string instanceId;     // a fresh newUuid
  std::int32_t copyCount = 0;  // copies asked of this store so far

  // Creates the folder (mode 0700, with its parents) and draws the identifier; throws when the
  // folder cannot be made or is not this user's alone.
  explicit RecoveryStore(std::filesystem::path folder);

  std::filesystem::path markerPath() const;
  // The place of the next copy; its number is used up even when that copy is never written.
  RecoveryCopyPlace nextCopy();
  // writeRecoveryCopy at the next place.
  std::filesystem::path write(const Project& project, const std::string& workspaceText);
  std::filesystem::path write(const Project& project, const WorkspaceText& workspace);
  // A copy holding the file's bytes as they are, as written by writeRecoveryCopy but without
  // writing the marker: the file's previous version is no unsaved work, so a save killed while
  // it runs leaves no offer of it. A file that is not a regular one of at most the project size
  // limit is refused.
  std::filesystem::path writeCopyOf(const std::filesystem::path& file);
  // Deletes this store's marker; failures are ignored.
  void removeMarker() const;
  // Deletes every marker of the folder whose process no longer runs.
  void removeStaleMarkers() const;
  // Deletes what ended runs left behind with nothing to offer: the temporary files of copies and
  // markers they were writing, and markers of processes that no longer run and left no copy.
  // Markers of running processes stay, and so does anything of a save still under way.
  void removeLeftovers() const;
};

inline constexpr const char* kRecoveryMarkerFailed = "Recovery marker could not be written.";
inline constexpr const char* kRecoveryFolderNotPrivate =
    "The recovery folder cannot be made private to this user.";

// What a marker holds: the owner's process id (0 when missing or unreadable) and, when written
// by this program, the process's start time.
struct RecoveryMarker {
  std::uint64_t pid = 0;
  std::optional<std::uint64_t> startTime;
};
RecoveryMarker readRecoveryMarker(const std::filesystem::path& marker);
bool recoveryOwnerRunning(const RecoveryMarker& marker);

// The identifier a copy's file name gives its owner: the text after "recovery-" up to the last
// "-" (the copy number), or all of it when no "-" follows.
std::string recoveryCopyOwner(const std::filesystem::path& copy);

// True when the folder holds a marker whose process does not run.
bool hasStaleRecoverySession(const std::filesystem::path& folder);
// The folder's copies, newest first.
std::vector<std::filesystem::path> listRecoveryCopies(const std::filesystem::path& folder);

}  // namespace pelk
