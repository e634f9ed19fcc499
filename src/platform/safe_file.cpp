#include "platform/safe_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include <fmt/core.h>

#include "platform/random_id.hpp"

namespace pelk {
namespace {

std::runtime_error fileError(const char* what, const std::filesystem::path& path, int code) {
  return std::runtime_error(fmt::format("{} {} ({})", what, path.string(), std::strerror(code)));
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

void syncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename already happened; a folder that cannot be opened is not fatal
  ::fsync(fd);
  ::close(fd);
}

// Copies the current target to the backup name through its own safe replacement.
void writeBackup(const std::filesystem::path& target, std::string_view suffix) {
  std::error_code error;
  if (!std::filesystem::exists(target, error)) return;
  std::filesystem::path backup = target;
  backup += std::string(suffix);
  replaceFileSafely(backup, readFileBytes(target, static_cast<std::size_t>(-1)));
}

}  // namespace

void replaceFileSafely(const std::filesystem::path& target, std::string_view bytes,
                       const SafeWriteOptions& options) {
  const std::filesystem::path folder = target.parent_path();
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = target;
    temporary += ".tmp-" + randomUuidText();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) throw fileError("Cannot create", temporary, errno);
  }
  if (fd < 0) throw fileError("Cannot create", temporary, EEXIST);

  auto fail = [&](const char* what) {
    int code = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw fileError(what, target, code);
  };
  if (!writeAll(fd, bytes)) fail("Cannot write");
  if (::fsync(fd) != 0) fail("Cannot flush");
  if (::close(fd) != 0) {
    fd = -1;
    fail("Cannot close");
  }
  fd = -1;
  if (options.keepBackup) {
    try {
      writeBackup(target, options.backupSuffix);
    } catch (...) {
      ::unlink(temporary.c_str());
      throw;
    }
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) fail("Cannot replace");
  syncFolder(folder);
}

std::string readFileBytes(const std::filesystem::path& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("Cannot open {}", path.string()));
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::size_t>(in.tellg());
  if (size > maxBytes) throw std::runtime_error(fmt::format("File too large: {}", path.string()));
  in.seekg(0);
  std::string bytes(size, '\0');
  if (size > 0 && !in.read(bytes.data(), static_cast<std::streamsize>(size)))
    throw std::runtime_error(fmt::format("Cannot read {}", path.string()));
  return bytes;
}

}  // namespace pelk
