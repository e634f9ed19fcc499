#pragma once
#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelk {

struct SafeWriteOptions {
  // Keep the previous file as target + backupSuffix (see backupSibling) before it is replaced.
  bool keepBackup = false;
  std::string_view backupSuffix = ".bak";
  // The permissions of a file that did not exist before; none: those the creation mask leaves.
  std::optional<unsigned> newFilePermissions = std::nullopt;
};

// Why the file system refused a step, where the user acts on it.
enum class FileFailureCause { other, diskFull, nameTooLong };

// What the safe replacement throws for a step the file system refused.
struct FileStepError : std::runtime_error {
  FileStepError(const std::string& message, FileFailureCause cause)
      : std::runtime_error(message), cause(cause) {}
  FileFailureCause cause = FileFailureCause::other;
};

// Writes bytes to a sibling created exclusively, flushes it to disk, renames it over the target
// and flushes the folder. On any failure the previous file is untouched, the temporary file is
// removed and std::runtime_error (a FileStepError where the file system refused) says what
// failed, its message starting with the step: "Cannot
// create", "Cannot write", "Cannot flush", "Cannot close" or "Cannot replace".
//
// A symbolic link is written through: its final target is replaced and the link stays; a link
// owned neither by the user nor by the owner of its folder is refused as "Cannot create". Only a
// regular file is replaced (anything else is refused as "Cannot create"), and the new file and the
// backup take the previous file's permissions. The backup replaces whatever entry has its name
// (a link there is replaced, never followed); a folder of that name is refused as "Cannot back
// up". A file name over 255 bytes, or a path the file system finds too long at any step, is
// refused as "File name too long". Temporary siblings of the same target that an earlier run of
// this program left behind (our name pattern, our user, older than this process, held by no
// save: a save holds its temporary locked until it is renamed or removed) are removed first.
void replaceFileSafely(const std::filesystem::path& target, std::string_view bytes,
                       const SafeWriteOptions& options = {});

// Removes the temporary siblings in `folder` that saves left behind, by the rule of
// replaceFileSafely, of the targets named (as cut within the name limit) that `of` takes.
void removeLeftoverTemporaries(const std::filesystem::path& folder,
                               const std::function<bool(std::string_view target)>& of);

// Flushes a folder's entries (a rename into it) to the disk; a folder that cannot be opened is
// left as it is.
void syncFolder(const std::filesystem::path& folder);

// replaceFileSafely of the pieces written one after the other, never joined in memory.
void replaceFileSafely(const std::filesystem::path& target,
                       std::span<const std::string_view> pieces,
                       const SafeWriteOptions& options = {});

// replaceFileSafely of target with the bytes of the regular file `source` (at most maxBytes),
// copied without holding them all in memory. A source that cannot be copied is refused as
// "Cannot copy".
void copyFileSafely(const std::filesystem::path& source, const std::filesystem::path& target,
                    std::uintmax_t maxBytes);

// The temporary sibling's name for `target`: target + ".tmp-" + `id`, with the file name cut (at
// a character boundary) so that the whole name stays within the 255-byte limit of a name.
std::filesystem::path temporarySibling(const std::filesystem::path& target, std::string_view id);

// The backup's name for `target`: target + `suffix`, with the file name cut (at a character
// boundary) so that the whole name stays within the 255-byte limit and differs from the target's.
std::filesystem::path backupSibling(const std::filesystem::path& target, std::string_view suffix);

enum class ReadFailure { none, cannotOpen, notRegularFile, tooLarge, cannotRead };

struct FileBytes {
  std::string bytes;
  ReadFailure failure = ReadFailure::none;
  // Why the open failed (cannotOpen): the path names nothing, may not be read, or is too long.
  enum class OpenRefusal { none, missing, denied, nameTooLong, other };
  OpenRefusal openRefusal = OpenRefusal::none;
  bool folder = false;  // notRegularFile: the path names a folder
};

// The whole content of a regular file of at most maxBytes. The file is opened without blocking
// and its type checked on the opened file, so a FIFO, a device or a folder is refused, never
// waited on or read endlessly.
FileBytes readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

// The bytes of a regular file of at most maxBytes, checked as readRegularFile checks it, read in
// order by each call of the returned function into its buffer (0 at the end of the file). Throws
// std::runtime_error naming the path when the file cannot be opened, is not a regular file or is
// too large, and the function throws when a read fails. The file is closed with the function's
// last copy.
std::function<std::size_t(char* buffer, std::size_t capacity)> regularFileReader(
    const std::filesystem::path& path, std::size_t maxBytes);

// readRegularFile that throws std::runtime_error naming the path on any failure.
std::string readFileBytes(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace pelk
