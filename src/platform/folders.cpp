#include "platform/folders.hpp"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace pelk {
namespace {

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  throw std::runtime_error("The home folder of this user is unknown.");
}

}  // namespace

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
  std::string pattern = (temporaryFolder() / (prefix + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error(failure);
  path = pattern;
}

PrivateFolder::~PrivateFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace pelk
