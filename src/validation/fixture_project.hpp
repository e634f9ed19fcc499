#pragma once
#include <cstdint>
#include <string>

#include "model/project.hpp"

namespace pelk {

// The project the radio and rendering runs measure on: the apartment sample with its first wall
// in two layers, a furniture object "test-furniture" and a door "test-door" when the sample has
// none, and a second emitter "test-source" at (8, 2) and receiver "test-receiver" at (8, 4),
// copies of the primary ones appended after them.
Project validationFixtureProject();

// A copy of the primary emitter named "Access point 2" at (8, 4) with a new identifier: the
// second router of the export checks and the smoke test's previews.
Source accessPoint2(const Project& project);

// A wall of catalogue material 0 without layers, and a door (open, sill 0) or window (closed) on
// it: the elements the interface runs build their fixtures from.
Wall fixtureWall(std::string id, PlanPoint a, PlanPoint b, float thickness, float height);
Opening fixtureOpening(std::string id, const Wall& host, float centre, float width, float height,
                       bool window);

// Gives every wall a test assembly of its thickness t: three layers (0.2 t, 0.6 t, 0.2 t; the
// outer one dispersive), or at exactly 6.0 GHz of the primary emitter eight alternating layers
// of t / 8.
void layerWallsForTest(Project& project);

// Cell (i, j, k) of a cubic grid of n points per side: i + n (j + n k), in 64 bits.
inline std::int64_t cubicCellIndex(std::int64_t i, std::int64_t j, std::int64_t k, std::int64_t n) {
  return i + n * (j + n * k);
}

}  // namespace pelk
