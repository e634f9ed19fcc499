#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/sysinfo.hpp"

namespace pelk {
namespace {

constexpr std::size_t kBlock = 80u << 20;
constexpr std::uint64_t kSeen = 79u << 20;  // what of the block the heap figure must show
// Private pages move by a few MB beside the block: the program file's clean pages count as
// shared while another copy of this test binary runs (ctest runs them side by side).
constexpr std::uint64_t kResident = 48u << 20;

// The session run's growth gates rely on these figures following what the process holds: a
// block written into and released, a descriptor opened and closed.
TEST(ProcessFigures, FollowMemoryAndDescriptors) {
  const std::uint64_t private0 = processPrivateBytes();
  const std::uint64_t heap0 = processLiveHeapBytes();
  EXPECT_GT(private0, 0u);

  auto* block = static_cast<char*>(std::malloc(kBlock));
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kBlock);
  EXPECT_GE(processPrivateBytes(), private0 + kResident);
  EXPECT_GE(processLiveHeapBytes(), heap0 + kSeen);
  std::free(block);
  EXPECT_LE(processLiveHeapBytes(), heap0 + (1u << 20));
  EXPECT_LT(processPrivateBytes(), private0 + kResident);

  const std::uint32_t open0 = processOpenDescriptors();
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(processOpenDescriptors(), open0 + 1);
  ::close(fd);
  EXPECT_EQ(processOpenDescriptors(), open0);
}

}  // namespace
}  // namespace pelk
