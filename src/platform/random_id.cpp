/*
 * Makes random UUID texts: two 64-bit draws from a shared generator get their fixed bits set, then
 * are written out as hex digits.
 */
#include "platform/random_id.hpp"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <random>

namespace pelk {
namespace {

std::mt19937_64 seededGenerator() {
  std::array<std::uint32_t, 16> seed{};
  std::size_t filled = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(seed.data());
  while (filled < sizeof(seed)) {
    ssize_t got = getrandom(bytes + filled, sizeof(seed) - filled, 0);
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // A short read from getrandom is replaced whole, not topped up.
  if (filled < sizeof(seed)) {
    std::random_device device;
    for (auto& word : seed) word = device();
  }
  std::seed_seq sequence(seed.begin(), seed.end());
  return std::mt19937_64(sequence);
}

}  // namespace

std::string randomUuidText() {
  static std::mutex mutex;
  static std::mt19937_64 generator = seededGenerator();
  std::uint64_t high, low;
  {
    // One lock covers both draws, as the generator's state is shared between threads.
    std::lock_guard lock(mutex);
    high = generator();
    low = generator();
  }
  // Low bits 0xABCD become 0x4BCD, which puts the 4 at digit 12.
  high = (high & ~0xF000ull) | 0x4000ull;                  // version 4
  low = (low & ~(0xC000ull << 48)) | (0x8000ull << 48);   // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) text.push_back('-');
    std::uint64_t word = i < 16 ? high : low;
    // Highest digit first: i = 0 shifts by 60, i = 15 by 0, then low starts again at 60.
    int shift = 60 - 4 * (i % 16);
    text.push_back(kHex[(word >> shift) & 0xF]);
  }
  return text;
}

}  // namespace pelk
