#pragma once
#include <bit>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>

namespace pelk {

// Decimal logarithm, square root and quotient of single-precision complex numbers in the very
// operations of the C and compiler runtime (log10f, csqrtf, __divsc3), inlined: the ray model
// takes several of each at every wall crossing, and the calls cost more than the arithmetic.
// Where the runtime takes another branch (a part zero, subnormal, huge or not finite; a quotient
// that comes out NaN) the runtime itself is called.

// log10f: x = 2^y m with m in [1, 2), or in [0.5, 1) where x < 1, then
// (y lo + log m / ln 10) + y hi, with log10 2 split into hi + lo, and the runtime's logf.
inline float decimalLog(float x) {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  if (!(bits > 0x007fffffu && bits <= 0x7f7fffffu)) return std::log10(x);  // not positive normal
  const std::int32_t k = std::int32_t(bits >> 23) - 127;
  const std::int32_t below = std::int32_t(std::uint32_t(k) >> 31);
  const float y = float(k + below);
  const float m = std::bit_cast<float>((bits & 0x007fffffu) | (std::uint32_t(0x7f - below) << 23));
  constexpr float kLog10Of2Low = 7.9034151668e-07f;
  constexpr float kLog10Of2High = 3.0102920532e-01f;
  constexpr float kOneOverLn10 = 4.3429449201e-01f;
  const float z = y * kLog10Of2Low + kOneOverLn10 * std::log(m);
  return z + y * kLog10Of2High;
}

// csqrtf: for parts of magnitude 2 FLT_MIN .. FLT_MAX / 4 it scales nothing and takes
// d = hypotf(x, y), evaluated as the rounded double sqrt(x x + y y), then the branch on the sign
// of x that avoids cancelling d against x.
inline std::complex<float> complexSqrt(std::complex<float> z) {
  const float x = z.real();
  const float y = z.imag();
  const float ax = std::fabs(x);
  const float ay = std::fabs(y);
  constexpr float kLow = 2.0f * FLT_MIN;
  constexpr float kHigh = FLT_MAX / 4.0f;
  if (!(ax >= kLow && ax <= kHigh && ay >= kLow && ay <= kHigh)) return std::sqrt(z);
  const float d = static_cast<float>(std::sqrt(static_cast<double>(x) * static_cast<double>(x) +
                                               static_cast<double>(y) * static_cast<double>(y)));
  float r;
  float s;
  if (x > 0.0f) {
    r = std::sqrt(0.5f * (d + x));
    s = 0.5f * (y / r);
  } else {
    s = std::sqrt(0.5f * (d - x));
    r = std::fabs(0.5f * (y / s));
  }
  return {r, std::copysign(s, y)};
}

// __divsc3: (a + ib) / (c + id) in double, each part rounded once to float; the runtime only
// differs where both parts come out NaN, which it recovers into infinities or zeros.
inline std::complex<float> complexDivide(std::complex<float> n, std::complex<float> q) {
  const double a = n.real();
  const double b = n.imag();
  const double c = q.real();
  const double d = q.imag();
  const double denominator = c * c + d * d;
  const float x = static_cast<float>((a * c + b * d) / denominator);
  const float y = static_cast<float>((b * c - a * d) / denominator);
  if (std::isnan(x) && std::isnan(y)) return n / q;
  return {x, y};
}

}  // namespace pelk
