#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "materials/layer_stack.hpp"
#include "model/project.hpp"
#include "radio/link_budget.hpp"

namespace pelk {

// Points of a leg are (plan x, plan y, height) in m.

// Where a leg from -> to crosses the centre line of a wall a-b of the given height.
struct WallCrossing {
  float t = 0.0f;  // along the leg, strictly inside (1e-5, 0.99999)
  float u = 0.0f;  // along the wall, 0..1
  float height = 0.0f;
  float cross = 0.0f;  // plan cross product of the leg and wall vectors
  bool found = false;
};
WallCrossing wallCrossing(glm::vec2 wallA, glm::vec2 wallB, float wallHeight, const glm::vec3& from,
                          const glm::vec3& to);

// The walls of a plan in groups of eight neighbours, each quantity of wallCrossing worked out once,
// so that a leg is tested against eight walls at a time with the very operations of wallCrossing,
// after passing over every group whose walls all lie outside its box. Lanes past the last wall
// meet nothing.
constexpr std::size_t kWallLanes = 8;
struct WallLaneGroup {
  std::array<int32_t, kWallLanes> wall;                    // -1 past the last wall
  std::array<float, kWallLanes> ax, ay;                    // a
  std::array<float, kWallLanes> wx, wy;                    // b - a
  std::array<float, kWallLanes> lowX, highX, lowY, highY;  // the box, with its margin
  std::array<float, kWallLanes> height;
};
struct WallLanes {
  std::vector<WallLaneGroup> groups;
  // The boxes of each group's lanes together (NaN where one is not a number), and past the last
  // group, to a multiple of eight, boxes that no leg meets.
  std::vector<float> lowX, highX, lowY, highY;
};
WallLanes wallLanes(const std::vector<Wall>& walls);

// A wall that a leg crosses, as wallCrossing finds it.
struct LegCrossing {
  float t;
  float u;
  float height;
  float cross;
  int32_t wall;
};
// The walls the leg crosses, group by group (not in wall order); `out` has room for a crossing per
// lane. Returns how many.
std::size_t legCrossings(const WallLanes& walls, const glm::vec3& from, const glm::vec3& to,
                         LegCrossing* out);

// Losses in dB of a leg: walls (scalar mode only), RF screens (300 dB) and clutter. With an index
// of the project's plan only the walls and objects the leg can meet are tested (the same result).
float pathLoss(const Project& project, const glm::vec3& from, const glm::vec3& to,
               int32_t skippedWall, bool scalar, const RayModelIndex* index = nullptr);
float clutterLoss(const Project& project, const glm::vec3& from, const glm::vec3& to,
                  const RayModelIndex* index = nullptr);
// pathLoss of the legs from -> via and via -> to, in that order, worked out together.
std::array<float, 2> pathLosses(const Project& project, const glm::vec3& from, const glm::vec3& via,
                                const glm::vec3& to, int32_t skippedWall, bool scalar,
                                const RayModelIndex* index = nullptr);

// Homogeneous slab of catalogue material 0..4: absorption plus the two interfaces, dB.
float slabLoss(float frequencyGHz, float thicknessM, int32_t material, float incidenceCosine);

// slabLoss of many walls at once, out[k] for in[k], to the bit (in lanes where the processor has
// AVX2).
struct SlabCrossing {
  int32_t material;
  float thicknessM;
  float incidenceCosine;
};
void slabLosses(float frequencyGHz, const SlabCrossing* in, std::size_t count, float* out);

// Complex relative permittivity epsilon - i sigma / (omega epsilon0).
std::complex<float> complexPermittivity(float epsilon, float sigma, float frequencyGHz);

// Fresnel amplitude reflection of a homogeneous half space at the given incidence cosine.
struct FresnelPair {
  std::complex<float> te{0.0f, 0.0f};
  std::complex<float> tm{0.0f, 0.0f};
};
FresnelPair fresnelReflection(float epsilon, float sigma, float frequencyGHz,
                              float incidenceCosine);
// Mean power reflectance of both polarisations, the cosine clamped to 0..1; result 0..1.
float surfaceReflectance(float epsilon, float sigma, float frequencyGHz, float incidenceCosine);

// (cs (s . E)) s + (cp (pBefore . E)) pAfter.
RadioField applyInterfaceCoefficients(const RadioField& field, const glm::vec3& s,
                                      const glm::vec3& pBefore, const glm::vec3& pAfter,
                                      std::complex<float> cs, std::complex<float> cp);

// Carries a field through every wall crossed by the leg; an RF screen gives the zero field.
RadioField fieldThroughWalls(const Project& project, const RadioField& field, const glm::vec3& from,
                             const glm::vec3& to, int32_t skippedWall,
                             const RayModelIndex* index = nullptr);

// Linear power factor of the direct path at the receiver; 1 without polarised antennas. With
// polarised antennas the complex amplitude is written when `amplitude` is given.
float receiverPolarizationGain(const Project& project, PlanPoint point, float height,
                               std::complex<float>* amplitude,
                               const RayModelIndex* index = nullptr);

// Linear power factor of a reflection at a wall, floor or ceiling. `layers` are the wall's layer
// coefficients when the point is solid and layered, else null.
float reflectionFactor(const Project& project, int32_t material, float incidenceCosine,
                       const glm::vec3& reflectionPoint, const glm::vec3& receivingPoint,
                       const glm::vec3& normal, const LayerStackResponse* layers,
                       int32_t skippedWall, std::complex<float>* amplitude,
                       const RayModelIndex* index = nullptr);

// Whether the leg passes through the box of the source's local region.
bool segmentCrossesLocalRegion(const Source& source, const glm::dvec3& from, const glm::dvec3& to);

// The emitter as a point (plan x, plan y, height).
inline glm::vec3 sourcePoint(const Source& source) {
  return {source.pos.x, source.pos.y, source.height};
}

}  // namespace pelk
