#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "platform/memory_pages.hpp"
#include "platform/sysinfo.hpp"

namespace pelk {
namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;
// Private pages move by a few MB beside the blocks: the program file's clean pages count as
// shared while another copy of this test binary runs.
constexpr std::uint64_t kNoise = 16 * kMiB;

// Through a volatile pointer, so that the compiler cannot drop the allocation and its release.
void* volatile lastBlock = nullptr;

void* writtenBlock(std::size_t bytes) {
  void* block = std::malloc(bytes);
  if (block != nullptr) std::memset(block, 1, bytes);
  lastBlock = block;
  return lastBlock;
}

// As a radio map grid built by whichever pool thread gets there first and freed with its map:
// a larger mapped block freed before would otherwise move the threshold above the grids, and
// every thread's arena would keep one grid's pages.
TEST(AllocatorRelease, GridsFreedOnManyThreadsLeaveNoPages) {
  keepLargeBlocksMapped();
  std::free(writtenBlock(28 * kMiB));
  const std::uint64_t before = processPrivateBytes();

  constexpr int kThreads = 6;
  constexpr std::size_t kGrid = 24 * kMiB;
  std::latch released(kThreads);
  std::latch finish(1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      std::free(writtenBlock(kGrid));
      released.count_down();
      finish.wait();  // alive, so that no thread takes over another's arena
    });
  }
  released.wait();
  const std::uint64_t after = processPrivateBytes();
  finish.count_down();
  for (std::thread& t : threads) t.join();
  EXPECT_LT(after, before + kNoise) << "retained " << (after - before) / kMiB << " MiB";
}

// Blocks below the mapped size leave holes between the small blocks that outlive them.
TEST(AllocatorRelease, HolesBetweenLiveBlocksGoBackToTheSystem) {
  keepLargeBlocksMapped();
  constexpr int kBlocks = 64;
  std::vector<void*> large;
  std::vector<void*> small;
  const std::uint64_t before = processPrivateBytes();
  for (int i = 0; i < kBlocks; ++i) {
    large.push_back(writtenBlock(kMiB / 2));
    small.push_back(writtenBlock(64));
  }
  for (void* block : large) std::free(block);
  const std::uint64_t held = processPrivateBytes();
  if (held < before + 24 * kMiB) GTEST_SKIP() << "the allocator returned the holes itself";
  returnFreedMemory();
  EXPECT_LT(processPrivateBytes(), before + kNoise);
  for (void* block : small) std::free(block);
}

}  // namespace
}  // namespace pelk
