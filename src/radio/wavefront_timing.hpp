#pragma once
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include "model/physical_constants.hpp"
#include "model/project.hpp"
#include "radio/path_delay.hpp"

namespace pelk {

// Timing and geometry of the animated pulses, in the scalar model of the primary emitter. Times
// are in ns; fronts travel at `kSpeedOfLightMPerNsF`.

constexpr int kMaxLivePulses = 8;
// Walls shorter than this reflect no front.
constexpr float kMinReflectingWallLengthM = 0.001f;

// The radius, in the horizontal plane `heightAboveSourceM` above the source, of the spherical
// front `ageNs` after it left the source; none before the front reaches that plane.
std::optional<float> frontCircleRadiusM(float ageNs, float heightAboveSourceM);

// Where an expanding front meets the face of a wall that looks toward the source.
struct WallFaceContact {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float nx = 0.0f;  // outward unit normal of the face, toward the source
  float ny = 0.0f;
  float arrivalNs = 0.0f;
  float incidentDbm = -300.0f;
  float reflectedDbm = -300.0f;
  float transmittedDbm = -300.0f;
  bool valid = false;
};

// One contact of the three fronts of the current pulse with a wall face.
struct WallFrontContact {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float nx = 0.0f;
  float ny = 0.0f;
  float arrivalNs = 0.0f;
  float incidentDbm = -300.0f;
  float reflectedDbm = -300.0f;
  float transmittedDbm = -300.0f;
  float directionX = 0.0f;  // unit wall direction a to b
  float directionY = 0.0f;
  float weight = 1.0f;  // 1 for the leading front, less for the two that trail it
};

// Ages of the periodic pulses alive at time t (period T), oldest first, at most eight; a period
// that is not positive gives the single age t, a negative or non-finite time none.
std::vector<float> pulseAges(float timeNs, float periodNs);

// The face point at `fraction` along wall `wall` and `height`, with the power arriving there and
// leaving it by reflection and transmission. Invalid for excluded walls, RF screens, open
// openings, points off the wall and faces the source does not see.
WallFaceContact wallFaceContact(const Project& project, int32_t wall, float fraction, float height);

// The points where the fronts of a pulse sent at time 0 touch the wall faces at time t, at five
// heights or at the current receiver's; ordered by wall, height, front, then along the wall.
std::vector<WallFrontContact> wallFrontContacts(const Project& project, float timeNs,
                                                bool severalHeights);

// A point of the front diffracted over the top edge of wall `wall`, at azimuth `angle` (rad)
// about the edge and axial cosine `axialCosine` (spherical mode) or at the current receiver's
// height; none before the front reaches the edge or beyond the edge's ends.
std::optional<glm::vec3> edgeDiffractedFrontPoint(const Project& project, int32_t wall,
                                                  float timeNs, float angle, float axialCosine,
                                                  bool spherical);

}  // namespace pelk
