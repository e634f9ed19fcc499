/*
 * Measures what share of a grid cell an outline covers, signed by the outline's direction, by
 * clipping it and taking the shoelace area. coveredFraction does this for one rectangle alone.
 * CoverageWalker works through a grid: prepare finds the cell range, converts the edges to cell
 * units and lists them by row, then clipRow cuts out one row and marks the columns its edges
 * touch. cellFraction and windingAt answer for the row last given to clipRow, while cellCrossings
 * takes its own row and needs only prepare.
 */
#include "materials/cell_coverage.hpp"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelk {
namespace {

constexpr double kSnap = 0x1p-46;
constexpr double kParallelAxis = 1e-15;
constexpr double kMinCrossingRange = 1e-9;
constexpr double kCrossingInner = 1e-9;
constexpr double kCrossingOuter = 0.999999999;
constexpr double kMinEdgeM = 1e-12;

// Keeps the part of `in` where coordinate `axis` is >= bound (keepAbove) or <= bound.
void clipHalfPlane(const std::vector<glm::dvec2>& in, int axis, double bound, bool keepAbove,
                   std::vector<glm::dvec2>& out) {
  // Cleared before the input is read, so `in` and `out` must be different vectors.
  out.clear();
  const size_t n = in.size();
  if (n == 0) return;
  auto inside = [&](const glm::dvec2& p) { return keepAbove ? p[axis] >= bound : p[axis] <= bound; };
  for (size_t k = 0; k < n; ++k) {
    const glm::dvec2& current = in[k];
    const glm::dvec2& previous = in[(k + n - 1) % n];
    const bool currentIn = inside(current), previousIn = inside(previous);
    if (currentIn != previousIn) {
      // The divisor cannot be zero: one point is inside and the other is not, so their coordinates
      // differ. From 0.5 to 1.5 with the bound 1, t is 0.5.
      const double t = (bound - previous[axis]) / (current[axis] - previous[axis]);
      glm::dvec2 cut = previous + t * (current - previous);
      // Interpolation can miss the bound by a rounding error; storing it exactly puts the cut on
      // the line.
      cut[axis] = bound;
      out.push_back(cut);
    }
    if (currentIn) out.push_back(current);
  }
}

// Positive for a counter-clockwise outline with y upwards, and 0 for an empty one. An origin close
// to the polygon keeps the products small, so less precision is lost far from the grid's corner.
double shoelace(const std::vector<glm::dvec2>& p, glm::dvec2 origin) {
  double twice = 0.0;
  for (size_t k = 0, n = p.size(); k < n; ++k) {
    const glm::dvec2 a = p[k] - origin, b = p[(k + 1) % n] - origin;
    twice += a.x * b.y - b.x * a.y;
  }
  return 0.5 * twice;
}

// Results within 2^-46 of 0 or of a full cell become exact, which removes slivers left by
// rounding. The clamp limits outlines that cover the same area more than once.
double snapFraction(double area) {
  area = std::clamp(area, -1.0, 1.0);
  if (std::abs(area) < kSnap) return 0.0;
  if (std::abs(area) > 1.0 - kSnap) return area > 0.0 ? 1.0 : -1.0;
  return area;
}

int32_t clampIndex(double value, int32_t count) {
  // Written as a negation so that NaN also gives 0. Both tests come before the cast, which would
  // be undefined for a value outside the integer range.
  if (!(value > 0.0)) return 0;
  if (value >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<int32_t>(value);
}

}  // namespace

double coveredFraction(const Outline& outline, glm::dvec2 low, double width, double height) {
  std::vector<glm::dvec2> a, b;
  a.reserve(outline.size());
  // In units of the rectangle its area is 1, so the clipped area is already the fraction; width
  // and height must not be zero.
  for (const glm::dvec2& p : outline) a.push_back({(p.x - low.x) / width, (p.y - low.y) / height});
  clipHalfPlane(a, 0, 0.0, true, b);
  clipHalfPlane(b, 0, 1.0, false, a);
  clipHalfPlane(a, 1, 0.0, true, b);
  clipHalfPlane(b, 1, 1.0, false, a);
  return snapFraction(shoelace(a, {0.0, 0.0}));
}

// After false the edge and row lists are not those of this outline, so the other methods must not
// be used until a call returns true.
bool CoverageWalker::prepare(const Outline& outline) {
  const size_t n = outline.size();
  if (n < 3) return false;
  glm::dvec2 low = outline[0], high = outline[0];
  for (const glm::dvec2& p : outline) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  const double columnLow = std::floor((low.x - grid_.x0) / grid_.dx);
  // An outline that ends on a cell border does not claim the next cell: an extent from 1.0 to 3.0
  // cells gives columns 1 and 2.
  const double columnHigh = std::ceil((high.x - grid_.x0) / grid_.dx) - 1.0;
  const double rowLow = std::floor((low.y - grid_.y0) / grid_.dy);
  const double rowHigh = std::ceil((high.y - grid_.y0) / grid_.dy) - 1.0;
  // The negated comparisons also refuse NaN coordinates.
  if (!(columnHigh >= 0.0) || !(rowHigh >= 0.0) || !(columnLow < grid_.nx) || !(rowLow < grid_.ny)) {
    return false;
  }
  i0_ = clampIndex(columnLow, grid_.nx);
  i1_ = clampIndex(columnHigh, grid_.nx);
  j0_ = clampIndex(rowLow, grid_.ny);
  j1_ = clampIndex(rowHigh, grid_.ny);
  // Happens for an outline without width on a cell border: at 2.0 the low index is 2 and the high
  // one 1.
  if (i0_ > i1_ || j0_ > j1_) return false;

  edges_.clear();
  for (size_t k = 0; k < n; ++k) {
    const glm::dvec2 p1 = outline[k], p2 = outline[(k + 1) % n];
    const glm::dvec2 d = p2 - p1;
    const double length = std::sqrt(d.x * d.x + d.y * d.y);
    Edge e;
    e.a = {(p1.x - grid_.x0) / grid_.dx, (p1.y - grid_.y0) / grid_.dy};
    e.b = {(p2.x - grid_.x0) / grid_.dx, (p2.y - grid_.y0) / grid_.dy};
    // Taken from the unscaled points, so it stays perpendicular when dx and dy differ. It points
    // to the left of the edge's direction; an edge too short to have one gets zero, which
    // cellCrossings skips.
    e.normal = length < kMinEdgeM ? glm::dvec2(0.0) : glm::dvec2(-d.y, d.x) / length;
    edges_.push_back(e);
  }
  const size_t rows = static_cast<size_t>(j1_ - j0_ + 1);
  if (rowEdges_.size() < rows) rowEdges_.resize(rows);
  for (size_t r = 0; r < rows; ++r) rowEdges_[r].clear();
  for (size_t k = 0; k < edges_.size(); ++k) {
    const Edge& e = edges_[k];
    const double y0 = std::min(e.a.y, e.b.y), y1 = std::max(e.a.y, e.b.y);
    if (y1 < j0_ || y0 > j1_ + 1) continue;
    // The limits are applied before the cast, so a distant edge cannot overflow the index. Where
    // the range allows, an edge from y 0.5 to 2.0 is listed in rows 0, 1 and 2.
    const int32_t r0 = std::max(j0_, static_cast<int32_t>(std::max(std::floor(y0), double(j0_))));
    const int32_t r1 = std::min(j1_, static_cast<int32_t>(std::min(std::floor(y1), double(j1_))));
    for (int32_t r = r0; r <= r1; ++r) rowEdges_[r - j0_].push_back(static_cast<int32_t>(k));
  }
  touched_.assign(static_cast<size_t>(i1_ - i0_ + 1), 0);
  return true;
}

// The row must lie in j0_..j1_, because it indexes the row lists without a check.
void CoverageWalker::clipRow(int32_t row) {
  scratch_.clear();
  for (const Edge& e : edges_) scratch_.push_back(e.a);
  clipHalfPlane(scratch_, 1, row, true, strip_);
  clipHalfPlane(strip_, 1, row + 1.0, false, scratch_);
  // The second cut had to write to scratch_, so the swap brings the finished strip back without
  // copying.
  std::swap(strip_, scratch_);

  std::fill(touched_.begin(), touched_.end(), 0);
  currentRow_ = row;
  for (int32_t k : rowEdges_[row - j0_]) {
    const Edge& e = edges_[k];
    double xa = e.a.x, xb = e.b.x;
    if (e.a.y != e.b.y) {
      // The part of the edge inside the row's band.
      auto xAt = [&](double y) {
        // The clamp stops at the edge's own ends: for (0, 0.5) to (2, 1.5) in row 0, x runs from 0
        // to 1, which marks columns 0 and 1.
        const double t = std::clamp((y - e.a.y) / (e.b.y - e.a.y), 0.0, 1.0);
        return e.a.x + t * (e.b.x - e.a.x);
      };
      xa = xAt(row);
      xb = xAt(row + 1.0);
    }
    const double lo = std::floor(std::min(xa, xb)), hi = std::floor(std::max(xa, xb));
    if (hi < i0_ || lo > i1_) continue;
    const int32_t c0 = std::max(i0_, static_cast<int32_t>(std::max(lo, double(i0_))));
    const int32_t c1 = std::min(i1_, static_cast<int32_t>(std::min(hi, double(i1_))));
    std::fill(touched_.begin() + (c0 - i0_), touched_.begin() + (c1 - i0_) + 1, 1);
  }
}

// Counts the edges crossed by a ray from p towards larger x, upward ones as +1 and downward ones
// as -1. The lower end of an edge counts and the upper does not, so a shared corner is not counted
// twice. p is in cell units and must lie in the current row, whose edges are the only ones looked
// at.
int32_t CoverageWalker::windingAt(glm::dvec2 p) const {
  int32_t winding = 0;
  for (int32_t k : rowEdges_[currentRow_ - j0_]) {
    const Edge& e = edges_[k];
    const double side = (e.b.x - e.a.x) * (p.y - e.a.y) - (p.x - e.a.x) * (e.b.y - e.a.y);
    if (e.a.y <= p.y) {
      if (e.b.y > p.y && side > 0.0) ++winding;
    } else if (e.b.y <= p.y && side < 0.0) {
      --winding;
    }
  }
  return winding;
}

double CoverageWalker::cellFraction(int32_t column) {
  // The strip is already cut to the row, so two cuts in x finish the cell, whose area is 1 in
  // these units.
  clipHalfPlane(strip_, 0, column, true, cellA_);
  clipHalfPlane(cellA_, 0, column + 1.0, false, cellB_);
  return snapFraction(shoelace(cellB_, {double(column), double(currentRow_)}));
}

void CoverageWalker::cellCrossings(int32_t column, int32_t row,
                                   std::vector<glm::dvec2>& out) const {
  const glm::dvec2 corner{double(column), double(row)};
  for (int32_t k : rowEdges_[row - j0_]) {
    const Edge& e = edges_[k];
    if (e.normal.x == 0.0 && e.normal.y == 0.0) continue;
    const glm::dvec2 p1 = e.a - corner, d = e.b - e.a;
    double t0 = 0.0, t1 = 1.0;
    bool inside = true;
    for (int axis = 0; axis < 2 && inside; ++axis) {
      if (std::abs(d[axis]) < kParallelAxis) {
        // An edge parallel to this axis sets no limit on t; it is either strictly between the two
        // borders or misses the cell.
        inside = p1[axis] > 0.0 && p1[axis] < 1.0;
        continue;
      }
      // Narrows t to the part of the edge between both pairs of borders. From (-0.5, 0.5) to (1.5,
      // 0.5) it leaves 0.25 to 0.75.
      double ta = -p1[axis] / d[axis], tb = (1.0 - p1[axis]) / d[axis];
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(t0, ta);
      t1 = std::min(t1, tb);
    }
    // An edge that only touches a corner leaves almost no range and is dropped.
    if (!inside || t1 - t0 < kMinCrossingRange) continue;
    // Testing the middle of that part drops edges that run along a border of the cell.
    const glm::dvec2 mid = p1 + 0.5 * (t0 + t1) * d;
    if (mid.x > kCrossingInner && mid.x < kCrossingOuter && mid.y > kCrossingInner &&
        mid.y < kCrossingOuter) {
      out.push_back(e.normal);
    }
  }
}

}  // namespace pelk
