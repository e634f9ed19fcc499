// What connections that never speak cost the running copy's frame: each frame, up to eight more
// silent connections to the activation socket, then one poll; prints the longest and the median
// poll. The poll's read budget bounds it, whatever the number of connections.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fmt/core.h>

#include "bench_timing.hpp"
#include "platform/instance.hpp"

int main() {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/pelk-activation-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path folder = pattern;
  std::vector<int> silent;
  std::vector<double> polls;
  {
    pelk::SingleInstanceGuard running(folder);
    if (pelk::acquireSingleInstance(running, 1) != pelk::InstanceStart::Acquired) return 1;
    pelk::markSingleInstance(running);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, running.socketPath.c_str(), sizeof(address.sun_path) - 1);
    for (int frame = 0; frame < 50; ++frame) {
      for (int i = 0; i < 8; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
          close(fd);
          break;
        }
        silent.push_back(fd);
      }
      const auto start = std::chrono::steady_clock::now();
      pelk::pollActivationRequest(running);
      polls.push_back(pelk::since(start));
    }
    pelk::releaseSingleInstance(running);
  }
  for (int fd : silent) close(fd);
  fs::remove_all(folder);
  double longest = 0.0;
  for (double ms : polls) longest = std::max(longest, ms);
  fmt::print("activation poll, {} silent connections over {} frames (load {}): longest {:.2f} ms, "
             "median {:.2f} ms, read budget {} ms\n",
             silent.size(), polls.size(), pelk::loadAverage(), longest, pelk::median(polls),
             pelk::kActivationReadBudget.count());
  return 0;
}
