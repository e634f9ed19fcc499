#pragma once
#include <glm/vec3.hpp>

#include <array>
#include <complex>
#include <cstdint>

#include "model/physical_constants.hpp"
#include "model/project.hpp"

namespace pelk {

struct RayModelIndex;

// A transverse field of the ray model: x, y and z components in single precision.
using RadioField = std::array<std::complex<float>, 3>;

constexpr float kFreeSpaceFloorM = 0.1f;

// Unit axis (cos el cos az, cos el sin az, sin el) of an orientation in degrees.
glm::vec3 antennaAxis(float azimuthDeg, float elevationDeg);

// 4 Ra Rr / ((Ra + Rr)^2 + (Xa + Xr)^2) in double; 1 for a disabled port.
double portMismatchFactor(const ImpedancePort& port);
// The dB lost to that mismatch, 0 for a disabled or matched port.
double portMismatchLossDb(const ImpedancePort& port);

// W the emitter radiates: its power less its feed loss, times its radiation efficiency and port
// match.
double radiatedPowerW(const Source& source);

// The distance-independent part of the budget of `source` toward `receiver`, dBm.
float emitterLinkBudget(const Source& source, const Receiver& receiver);

// 20 log10(4 pi f max(length, 0.1) / c), single precision with c = 299792458.
float freeSpacePathLossDb(float lengthM, float frequencyGHz);

// The primary source's budget toward the current receiver over `lengthM`, dBm.
float pathBudget(const Project& project, float lengthM);

// Field factor of a short (sqrt 1.5) or half-wave dipole; `cosine` is between the dipole axis
// and the direction. It multiplies a field that already carries the sin theta projection.
float dipoleFieldFactor(bool halfWave, float cosine);

// The transverse field the source radiates along the unit `direction`, scaled so that its squared
// magnitude is the directive gain there.
RadioField emittedField(const Source& source, const glm::vec3& direction, float distanceM);

// (to - from) / max(|to - from|, 1e-20).
glm::vec3 unitDirection(const glm::vec3& from, const glm::vec3& to);

// Distance in double between two points given as (plan x, plan y, height).
double pointDistance(const glm::vec3& from, const glm::vec3& to);

// The wall belongs to the source's local region, whose own model replaces it.
bool regionOwnsWall(const HybridRegion& region, const Wall& wall);
// Inline: the ray model asks it at every wall crossing, and most emitters have no local region.
inline bool excludesWall(const Source& source, const Wall& wall) {
  return source.localRegion && regionOwnsWall(*source.localRegion, wall);
}

// What a point of a wall consists of. `material` is 0..4, or -1 for the air of an open opening.
struct WallPointMaterial {
  int32_t material = 0;
  float thickness = 0.0f;  // m crossed there
  bool solid = true;       // false inside an opening
};

// The material at `fraction` along wall `wallIndex` and `height`; the index, when given, lists the
// wall's openings.
WallPointMaterial materialAt(const Project& project, int32_t wallIndex, float fraction,
                             float height, const RayModelIndex* index = nullptr);

}  // namespace pelk
