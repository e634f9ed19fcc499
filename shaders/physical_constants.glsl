// The physical constants of the kernels, the single-precision values of
// src/model/physical_constants.hpp.
#ifndef PELK_PHYSICAL_CONSTANTS
#define PELK_PHYSICAL_CONSTANTS
const float kPi = 3.14159265358979;
const float kTwoPi = 6.2831855;
const float kFourPi = 12.566371;
const float kSpeedOfLightMPerS = 299792448.0;  // 299792458 in single precision
const float kSpeedOfLightMPerNs = 0.29979247;
const float kVacuumPermittivityFPerM = 8.854188e-12;
// 1 / epsilon0 in S/m and ns, and its half.
const float kInverseEpsilon0PerNs = 112.94091;
const float kHalfInverseEpsilon0PerNs = 56.4704552;
#endif
