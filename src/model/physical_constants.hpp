#pragma once
#include <cmath>
#include <numbers>

namespace pelk {

// The physical constants and units of the whole program, each written once. The single-precision
// forms are the double values rounded once.
inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr double kFourPi = 4.0 * std::numbers::pi;
inline constexpr float kPiF = std::numbers::pi_v<float>;
inline constexpr float kTwoPiF = static_cast<float>(kTwoPi);
inline constexpr float kFourPiF = static_cast<float>(kFourPi);
inline constexpr double kDegreesToRadians = std::numbers::pi / 180.0;
inline constexpr float kDegreesToRadiansF = static_cast<float>(kDegreesToRadians);
inline constexpr float kRadiansToDegreesF = static_cast<float>(180.0 / std::numbers::pi);

inline constexpr double kSpeedOfLightMPerS = 299792458.0;
inline constexpr double kSpeedOfLightMPerNs = 0.299792458;
inline constexpr float kSpeedOfLightMPerSF = static_cast<float>(kSpeedOfLightMPerS);
inline constexpr float kSpeedOfLightMPerNsF = static_cast<float>(kSpeedOfLightMPerNs);

// The vacuum's electromagnetic constants; H is carried times the impedance in the field codes, so
// that a time-averaged flux divides by twice the impedance.
inline constexpr double kVacuumPermittivityFPerM = 8.8541878128e-12;
inline constexpr double kVacuumPermeabilityHPerM = 1.25663706212e-6;
inline constexpr double kFreeSpaceImpedanceOhm = 376.730313668;
inline constexpr double kTwiceFreeSpaceImpedanceOhm = 2.0 * kFreeSpaceImpedanceOhm;
inline constexpr float kVacuumPermittivityFPerMF = static_cast<float>(kVacuumPermittivityFPerM);

// 1 / epsilon0 in the field codes' units (S/m and ns): sigma times it is sigma / epsilon0 in 1/ns.
inline constexpr double kInverseEpsilon0PerNs = 112.940906737;
inline constexpr double kHalfInverseEpsilon0PerNs = 0.5 * kInverseEpsilon0PerNs;
inline constexpr float kInverseEpsilon0PerNsF = static_cast<float>(kInverseEpsilon0PerNs);
inline constexpr float kHalfInverseEpsilon0PerNsF = static_cast<float>(kHalfInverseEpsilon0PerNs);

// Free-space wavelength in metres of a carrier in GHz.
inline constexpr double freeSpaceWavelengthM(double frequencyGHz) {
  return kSpeedOfLightMPerNs / frequencyGHz;
}
inline constexpr float freeSpaceWavelengthM(float frequencyGHz) {
  return kSpeedOfLightMPerNsF / frequencyGHz;
}

// Power levels: dBm of a power in mW, where 1e-30 mW (-300 dBm) stands for no signal, and the
// power in mW of a level in dBm.
inline double dbmOfMilliwatts(double milliwatts) {
  return 10.0 * std::log10(milliwatts < 1e-30 ? 1e-30 : milliwatts);
}
inline float dbmOfMilliwatts(float milliwatts) {
  return 10.0f * std::log10(milliwatts < 1e-30f ? 1e-30f : milliwatts);
}
inline double milliwattsOfDbm(double dbm) { return std::pow(10.0, dbm / 10.0); }

inline constexpr float kMetresPerFoot = 0.3048f;
inline constexpr float kFeetPerMetre = 1.0f / kMetresPerFoot;

}  // namespace pelk
