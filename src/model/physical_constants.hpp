#pragma once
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

// Free-space wavelength in metres of a carrier in GHz.
inline constexpr double freeSpaceWavelengthM(double frequencyGHz) {
  return kSpeedOfLightMPerNs / frequencyGHz;
}

inline constexpr float kMetresPerFoot = 0.3048f;
inline constexpr float kFeetPerMetre = 1.0f / kMetresPerFoot;

}  // namespace pelk
