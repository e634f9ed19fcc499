#pragma once
// Walls that fade are drawn translucent: a table of fade levels by wall number, junction patches
// following the walls they join, and a back-to-front order of the fading pieces.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "model/project.hpp"
#include "render/scene_meshes.hpp"
#include "render/wall_fades.hpp"

namespace pelk {

// Below or at this level a piece counts as solid.
constexpr float kSolidFadeLevel = 0.00001f;
constexpr size_t kWallFadeTableSize = 512;

// The numbers (from 1) of the walls with an end point inside the convex polygon; an edge may be
// touched within 0.0001 of its line.
std::vector<int32_t> junctionWalls(const Project& project, std::span<const PlanPoint> polygon);

// Whether walls may fade this frame: interior reveal on, no lowering of any kind, no slice, no
// live volume view, walls shown.
bool wallFadeAllowed(const SceneMeshView& view, bool showWalls, bool sliceShown,
                     bool liveVolumeView);

// The levels the scene shader reads by wall number (entry 0 always 0), and whether any piece fades.
struct WallFadeTable {
  std::array<float, kWallFadeTableSize> levels{};
  bool active = false;
};

// Walls take the tracker's levels unless walls are lowered or a slice or the live volume view is
// shown (`levelsShown` false); patches then take the largest level of the walls they join.
WallFadeTable wallFadeTable(const Project& project, const WallFadeTracker& tracker,
                            bool levelsShown, const std::vector<WallPieceRange>& ranges);

// Sorts the draw order (indices into `ranges`) from back to front for a camera at `yaw`: by
// cos(yaw) x + sin(yaw) y of the range centre, then by wall number; ties keep their order.
void sortWallPieces(std::vector<int32_t>& order, const std::vector<WallPieceRange>& ranges,
                    float yaw);

// Whether the translucent pass draws the range: it fades and has vertices.
bool drawsFadingPiece(const WallFadeTable& table, const WallPieceRange& range);

}  // namespace pelk
