#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/sysinfo.hpp"

namespace pelk {
namespace {

constexpr std::size_t kBlock = 80u << 20;
constexpr std::uint64_t kSeen = 79u << 20;  // what of the block each figure must show

// The session run's growth gates rely on these figures following what the process holds: a
// block written into and released, a descriptor opened and closed.
TEST(ProcessFigures, FollowMemoryAndDescriptors) {
  const std::uint64_t private0 = processPrivateBytes();
  const std::uint64_t heap0 = processLiveHeapBytes();
  EXPECT_GT(private0, 0u);

  auto* block = static_cast<char*>(std::malloc(kBlock));
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kBlock);
  EXPECT_GE(processPrivateBytes(), private0 + kSeen);
  EXPECT_GE(processLiveHeapBytes(), heap0 + kSeen);
  std::free(block);
  EXPECT_LE(processLiveHeapBytes(), heap0 + (1u << 20));
  EXPECT_LT(processPrivateBytes(), private0 + kSeen);

  const std::uint32_t open0 = processOpenDescriptors();
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(processOpenDescriptors(), open0 + 1);
  ::close(fd);
  EXPECT_EQ(processOpenDescriptors(), open0);
}

}  // namespace
}  // namespace pelk
