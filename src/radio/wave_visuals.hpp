#pragma once
// The point records the wave views draw from the ray model: markers trailing the pulse along the
// radio paths, and the visible part of the reflected and screen-diffracted fronts at one age.
// Pure functions of the project and the path model; times in ns.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include "model/project.hpp"
#include "radio/ray_paths.hpp"

namespace pelk {

constexpr int kPulseRingMarkers = 14;
constexpr float kWaveFloorDbm = -95.0f;

struct PulseRingMarker {
  glm::vec3 position{0.0f};  // plan x, plan y, height
  float opacity = 0.0f;
  bool reflected = false;  // any path but the direct one
  int32_t pathIndex = -1;
};

struct RayParticle {
  glm::vec3 position{0.0f};  // plan x, plan y, height
  float power = -300.0f;     // dBm of the path through the point
  int32_t reflector = 0;     // walls, then floor and ceiling
  bool diffracted = false;
};

// The mirror image of `s` (plan x, plan y, height) in reflector j (the walls, then the floor and
// the ceiling): across the face of a wall that looks toward `s`, half its thickness off its centre
// line (a screen's own line), or across the floor or ceiling plane. None when the reflector does
// not face `s` within `r` metres or the wall is too short to reflect.
std::optional<glm::vec3> mirrorImage(const Project& project, int32_t j, glm::vec3 s, float r);

// Up to 14 markers per path, the newest on the pulse front at age t, the others `spacing` / 14 ns
// apart behind it, fading with their age and with the path's power; paths in the list's order.
std::vector<PulseRingMarker> pulseRings(const Project& project, const std::vector<RadioPath>& paths,
                                        float t, float spacing);

// The reflected and screen-diffracted fronts of the primary emitter at age t, cut at the current
// receiver's height, where a path of that reflector reaches the point above -95 dBm; rays are
// shared among the reflectors by the density (1..3).
std::vector<RayParticle> reflectedRayParticles(const Project& project, glm::vec2 boundsMin,
                                               glm::vec2 boundsMax, float t, int32_t density);

}  // namespace pelk
