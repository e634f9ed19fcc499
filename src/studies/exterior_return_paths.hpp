#pragma once
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

#include "model/project.hpp"
#include "studies/return_path.hpp"

// The returns that the building outside a local region sends back to its centre: specular
// reflections of the exterior walls, the floor and the ceiling, and the top edges of exterior RF
// screens, each carried through every wall it crosses on the way out and back. World metres.
namespace pelk {

// What a ray meets where it crosses a wall at fraction s along it and height z.
struct WallCrossingStack {
  std::vector<WallLayer> layers;
  bool open = false;       // in an open door or window
  bool screen = false;     // RF screen at that point
  bool hasLayers = false;  // the layers are the wall's own list
  double thickness = 0.0;  // m
};

// Throws std::runtime_error for directional layers outside a screen.
WallCrossingStack wallCrossingStack(const Project& project, const Wall& wall, double s, double z);

// The polarization after every wall crossing from `from` to `to`, except the wall `skippedWall`
// (-1 for none) and those the region owns; an RF screen gives zero. Throws std::runtime_error for
// crossings too close to tell apart and for exterior furniture on the way.
ComplexVector3 exteriorSegmentTransmission(const Project& project, const HybridRegion& region,
                                           const ComplexVector3& polarization,
                                           const glm::dvec3& from, const glm::dvec3& to,
                                           int32_t skippedWall, double frequencyGHz);

// 0 to 8 returns to `centre` (inside the region), in the order: top edges, wall reflections (each
// in wall order), floor, ceiling. Throws std::invalid_argument for a bad carrier or centre,
// std::runtime_error for geometry that the returns cannot qualify.
std::vector<ExteriorReturnPath> exteriorReturnPaths(const Project& project,
                                                    const HybridRegion& region,
                                                    const glm::dvec3& centre, double frequencyGHz,
                                                    bool includeTopEdges);

}  // namespace pelk
