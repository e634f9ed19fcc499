#pragma once
#include <cfloat>
#include <cmath>
#include <complex>

namespace pelk {

// Square root and quotient of single-precision complex numbers in the very operations of the C
// and compiler runtime (csqrtf, __divsc3), inlined: the ray model takes several of each at every
// wall crossing, and the calls cost more than the arithmetic. Where the runtime takes another
// branch (a part zero, subnormal, huge or not finite; a quotient that comes out NaN) the runtime
// itself is called.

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
