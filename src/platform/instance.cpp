#include "platform/instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/folders.hpp"

namespace pelk {
namespace {

constexpr const char* kLockName = "PELK.SingleInstance.lock";
constexpr const char* kSocketName = "PELK.ActivateExistingInstance.sock";

[[noreturn]] void duplicateLaunchFailure() { throw std::runtime_error(kDuplicateLaunchMessage); }

// A private folder we own with mode 0700; anything else (a link, another user's) is refused.
void ensurePrivateFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) duplicateLaunchFailure();
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 0077) != 0)
    duplicateLaunchFailure();
}

bool fillAddress(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

bool peerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == ::getuid();
}

constexpr char kActivationMessage = 'A';
// A connection has this long to deliver its message; only frames with a connection wait.
constexpr int kActivationReadMs = 100;

// The one activation message and nothing else, from a peer of this user.
bool readActivationMessage(int fd) {
  if (!peerIsThisUser(fd)) return false;
  pollfd ready{fd, POLLIN, 0};
  if (::poll(&ready, 1, kActivationReadMs) != 1) return false;
  char message[2] = {};
  return ::recv(fd, message, sizeof(message), 0) == 1 && message[0] == kActivationMessage;
}

// The second copy's "post": connect, check that the listener is this user's, send one byte.
bool askRunningCopy(const std::filesystem::path& socketPath) {
  sockaddr_un address{};
  if (!fillAddress(socketPath, address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
              peerIsThisUser(fd) && ::send(fd, &kActivationMessage, 1, MSG_NOSIGNAL) == 1;
  ::close(fd);
  return sent;
}

}  // namespace

std::filesystem::path SingleInstanceGuard::singleInstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') return runtime;
  return temporaryFolder() / ("PELK-1.2-Instance-" + std::to_string(::getuid()));
}

SingleInstanceGuard::SingleInstanceGuard(const std::filesystem::path& folder)
    : lockPath(folder / kLockName), socketPath(folder / kSocketName) {
  ensurePrivateFolder(folder);
  lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) duplicateLaunchFailure();
}

SingleInstanceGuard::~SingleInstanceGuard() { releaseSingleInstance(*this); }

InstanceStart acquireSingleInstance(SingleInstanceGuard& guard, int attempts,
                                    std::chrono::milliseconds pause) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    // The kernel drops the lock of a copy that died, so a crash never blocks the next start.
    if (::flock(guard.lockFd, LOCK_EX | LOCK_NB) == 0) {
      guard.owned = true;
      return InstanceStart::Acquired;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) duplicateLaunchFailure();
    if (askRunningCopy(guard.socketPath)) {
      releaseSingleInstance(guard);
      return InstanceStart::ActivatedRunningCopy;
    }
    std::this_thread::sleep_for(pause);
  }
  throw std::runtime_error(kInstanceBusyMessage);
}

void markSingleInstance(SingleInstanceGuard& guard) {
  if (!guard.owned) duplicateLaunchFailure();
  sockaddr_un address{};
  if (!fillAddress(guard.socketPath, address)) duplicateLaunchFailure();
  // We hold the lock, so a socket file left here belongs to a copy that is gone.
  ::unlink(guard.socketPath.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) duplicateLaunchFailure();
  const mode_t oldMask = ::umask(0077);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::umask(oldMask);
  if (!bound || ::chmod(guard.socketPath.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    ::unlink(guard.socketPath.c_str());
    duplicateLaunchFailure();
  }
  guard.listenFd = fd;
}

bool pollActivationRequest(SingleInstanceGuard& guard) {
  if (guard.listenFd < 0) return false;
  bool requested = false;
  for (;;) {
    int fd = ::accept4(guard.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) break;
    if (readActivationMessage(fd)) requested = true;
    ::close(fd);
  }
  return requested;
}

void releaseSingleInstance(SingleInstanceGuard& guard) {
  if (guard.listenFd >= 0) {
    ::close(guard.listenFd);
    ::unlink(guard.socketPath.c_str());
    guard.listenFd = -1;
  }
  if (guard.owned) {
    ::flock(guard.lockFd, LOCK_UN);
    guard.owned = false;
  }
  if (guard.lockFd >= 0) {
    ::close(guard.lockFd);
    guard.lockFd = -1;
  }
}

}  // namespace pelk
