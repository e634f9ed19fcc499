#pragma once
// Lanes of single-precision numbers, for testing a leg or a point against many walls at once. GCC
// vector types: every operation acts on each lane exactly as the scalar operation does, so a
// lane's result is the scalar code's to the bit (the files that use them are built without
// contracted multiply-adds). Four lanes in the baseline instruction set, eight in the AVX2 version
// of a kernel. The helpers are always inlined into a kernel of their width, so the eight-lane ones
// never pass a vector through a call of the baseline instruction set.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pelk::lanes {

typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Mask4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef std::int32_t Mask8 __attribute__((vector_size(32)));

template <class F>
constexpr std::size_t kWidth = sizeof(F) / sizeof(float);

template <class F>
[[gnu::always_inline]] inline F splat(float v) {
  F lanes;
  for (std::size_t k = 0; k < kWidth<F>; ++k) lanes[k] = v;
  return lanes;
}

template <class F>
[[gnu::always_inline]] inline F load(const float* values) {
  F lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

template <class M>
[[gnu::always_inline]] inline M loadMask(const std::int32_t* values) {
  M lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

template <class F, class M>
[[gnu::always_inline]] inline F absolute(F v) {
  return F(M(v) & std::int32_t(0x7fffffff));
}

// Bit k set where lane k of the mask is true.
template <class M>
[[gnu::always_inline]] inline unsigned bits(M m) {
  unsigned out = 0;
  for (std::size_t k = 0; k < sizeof(M) / sizeof(std::int32_t); ++k) {
    out |= unsigned(m[k] & 1) << k;
  }
  return out;
}
#if defined(__x86_64__)
template <>
[[gnu::always_inline]] inline unsigned bits(Mask4 m) {
  return unsigned(_mm_movemask_ps(__m128(m)));
}
#endif

}  // namespace pelk::lanes
