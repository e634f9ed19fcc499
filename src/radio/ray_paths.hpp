#pragma once
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include "model/project.hpp"

namespace pelk {

struct RayModelIndex;

// One propagation path from the primary emitter to a point.
struct RadioPath {
  // -1 direct; 0..W-1 the wall of a reflection or screen-edge diffraction; W floor; W + 1 ceiling.
  int32_t index = -1;
  glm::vec3 point{0.0f, 0.0f, 0.0f};  // interaction point (x, y, z), zero for the direct path
  float length = 0.0f;                // unfolded, m
  float power = -300.0f;              // dBm
  bool diffracted = false;
  double phase = 0.0;  // rad, only with phaseValid
  bool phaseValid = false;
};

// Walls, plus floor and ceiling when horizontal surfaces are on.
int32_t reflectorCount(const Project& project);

// Direct path first (whenever there is an emitter), then reflections and screen-edge
// diffractions, strongest first. The index of the project's plan, when given, makes it faster
// and changes nothing else (ray_index.hpp).
std::vector<RadioPath> tracePaths(const Project& project, PlanPoint point, float height,
                                  const RayModelIndex* index = nullptr);

std::optional<RadioPath> reflectionPath(const Project& project, int32_t reflector, PlanPoint point,
                                        float height);
std::optional<RadioPath> screenDiffractionPath(const Project& project, int32_t wall,
                                               PlanPoint point, float height);
// The unchecked workers behind the two above.
std::optional<RadioPath> traceReflection(const Project& project, int32_t reflector, PlanPoint point,
                                         float height, const RayModelIndex* index = nullptr);
std::optional<RadioPath> screenEdgePath(const Project& project, int32_t wall, PlanPoint point,
                                        float height, const RayModelIndex* index = nullptr);

// dBm; -300 without an emitter.
float directPathPower(const Project& project, PlanPoint point, float height,
                      const RayModelIndex* index = nullptr);
float receivedPower(const Project& project, PlanPoint point, float height,
                    const RayModelIndex* index = nullptr);

// Incoherent power sum, or phasor sum of the paths above -299 dBm. The coherent sum throws
// std::runtime_error for a path without a valid phase.
float sumPathPower(const std::vector<RadioPath>& paths, bool skipDirect, bool coherent);
// Where a pulse that left the source `timeNs` ago is along the path.
glm::vec3 pathPointAtTime(const Project& project, const RadioPath& path, PlanPoint point,
                          float height, float timeNs);

// Indices of the paths at or above `floorDbm`, strongest first; at most `maxCount` when > 0.
std::vector<int32_t> strongestPathIndices(const std::vector<RadioPath>& paths, int32_t maxCount,
                                          float floorDbm);

}  // namespace pelk
