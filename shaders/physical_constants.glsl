// The physical constants of the kernels, the single-precision values of
// src/model/physical_constants.hpp.
#ifndef PELK_PHYSICAL_CONSTANTS
#define PELK_PHYSICAL_CONSTANTS
const float kPi = 3.14159265358979;
const float kTwoPi = 6.2831855;
const float kSpeedOfLightMPerNs = 0.29979247;
#endif
