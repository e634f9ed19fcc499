#include "platform/memory_pages.hpp"

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/worker_pool.hpp"

namespace pelk {
namespace {

// Below this the faults cost less than waking the pool.
constexpr std::size_t kParallelTouchBytes = std::size_t(16) << 20;
constexpr std::size_t kPagesPerBlock = 256;
constexpr int kMappedBlockBytes = 1 << 20;
// Twice the mapped size, as the library's own adjustment keeps it: a free top below this stays.
constexpr int kTrimBytes = 2 << 20;

bool allocatorTunedByEnvironment() {
  if (std::getenv("MALLOC_MMAP_THRESHOLD_") || std::getenv("MALLOC_TRIM_THRESHOLD_")) return true;
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  return tunables != nullptr &&
         (std::strstr(tunables, "mmap_threshold") || std::strstr(tunables, "trim_threshold"));
}

}  // namespace

void keepLargeBlocksMapped() {
  if (allocatorTunedByEnvironment()) return;
  mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
  mallopt(M_TRIM_THRESHOLD, kTrimBytes);
}

void returnFreedMemory() { malloc_trim(0); }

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
