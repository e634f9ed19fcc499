#pragma once
#include <glm/vec2.hpp>

#include <array>
#include <cstddef>
#include <vector>

namespace pelk {

struct Opening;
struct Project;
struct Wall;

// The grid spacing measured along the wall's normal, for grid spacings dx and dy.
double normalSpacing(const Wall& wall, double dx, double dy);

// How a wall is cut by its doors and windows, along its length and up its height. Holds
// pointers into the project it was built from and never outlives it.
struct WallOpeningLayout {
  const Wall* wall = nullptr;
  std::vector<const Opening*> openings;  // hosted by the wall, in project order
  double length = 0.0;                   // m, from a to b
  glm::dvec2 direction{0.0, 0.0};        // unit vector from a to b
  std::vector<double> cutsAlong;         // sorted distinct positions in [0, length]
  std::vector<double> cutsUp;            // sorted distinct heights in [0, wall height]
};

// What lies at a point of a wall.
enum OpeningKind : int {
  kSolidWall = 0,
  kOpenPassage = 1,  // an open door or window
  kClosedWindow = 2,
  kClosedDoor = 3,
};

WallOpeningLayout wallOpeningLayout(const Project& project, const Wall& wall);

// The kind at `along` m from end a and `height` m; the first opening that holds the point
// decides (sill inclusive, top and side edges exclusive).
int openingKindAt(const WallOpeningLayout& layout, double along, double height);

// Calls visit(first, last) for every run of consecutive intervals of the sorted `cuts` over which
// kindAt(midpoint of the interval) keeps the kind of the run's first interval; each run starts
// where the previous one ended.
template <typename KindAt, typename Visit>
void forEachOpeningRun(const std::vector<double>& cuts, const KindAt& kindAt, const Visit& visit) {
  auto kindOf = [&](std::size_t i) { return kindAt((cuts[i] + cuts[i + 1]) / 2.0); };
  for (std::size_t start = 0; start + 1 < cuts.size();) {
    const int kind = kindOf(start);
    std::size_t end = start + 1;
    while (end + 1 < cuts.size() && kindOf(end) == kind) ++end;
    visit(cuts[start], cuts[end]);
    start = end;
  }
}

// Whether the wall section between two positions along it, at its full thickness, overlaps the
// plan rectangle with positive area.
bool wallSpanOverlapsBox(const WallOpeningLayout& layout, double start, double end, double minX,
                         double minY, double maxX, double maxY);

// Separating-axis test of a quadrilateral (corners in order around it) against an axis-aligned
// rectangle; shapes that only touch do not overlap.
bool quadOverlapsBox(const std::array<glm::dvec2, 4>& corners, double lowX, double lowY,
                     double highX, double highY);

}  // namespace pelk
