#include "platform/instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/folders.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void duplicateLaunchFailure() { throw std::runtime_error(kDuplicateLaunchMessage); }

// A host name fit for a file name: a home folder may be shared between machines, and each
// machine has its own running copy.
std::string hostTag() {
  char name[256] = {};
  if (::gethostname(name, sizeof(name) - 1) != 0 || !*name) return "localhost";
  std::string tag = name;
  for (char& c : tag)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
  return tag;
}

// The socket's name as bind and connect take it. A long folder path does not fit in a socket
// address; then the same folder is reached through this process's open descriptor of it.
bool socketAddress(const SingleInstanceGuard& guard, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  std::string text = guard.socketPath.string();
  if (text.size() >= sizeof(address.sun_path))
    text = "/proc/self/fd/" + std::to_string(guard.folderFd) + "/" + kInstanceSocketName;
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

// The one activation message and nothing else; the peer has already spoken (or hung up).
bool readActivationMessage(int fd) {
  char message[2] = {};
  return ::recv(fd, message, sizeof(message), MSG_DONTWAIT) == 1 &&
         message[0] == kActivationMessage;
}

// The second copy's "post": connect, check that the listener is this user's, send one byte.
bool askRunningCopy(const SingleInstanceGuard& guard) {
  sockaddr_un address{};
  if (!socketAddress(guard, address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
              peerIsThisUser(fd) && ::send(fd, &kActivationMessage, 1, MSG_NOSIGNAL) == 1;
  ::close(fd);
  return sent;
}

// Binds the socket while the lock is held; a second copy's connect is refused until listen.
void bindActivationSocket(SingleInstanceGuard& guard) {
  sockaddr_un address{};
  if (!socketAddress(guard, address)) duplicateLaunchFailure();
  // We hold the lock, so a socket file left here belongs to a copy that is gone.
  ::unlinkat(guard.folderFd, kInstanceSocketName, 0);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) duplicateLaunchFailure();
  const mode_t oldMask = ::umask(0077);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::umask(oldMask);
  if (!bound || ::fchmodat(guard.folderFd, kInstanceSocketName, 0600, 0) != 0) {
    ::close(fd);
    if (bound) ::unlinkat(guard.folderFd, kInstanceSocketName, 0);
    duplicateLaunchFailure();
  }
  guard.listenFd = fd;
}

}  // namespace

fs::path SingleInstanceGuard::singleInstanceFolder() {
  if (const auto runtime = userRuntimeFolder()) return *runtime / kInstanceFolderName;
  return userStateFolder() / (std::string(kInstanceFolderName) + "-" + hostTag());
}

SingleInstanceGuard::SingleInstanceGuard(const fs::path& folder)
    : lockPath(folder / kInstanceLockName), socketPath(folder / kInstanceSocketName) {
  folderFd = openPrivateFolder(folder, kDuplicateLaunchMessage);
  lockFd = ::openat(folderFd, kInstanceLockName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) {
    releaseSingleInstance(*this);
    duplicateLaunchFailure();
  }
}

SingleInstanceGuard::~SingleInstanceGuard() { releaseSingleInstance(*this); }

InstanceStart acquireSingleInstance(SingleInstanceGuard& guard, int attempts,
                                    std::chrono::milliseconds pause) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    // The kernel drops the lock of a copy that died, so a crash never blocks the next start.
    if (::flock(guard.lockFd, LOCK_EX | LOCK_NB) == 0) {
      guard.owned = true;
      bindActivationSocket(guard);
      return InstanceStart::Acquired;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) duplicateLaunchFailure();
    if (askRunningCopy(guard)) {
      releaseSingleInstance(guard);
      return InstanceStart::ActivatedRunningCopy;
    }
    std::this_thread::sleep_for(pause);
  }
  throw std::runtime_error(kInstanceBusyMessage);
}

void markSingleInstance(SingleInstanceGuard& guard) {
  if (!guard.owned || guard.listenFd < 0) duplicateLaunchFailure();
  if (::listen(guard.listenFd, 8) != 0) duplicateLaunchFailure();
  guard.listening = true;
}

bool pollActivationRequest(SingleInstanceGuard& guard) {
  if (!guard.listening) return false;
  std::vector<pollfd> waiting;
  for (;;) {
    const int fd = ::accept4(guard.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) break;
    if (peerIsThisUser(fd)) {
      waiting.push_back({fd, POLLIN, 0});
    } else {
      ::close(fd);
    }
  }
  bool requested = false;
  const Clock::time_point end = Clock::now() + kActivationReadBudget;
  std::size_t open = waiting.size();
  while (open > 0) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    const int ready = ::poll(waiting.data(), waiting.size(), int(std::max<long>(left, 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    for (pollfd& p : waiting) {
      if (p.fd < 0 || p.revents == 0) continue;
      if (readActivationMessage(p.fd)) requested = true;
      ::close(p.fd);
      p.fd = -1;  // poll skips it from now on
      --open;
    }
    if (Clock::now() >= end) break;
  }
  for (const pollfd& p : waiting)
    if (p.fd >= 0) ::close(p.fd);
  return requested;
}

void releaseSingleInstance(SingleInstanceGuard& guard) {
  if (guard.listenFd >= 0) {
    ::close(guard.listenFd);
    ::unlinkat(guard.folderFd, kInstanceSocketName, 0);
    guard.listenFd = -1;
    guard.listening = false;
  }
  if (guard.owned) {
    ::flock(guard.lockFd, LOCK_UN);
    guard.owned = false;
  }
  if (guard.lockFd >= 0) {
    ::close(guard.lockFd);
    guard.lockFd = -1;
  }
  if (guard.folderFd >= 0) {
    ::close(guard.folderFd);
    guard.folderFd = -1;
  }
}

}  // namespace pelk
