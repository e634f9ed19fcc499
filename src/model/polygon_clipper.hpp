#pragma once
#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

namespace pelk {

// Polygon booleans on 64-bit integer coordinates: a real coordinate is multiplied by one fixed
// scale factor and rounded half away from zero. This adapter is the only code that talks to the
// polygon clipping library; every operation fills with the non-zero rule.

// The plan analysis works to 1e-5 m, the material rasterisation to seven decimals.
constexpr double kPlanClipScale = 1e5;
constexpr double kMaterialClipScale = 1e7;

struct ClipPoint {
  int64_t x = 0;
  int64_t y = 0;

  bool operator==(const ClipPoint&) const = default;
};

using ClipPath = std::vector<ClipPoint>;
using ClipPaths = std::vector<ClipPath>;

using RealPath = std::vector<glm::dvec2>;
using RealPaths = std::vector<RealPath>;

// Scaled and rounded; throws std::invalid_argument for a non-finite value or one that the
// clipper's integer range cannot hold.
int64_t toClipUnit(double value, double scale);
ClipPath toClipPath(const RealPath& path, double scale);
RealPath fromClipPath(const ClipPath& path, double scale);

// Signed area in squared integer units, positive for counter-clockwise vertices with x to the
// right and y up.
double signedArea(const ClipPath& path);

// Outer boundaries come out counter-clockwise (positive area), holes clockwise.
ClipPaths polygonUnion(const ClipPaths& subjects);
ClipPaths polygonIntersection(const ClipPaths& subjects, const ClipPaths& clips);
ClipPaths polygonDifference(const ClipPaths& subjects, const ClipPaths& clips);

// The same on real coordinates, scaled by `scale` on the way in and back on the way out.
RealPaths polygonUnion(const RealPaths& subjects, double scale);
RealPaths polygonIntersection(const RealPaths& subjects, const RealPaths& clips, double scale);
RealPaths polygonDifference(const RealPaths& subjects, const RealPaths& clips, double scale);

// One polygon of a union's nesting tree. Depth counts the ancestors including the tree's root:
// 1 for an outer boundary, 2 for a hole in it, 3 for an island in that hole, and so on.
struct ClipTreeNode {
  ClipPath contour;
  int32_t depth = 1;
  std::vector<int32_t> children;  // indices into the node list, in tree order
};

// The union's tree walked depth first in pre-order (each node before its children, children in
// tree order); the root itself, which has no contour, is left out.
std::vector<ClipTreeNode> polygonUnionTree(const ClipPaths& subjects);

}  // namespace pelk
