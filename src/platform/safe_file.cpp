#include "platform/safe_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fmt/core.h>

#include "platform/random_id.hpp"
#include "platform/utf8.hpp"

namespace pelk {
namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kIdBytes = 36;  // a UUID text
constexpr int kMaxLinkHops = 40;
constexpr std::size_t kCopyChunkBytes = 1 << 20;
constexpr const char* kTemporaryMark = ".tmp-";

// A temporary sibling last written before this moment belongs to an earlier run.
const std::filesystem::file_time_type kProcessStart = std::filesystem::file_time_type::clock::now();

FileStepError nameTooLong(const std::filesystem::path& path) {
  return FileStepError(fmt::format("File name too long: {}", path.string()),
                       FileFailureCause::nameTooLong);
}

// A name the file system cannot hold says so whatever step found it: the user must change the
// name, not close other applications.
FileStepError fileError(const char* what, const std::filesystem::path& path, int code) {
  if (code == ENAMETOOLONG) return nameTooLong(path);
  const bool full = code == ENOSPC || code == EDQUOT || code == EFBIG;
  return FileStepError(fmt::format("{} {} ({})", what, path.string(), std::strerror(code)),
                       full ? FileFailureCause::diskFull : FileFailureCause::other);
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Copies what is left to read of `from` into `to`; false with errno set on a failure.
bool copyAll(int from, int to) {
  std::string chunk(kCopyChunkBytes, '\0');
  for (;;) {
    const ssize_t got = ::read(from, chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    if (!writeAll(to, std::string_view(chunk.data(), static_cast<std::size_t>(got)))) return false;
  }
}

// A link is followed only when its owner is the user or the owner of the folder holding it, as
// the kernel's protected-links rule has it for shared folders: a link another user planted in a
// folder they do not own must not turn a save into a write of some other file.
bool mayFollow(const std::filesystem::path& link, uid_t linkOwner) {
  if (linkOwner == ::geteuid()) return true;
  const std::filesystem::path folder = link.parent_path().empty() ? "." : link.parent_path();
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && info.st_uid == linkOwner;
}

// The file that `path` names once its symbolic links are followed; a dangling link names the
// file it would create, as writing through the link would.
std::filesystem::path followLinks(std::filesystem::path path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    if (!mayFollow(path, info.st_uid))
      throw std::runtime_error(
          fmt::format("Cannot create {} (the link belongs to another user)", path.string()));
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(path, error);
    if (error) throw fileError("Cannot create", path, error.value());
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  throw fileError("Cannot create", path, ELOOP);
}

bool isUuidText(std::string_view text) {
  if (text.size() != kIdBytes) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Whether a save still holds the temporary at `path`: each save keeps its temporary locked from
// its creation until it is renamed or removed, and a lock ends with the process that held it.
bool heldBySave(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) return true;  // what cannot be checked is left alone
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// A temporary sibling is a leftover of a save that ended without removing it (a killed run)
// when it is our user's regular file, last written before this process started and held by no
// save. `matches` picks the names looked at.
template <typename Matches>
void removeLeftovers(const std::filesystem::path& folder, Matches&& matches) {
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (!matches(it->path().filename().string())) continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid())
      continue;
    std::error_code ignored;
    if (std::filesystem::last_write_time(it->path(), ignored) < kProcessStart &&
        !heldBySave(it->path()))
      std::filesystem::remove(it->path(), ignored);
  }
}

// The temporary's name pattern: any name, the mark, then an identifier.
bool isTemporaryName(std::string_view name) {
  const std::size_t mark = std::string_view(kTemporaryMark).size();
  return name.size() > kIdBytes + mark &&
         name.substr(name.size() - kIdBytes - mark, mark) == kTemporaryMark &&
         isUuidText(name.substr(name.size() - kIdBytes));
}

// The leftover temporaries of this target's name. A cut name may be shared with another
// target's (the backup's, beside a long name), whose live temporary its save holds.
void removeStaleTemporaries(const std::filesystem::path& target) {
  const std::string name = temporarySibling(target, std::string(kIdBytes, '0')).filename().string();
  const std::string_view prefix = std::string_view(name).substr(0, name.size() - kIdBytes);
  removeLeftovers(target.parent_path().empty() ? "." : target.parent_path(),
                  [&](const std::string& entry) {
                    return entry.size() == name.size() &&
                           entry.compare(0, prefix.size(), prefix) == 0 &&
                           isUuidText(std::string_view(entry).substr(prefix.size()));
                  });
}

// The permissions of the regular file at `path`, nothing when there is none. Anything else in
// its place is refused: only a regular file is replaced.
std::optional<mode_t> previousMode(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    if (errno == ENAMETOOLONG) throw nameTooLong(path);
    throw std::filesystem::filesystem_error("cannot check whether the file exists", path,
                                            std::error_code(errno, std::generic_category()));
  }
  if (!S_ISREG(info.st_mode))
    throw std::runtime_error(fmt::format("Cannot create {} (not a regular file)", path.string()));
  return info.st_mode & 07777;
}

// The backup replaces whatever entry has its name, never what a link there points to; only a
// folder cannot be replaced by a file.
void requireReplaceableBackup(const std::filesystem::path& target,
                              const std::filesystem::path& backup) {
  struct stat info {};
  if (::lstat(backup.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    throw std::runtime_error(fmt::format("Cannot back up {}: a folder named {} is in the way.",
                                         target.string(), backup.filename().string()));
}

// The safe replacement of `target` (links already followed) with what `fill` writes into the new
// file, which gets `mode` when one is given. An `entry` is replaced whatever file it is (a link
// stays unfollowed), and then `mode` must be given.
template <typename Fill>
void replaceWith(const std::filesystem::path& target, std::optional<mode_t> mode,
                 const SafeWriteOptions& options, Fill&& fill, bool entry = false);

// The backup holds the previous file's bytes, copied without holding them all in memory, under
// the previous file's permissions.
void writeBackup(const std::filesystem::path& target, std::string_view suffix) {
  const int source = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (source < 0) throw fileError("Cannot back up", target, errno);
  struct stat info {};
  if (::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(source);
    throw std::runtime_error(fmt::format("Cannot back up {} (not a regular file)", target.string()));
  }
  const std::filesystem::path backup = backupSibling(target, suffix);
  try {
    requireReplaceableBackup(target, backup);
    replaceWith(backup, info.st_mode & 07777, {}, [&](int fd) { return copyAll(source, fd); },
                true);
  } catch (...) {
    ::close(source);
    throw;
  }
  ::close(source);
}

template <typename Fill>
void replaceWith(const std::filesystem::path& target, std::optional<mode_t> mode,
                 const SafeWriteOptions& options, Fill&& fill, bool entry) {
  if (target.filename().string().size() > kMaxNameBytes) throw nameTooLong(target);
  const std::optional<mode_t> previous = entry ? std::nullopt : previousMode(target);
  if (!mode) mode = previous;
  if (!mode && options.newFilePermissions) mode = mode_t(*options.newFilePermissions);
  removeStaleTemporaries(target);

  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = temporarySibling(target, randomUuidText());
    // A private start when the file has permissions to keep: its bytes are never more visible
    // than the previous file's.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) throw fileError("Cannot create", temporary, errno);
  }
  if (fd < 0) throw fileError("Cannot create", temporary, EEXIST);
  // Held until the temporary is renamed or removed, past the checked close of the written file.
  struct Hold {
    int fd = -1;
    ~Hold() {
      if (fd >= 0) ::close(fd);
    }
  } hold;
  if (::flock(fd, LOCK_EX) == 0) hold.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);

  auto fail = [&](const char* what) {
    int code = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw fileError(what, target, code);
  };
  if (mode && ::fchmod(fd, *mode) != 0) fail("Cannot create");
  if (!fill(fd)) fail("Cannot write");
  if (::fsync(fd) != 0) fail("Cannot flush");
  if (::close(fd) != 0) {
    fd = -1;
    fail("Cannot close");
  }
  fd = -1;
  if (options.keepBackup && previous) {
    try {
      writeBackup(target, options.backupSuffix);
    } catch (...) {
      ::unlink(temporary.c_str());
      throw;
    }
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) fail("Cannot replace");
  syncFolder(target.parent_path());
}

}  // namespace

void removeLeftoverTemporaries(const std::filesystem::path& folder,
                               const std::function<bool(std::string_view target)>& of) {
  removeLeftovers(folder, [&](const std::string& entry) {
    return isTemporaryName(entry) &&
           of(std::string_view(entry).substr(0, entry.size() - kIdBytes -
                                                    std::string_view(kTemporaryMark).size()));
  });
}

void syncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename already happened; a folder that cannot be opened is not fatal
  ::fsync(fd);
  ::close(fd);
}

std::filesystem::path temporarySibling(const std::filesystem::path& target, std::string_view id) {
  const std::string suffix = kTemporaryMark + std::string(id);
  std::string name = target.filename().string();
  if (name.size() + suffix.size() > kMaxNameBytes) name = cutUtf8(name, kMaxNameBytes - suffix.size());
  return target.parent_path() / (name + suffix);
}

std::filesystem::path backupSibling(const std::filesystem::path& target,
                                    std::string_view suffix) {
  const std::string name = target.filename().string();
  std::string kept = name;
  if (kept.size() + suffix.size() > kMaxNameBytes) {
    kept = cutUtf8(kept, kMaxNameBytes - suffix.size());
    // A cut name that ends in the suffix would name the target itself.
    if (kept + std::string(suffix) == name) kept = cutUtf8(kept, kept.size() - 1);
  }
  return target.parent_path() / (kept + std::string(suffix));
}

void replaceFileSafely(const std::filesystem::path& target, std::string_view bytes,
                       const SafeWriteOptions& options) {
  replaceWith(followLinks(target), std::nullopt, options,
              [&](int fd) { return writeAll(fd, bytes); });
}

void replaceFileSafely(const std::filesystem::path& target,
                       std::span<const std::string_view> pieces, const SafeWriteOptions& options) {
  replaceWith(followLinks(target), std::nullopt, options, [&](int fd) {
    for (const std::string_view piece : pieces)
      if (!writeAll(fd, piece)) return false;
    return true;
  });
}

void copyFileSafely(const std::filesystem::path& source, const std::filesystem::path& target,
                    std::uintmax_t maxBytes) {
  const int from = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (from < 0) throw fileError("Cannot copy", source, errno);
  struct stat info {};
  const bool regular = ::fstat(from, &info) == 0 && S_ISREG(info.st_mode);
  if (!regular || std::uintmax_t(info.st_size) > maxBytes) {
    ::close(from);
    throw std::runtime_error(fmt::format("Cannot copy {} ({})", source.string(),
                                         regular ? "too large" : "not a regular file"));
  }
  try {
    replaceWith(followLinks(target), std::nullopt, {}, [&](int fd) { return copyAll(from, fd); });
  } catch (...) {
    ::close(from);
    throw;
  }
  ::close(from);
}

FileBytes readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
  FileBytes result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    using Refusal = FileBytes::OpenRefusal;
    result.failure = ReadFailure::cannotOpen;
    result.openRefusal = errno == ENOENT || errno == ENOTDIR ? Refusal::missing
                         : errno == EACCES || errno == EPERM ? Refusal::denied
                         : errno == ENAMETOOLONG             ? Refusal::nameTooLong
                                                             : Refusal::other;
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result.failure = ReadFailure::cannotRead;
  } else if (!S_ISREG(info.st_mode)) {
    result.failure = ReadFailure::notRegularFile;
    result.folder = S_ISDIR(info.st_mode);
  } else if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    result.failure = ReadFailure::tooLarge;
  } else {
    // One byte of room beyond the size tells a file that grew since it was measured.
    std::string& bytes = result.bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
      if (got == bytes.size()) {
        if (got > maxBytes) break;
        bytes.resize(std::min(bytes.size() * 2, maxBytes) + 1);
      }
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result.failure = ReadFailure::cannotRead;
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (result.failure == ReadFailure::none && got > maxBytes) result.failure = ReadFailure::tooLarge;
    bytes.resize(result.failure == ReadFailure::none ? got : 0);
  }
  ::close(fd);
  return result;
}

std::function<std::size_t(char*, std::size_t)> regularFileReader(
    const std::filesystem::path& path, std::size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw std::runtime_error(fmt::format("Cannot open {}", path.string()));
  const std::shared_ptr<int> file(new int(fd), [](int* opened) {
    ::close(*opened);
    delete opened;
  });
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    throw std::runtime_error(fmt::format("Not a regular file: {}", path.string()));
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
    throw std::runtime_error(fmt::format("File too large: {}", path.string()));
  const std::size_t beyond = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
  return [file, path, left = beyond](char* buffer, std::size_t capacity) mutable {
    for (;;) {
      const ssize_t n = ::read(*file, buffer, std::min(capacity, left));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw std::runtime_error(fmt::format("Cannot read {}", path.string()));
      left -= std::size_t(n);
      // A file that grew past the limit since it was measured.
      if (left == 0) throw std::runtime_error(fmt::format("File too large: {}", path.string()));
      return std::size_t(n);
    }
  };
}

std::string readFileBytes(const std::filesystem::path& path, std::size_t maxBytes) {
  FileBytes file = readRegularFile(path, maxBytes);
  switch (file.failure) {
    case ReadFailure::none:
      return std::move(file.bytes);
    case ReadFailure::cannotOpen:
      throw std::runtime_error(fmt::format("Cannot open {}", path.string()));
    case ReadFailure::notRegularFile:
      throw std::runtime_error(fmt::format("Not a regular file: {}", path.string()));
    case ReadFailure::tooLarge:
      throw std::runtime_error(fmt::format("File too large: {}", path.string()));
    case ReadFailure::cannotRead:
      break;
  }
  throw std::runtime_error(fmt::format("Cannot read {}", path.string()));
}

}  // namespace pelk
