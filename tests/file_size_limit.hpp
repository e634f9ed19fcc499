#pragma once
// Writes that fail midway: a file-size limit makes a write fail (EFBIG), for root as for anyone.
#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace pelk::test {

// Runs f with writes beyond `bytes` refused, then lifts the limit again.
template <typename F>
auto withFileSizeLimit(std::size_t bytes, F&& f) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &small);
  struct Restore {
    rlimit limit;
    decltype(oldHandler) handler;
    ~Restore() {
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, handler);
    }
  } restore{old, oldHandler};
  return f();
}

}  // namespace pelk::test
