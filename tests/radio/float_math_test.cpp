#include "radio/float_math.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace pelk {
namespace {

using ComplexF = std::complex<float>;

// Through memory, so that the compiler cannot fold the runtime's operations on constants (it
// would round them its own way).
ComplexF opaque(ComplexF z) {
  volatile float re = z.real();
  volatile float im = z.imag();
  return {re, im};
}

bool sameBits(ComplexF a, ComplexF b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool sameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Parts that steer the runtime into each of its branches: zero of either sign, subnormal, the
// bounds of the unscaled range, huge, infinite, not a number, and ordinary values.
const std::vector<float>& edgeParts() {
  static const std::vector<float> parts = {
      0.0f,          -0.0f,           1e-45f,         -3e-39f,         FLT_MIN,
      2.0f * FLT_MIN, -2.5f * FLT_MIN, 1e-20f,         0.5f,            -1.0f,
      1.0f,          4.5f,            -7.25f,         1e20f,           FLT_MAX / 4.0f,
      -FLT_MAX / 3.0f, FLT_MAX,       kInf,           -kInf,           kNaN};
  return parts;
}

// The runtime's square root and quotient, bit for bit, on every pair of edge parts and on random
// numbers of every magnitude and of the permittivity range the ray model takes roots of.
TEST(FloatMath, InlinedRootAndQuotientAreTheRuntimes) {
  std::vector<ComplexF> values;
  for (float re : edgeParts()) {
    for (float im : edgeParts()) values.push_back({re, im});
  }
  std::mt19937 random(9);
  std::uniform_real_distribution<float> permittivity(-1.0f, 12.0f);
  std::uniform_real_distribution<float> loss(-3.0f, 0.0f);
  for (int i = 0; i < 20000; ++i) {
    values.push_back({std::bit_cast<float>(std::uint32_t(random())),
                      std::bit_cast<float>(std::uint32_t(random()))});
    values.push_back({permittivity(random), loss(random)});
  }
  int roots = 0;
  int quotients = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const ComplexF z = values[i];
    if (!sameBits(complexSqrt(z), std::sqrt(opaque(z))) && ++roots <= 3) {
      ADD_FAILURE() << "sqrt(" << z.real() << ", " << z.imag() << ")";
    }
    // Each edge value over every edge value; the random ones over their neighbours.
    const std::size_t edges = edgeParts().size() * edgeParts().size();
    const std::size_t first = i < edges ? 0 : i - 1;
    const std::size_t last = i < edges ? edges : i;
    for (std::size_t k = first; k < last; ++k) {
      const ComplexF q = values[k];
      if (!sameBits(complexDivide(z, q), opaque(z) / opaque(q)) && ++quotients <= 3) {
        ADD_FAILURE() << "(" << z.real() << ", " << z.imag() << ") / (" << q.real() << ", "
                      << q.imag() << ")";
      }
    }
  }
  EXPECT_EQ(roots, 0);
  EXPECT_EQ(quotients, 0);
}

float opaque(float x) {
  volatile float v = x;
  return v;
}

// The runtime's log10f, bit for bit, on a million bit patterns spread over every float (each
// exponent, both signs, subnormals, infinities and NaNs) and on the values around powers of two,
// where the exponent split of the inlined form turns over.
TEST(FloatMath, InlinedDecimalLogIsTheRuntimes) {
  std::vector<float> values = {0.0f, -0.0f, 1e-45f, FLT_MIN, 1.0f, 2.0f, 0.5f, FLT_MAX, kInf, -kInf,
                               kNaN, -1.0f};
  for (std::uint64_t bits = 0; bits < (std::uint64_t(1) << 32); bits += 4099) {
    values.push_back(std::bit_cast<float>(std::uint32_t(bits)));
  }
  for (int e = -149; e <= 127; ++e) {
    const float p = std::ldexp(1.0f, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, kInf)});
  }
  int differing = 0;
  for (float x : values) {
    if (!sameBits(decimalLog(x), std::log10(opaque(x))) && ++differing <= 3) {
      ADD_FAILURE() << "log10(" << x << ")";
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace pelk
