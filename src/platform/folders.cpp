/*
 * Works out per-user locations from the environment and creates or opens folders meant for this
 * user alone. The functions that return a path create nothing. An XDG variable counts only when it
 * is absolute; the data, state, config and cache folders otherwise fall back to places under
 * homeFolder(), which can throw, while the runtime folder has no fallback.
 */
#include "platform/folders.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace pelk {
std::filesystem::path homeFolder() {
  // An empty HOME counts as unset and leads to the user database.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  throw std::runtime_error("The home folder of this user is unknown.");
}

std::filesystem::path perUserFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // XDG says relative values are invalid and must be ignored.
  std::filesystem::path base = dataHome && *dataHome == '/' ? std::filesystem::path(dataHome)
                                                             : homeFolder() / ".local" / "share";
  return base / "PELK-1.2";
}

std::filesystem::path userStateFolder() {
  const char* stateHome = std::getenv("XDG_STATE_HOME");
  return stateHome && *stateHome == '/' ? std::filesystem::path(stateHome)
                                        : homeFolder() / ".local" / "state";
}

std::filesystem::path userConfigFolder() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  return configHome && *configHome == '/' ? std::filesystem::path(configHome)
                                          : homeFolder() / ".config";
}

std::filesystem::path userCacheFolder() {
  const char* cacheHome = std::getenv("XDG_CACHE_HOME");
  return cacheHome && *cacheHome == '/' ? std::filesystem::path(cacheHome)
                                        : homeFolder() / ".cache";
}

std::optional<std::filesystem::path> userRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || *runtime != '/') return std::nullopt;
  struct stat info {};
  // lstat does not follow a final link, so a link is refused here even when it points to a folder
  // of this user's.
  if (::lstat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
    return std::nullopt;
  return std::filesystem::path(runtime);
}

std::filesystem::path emergencyRecoveryFolder() {
  constexpr const char* kEmergencyFolderName = "PELK-1.2-Recovery";
  if (const auto runtime = userRuntimeFolder()) return *runtime / kEmergencyFolderName;
  return userCacheFolder() / kEmergencyFolderName;
}

// Works from the outside in: for /a/b/c with only /a present, the recursion makes /a/b before
// /a/b/c. An empty path, where a relative one runs out of parents, ends it.
void createPrivateFolders(const std::filesystem::path& folder) {
  if (folder.empty()) return;
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) return;
  if (folder.has_parent_path() && folder.parent_path() != folder)
    createPrivateFolders(folder.parent_path());
  // EEXIST is accepted because another process may have made the folder since the stat above.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::filesystem::filesystem_error("cannot create the folder", folder,
                                            std::error_code(errno, std::generic_category()));
}

int openPrivateFolder(const std::filesystem::path& folder, const char* failure) {
  std::error_code ignored;
  // The error can be dropped: if a parent is still missing, the mkdir below fails and throws.
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ignored);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw std::runtime_error(failure);
  // O_NOFOLLOW makes open fail when the last component is a link. The checks below then use the
  // descriptor, so they describe the very folder that was opened, even if its path is renamed
  // meanwhile.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(failure);
  struct stat info {};
  // An existing folder keeps its old mode, so the mode is tested here: 0750 & 0077 leaves 0050 and
  // is refused, 0700 leaves 0.
  if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 0077) != 0) {
    ::close(fd);
    throw std::runtime_error(failure);
  }
  // The caller now owns the descriptor and must close it.
  return fd;
}

void requirePrivateFolder(const std::filesystem::path& folder, const char* failure) {
  ::close(openPrivateFolder(folder, failure));
}

std::filesystem::path temporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp == '/' ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
}

std::filesystem::path executablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("The program's own path cannot be read.");
  return path;
}

std::filesystem::path executableFolder() { return executablePath().parent_path(); }

PrivateFolder::PrivateFolder(const std::string& prefix, const char* failure) {
  // mkdtemp replaces the six X's in place, so the pattern must be a writable string; afterwards it
  // holds the real name.
  std::string pattern = (temporaryFolder() / (prefix + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error(failure);
  path = pattern;
}

PrivateFolder::~PrivateFolder() {
  std::error_code ignored;
  // The error_code form reports a failed removal without throwing, as a destructor must not let an
  // exception escape.
  std::filesystem::remove_all(path, ignored);
}

}  // namespace pelk
