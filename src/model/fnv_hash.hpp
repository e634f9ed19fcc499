#pragma once
#include <cstdint>
#include <string_view>

namespace pelk {

// The 64-bit FNV-1a hash. A step takes one unit: a byte, or a whole 32- or 64-bit word where the
// caller hashes words; each step is a bijection of the state, so one changed unit always shows.
inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

constexpr std::uint64_t fnv1aStep(std::uint64_t hash, std::uint64_t unit) {
  return (hash ^ unit) * kFnvPrime;
}

// The bytes of `text`, from the offset basis.
constexpr std::uint64_t fnv1aBytes(std::string_view text) {
  std::uint64_t hash = kFnvOffsetBasis;
  for (unsigned char byte : text) hash = fnv1aStep(hash, byte);
  return hash;
}

}  // namespace pelk
