#include "platform/memory_pages.hpp"

#include <unistd.h>

#include "platform/worker_pool.hpp"

namespace pelk {
namespace {

// Below this the faults cost less than waking the pool.
constexpr std::size_t kParallelTouchBytes = std::size_t(16) << 20;
constexpr std::size_t kPagesPerBlock = 256;

}  // namespace

void touchPagesInParallel(void* data, std::size_t bytes) {
  if (data == nullptr || bytes < kParallelTouchBytes) return;
  const long size = sysconf(_SC_PAGESIZE);
  const std::size_t page = size > 0 ? std::size_t(size) : 4096;
  auto* first = static_cast<volatile unsigned char*>(data);
  const std::size_t pages = (bytes + page - 1) / page;
  sharedWorkerPool().parallelFor(pages, kPagesPerBlock, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) first[p * page] = 0;
  });
}

}  // namespace pelk
