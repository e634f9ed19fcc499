/*
 * Wraps the clipping library behind plain integer paths. Real coordinates are scaled and rounded,
 * converted to library paths, run through one shared execute step and converted back. The flat
 * operations return lists of contours, while the tree variant keeps which contour lies inside
 * which.
 */
#include "model/polygon_clipper.hpp"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

namespace cl = ClipperLib;

cl::Paths toLibrary(const ClipPaths& paths) {
  cl::Paths out;
  out.reserve(paths.size());
  for (const ClipPath& path : paths) {
    cl::Path& converted = out.emplace_back();
    converted.reserve(path.size());
    for (const ClipPoint& p : path) converted.emplace_back(p.x, p.y);
  }
  return out;
}

ClipPath fromLibrary(const cl::Path& path) {
  ClipPath out;
  out.reserve(path.size());
  for (const cl::IntPoint& p : path) out.push_back({p.X, p.Y});
  return out;
}

// The library signals range faults with its own exception type; callers see a runtime error
// with the library's text.
template <typename Solution>
void execute(cl::ClipType type, const ClipPaths& subjects, const ClipPaths* clips,
             Solution& solution) {
  try {
    cl::Clipper clipper;
    bool any = clipper.AddPaths(toLibrary(subjects), cl::ptSubject, true);
    // The call stands left of the || so that it runs even when the subjects already set the flag;
    // the other way round the clips would be left out.
    if (clips) any = clipper.AddPaths(toLibrary(*clips), cl::ptClip, true) || any;
    if (!any) return;  // nothing but degenerate paths: the result is empty
    if (!clipper.Execute(type, solution, cl::pftNonZero, cl::pftNonZero))
      throw std::runtime_error("Polygon clipping failed");
  } catch (const cl::clipperException& e) {
    throw std::runtime_error(e.what());
  }
}

ClipPaths run(cl::ClipType type, const ClipPaths& subjects, const ClipPaths* clips) {
  cl::Paths solution;
  execute(type, subjects, clips, solution);
  ClipPaths out;
  out.reserve(solution.size());
  for (const cl::Path& path : solution) out.push_back(fromLibrary(path));
  return out;
}

ClipPaths scaled(const RealPaths& paths, double scale) {
  ClipPaths out;
  out.reserve(paths.size());
  for (const RealPath& path : paths) out.push_back(toClipPath(path, scale));
  return out;
}

RealPaths unscaled(const ClipPaths& paths, double scale) {
  RealPaths out;
  out.reserve(paths.size());
  for (const ClipPath& path : paths) out.push_back(fromClipPath(path, scale));
  return out;
}

// Appends the node and then its descendants, recursing once per nesting level. An outer boundary
// with two holes, the first holding an island, gives indices 0, 1, 2, 3 with depths 1, 2, 3, 2;
// entry 0 lists children 1 and 3.
void appendSubtree(const cl::PolyNode& node, int32_t depth, std::vector<ClipTreeNode>& nodes) {
  const auto index = static_cast<int32_t>(nodes.size());
  nodes.push_back({fromLibrary(node.Contour), depth, {}});
  for (const cl::PolyNode* child : node.Childs) {
    // Records the position the child is about to take, so it must precede the recursive call. The
    // parent is reached by index because the growing vector may move its elements.
    nodes[index].children.push_back(static_cast<int32_t>(nodes.size()));
    appendSubtree(*child, depth + 1, nodes);
  }
}

}  // namespace

int64_t toClipUnit(double value, double scale) {
  const double v = value * scale;
  // Tests the product, so a finite value that overflows on scaling is refused here too. Both
  // checks precede the rounding, whose result is unspecified for values outside the integer range.
  if (!std::isfinite(v)) throw std::invalid_argument("Polygon coordinates must be finite");
  if (std::fabs(v) > static_cast<double>(cl::hiRange))
    throw std::invalid_argument("Polygon coordinate out of range");
  // At a scale of 1e5, 1.234567 becomes 123456.7 and is stored as 123457.
  return std::llround(v);
}

ClipPath toClipPath(const RealPath& path, double scale) {
  ClipPath out;
  out.reserve(path.size());
  for (const glm::dvec2& p : path) out.push_back({toClipUnit(p.x, scale), toClipUnit(p.y, scale)});
  return out;
}

// Undoes the scale but not the rounding: 1.234567 returns as 1.23457 at a scale of 1e5. The scale
// must be the one used on the way in.
RealPath fromClipPath(const ClipPath& path, double scale) {
  RealPath out;
  out.reserve(path.size());
  for (const ClipPoint& p : path)
    out.emplace_back(static_cast<double>(p.x) / scale, static_cast<double>(p.y) / scale);
  return out;
}

double signedArea(const ClipPath& path) {
  cl::Path converted;
  converted.reserve(path.size());
  for (const ClipPoint& p : path) converted.emplace_back(p.x, p.y);
  return cl::Area(converted);
}

ClipPaths polygonUnion(const ClipPaths& subjects) { return run(cl::ctUnion, subjects, nullptr); }

ClipPaths polygonIntersection(const ClipPaths& subjects, const ClipPaths& clips) {
  return run(cl::ctIntersection, subjects, &clips);
}

ClipPaths polygonDifference(const ClipPaths& subjects, const ClipPaths& clips) {
  return run(cl::ctDifference, subjects, &clips);
}

RealPaths polygonUnion(const RealPaths& subjects, double scale) {
  return unscaled(polygonUnion(scaled(subjects, scale)), scale);
}

RealPaths polygonIntersection(const RealPaths& subjects, const RealPaths& clips, double scale) {
  // Both operands need the same scale, or they would not share one coordinate system.
  return unscaled(polygonIntersection(scaled(subjects, scale), scaled(clips, scale)), scale);
}

RealPaths polygonDifference(const RealPaths& subjects, const RealPaths& clips, double scale) {
  return unscaled(polygonDifference(scaled(subjects, scale), scaled(clips, scale)), scale);
}

std::vector<ClipTreeNode> polygonUnionTree(const ClipPaths& subjects) {
  cl::PolyTree tree;
  execute(cl::ctUnion, subjects, nullptr, tree);
  std::vector<ClipTreeNode> nodes;
  // Starts at the root's children with depth 1. The contours are copied, because the tree frees
  // its nodes when this function ends.
  for (const cl::PolyNode* child : tree.Childs) appendSubtree(*child, 1, nodes);
  return nodes;
}

}  // namespace pelk
