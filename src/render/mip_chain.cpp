/*
 * Builds each smaller mip level on the CPU by averaging 2 x 2 blocks of the level before it. One
 * template holds the size check and the walk over the levels; the two public overloads supply only
 * the mean of four texels, taken directly for floats and channel by channel for packed RGBA8.
 */
#include "render/mip_chain.hpp"

#include <stdexcept>

namespace pelk {
namespace {

template <class T, class Mean>
std::vector<std::vector<T>> mipLevels(const std::vector<T>& level0, int n, Mean&& mean) {
  // A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4.
  if (n <= 0 || (n & (n - 1)) != 0 || level0.size() != std::size_t(n) * std::size_t(n))
    throw std::runtime_error("Invalid mip chain size");
  std::vector<std::vector<T>> levels;
  const std::vector<T>* above = &level0;
  // With n = 1 the first side is 0, so the result is empty.
  for (int side = n / 2; side >= 1; side /= 2) {
    const std::size_t from = std::size_t(side) * 2;
    std::vector<T> level(std::size_t(side) * std::size_t(side));
    for (int r = 0; r < side; ++r) {
      const T* top = above->data() + std::size_t(2 * r) * from;
      const T* bottom = top + from;
      for (int c = 0; c < side; ++c)
        level[std::size_t(r) * std::size_t(side) + std::size_t(c)] =
            mean(top[2 * c], top[2 * c + 1], bottom[2 * c], bottom[2 * c + 1]);
    }
    levels.push_back(std::move(level));
    // push_back may reallocate the list, so the pointer is taken afresh after each one.
    above = &levels.back();
  }
  return levels;
}

}  // namespace

std::vector<std::vector<float>> meanMipLevels(const std::vector<float>& level0, int n) {
  return mipLevels(level0, n, [](float a, float b, float c, float d) {
    return ((a + b) + (c + d)) * 0.25f;
  });
}

std::vector<std::vector<std::uint32_t>> meanMipLevels(const std::vector<std::uint32_t>& level0,
                                                      int n) {
  return mipLevels(level0, n, [](std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                 std::uint32_t d) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const std::uint32_t sum = ((a >> shift) & 0xffu) + ((b >> shift) & 0xffu) +
                                ((c >> shift) & 0xffu) + ((d >> shift) & 0xffu);
      // Adding 2 rounds halves up: a sum of 2 gives 1. The largest sum, 1020, gives 255, so no
      // carry reaches the next channel.
      out |= ((sum + 2) / 4) << shift;
    }
    return out;
  });
}

}  // namespace pelk
