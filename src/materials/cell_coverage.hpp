#pragma once
#include <glm/vec2.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

namespace pelk {

// A rectangular grid of nx x ny cells of dx x dy from its lower-left corner; cell (i, j) has
// index j nx + i.
struct CoverageGrid {
  double x0 = 0.0;
  double y0 = 0.0;
  double dx = 1.0;
  double dy = 1.0;
  int32_t nx = 1;
  int32_t ny = 1;
};

using Outline = std::vector<glm::dvec2>;

// Signed fraction (counter-clockwise positive) of the rectangle covered by the outline, clamped
// to [-1, 1] and snapped to 0 and +-1 within 2^-46.
double coveredFraction(const Outline& outline, glm::dvec2 low, double width, double height);

// One cell that an outline covers, with the unit normals (plan axes) of the outline's edges that
// cross the cell's interior, in edge order; `crossings` is filled only when asked for and the
// cell is partly covered.
struct CellCover {
  int32_t index = 0;
  double fraction = 0.0;
  std::vector<glm::dvec2> crossings;
};

// Walks the cells of the outline's bounding box whose covered fraction is not 0, row by row.
// Cells that no edge touches take the winding number of their centre; only cells an edge touches
// are clipped.
class CoverageWalker {
 public:
  explicit CoverageWalker(const CoverageGrid& grid) : grid_(grid) {}

  template <typename Visit>
  void walk(const Outline& outline, bool withCrossings, Visit&& visit);

 private:
  struct Edge {
    glm::dvec2 a;  // grid units: (x - x0) / dx, (y - y0) / dy
    glm::dvec2 b;
    glm::dvec2 normal;  // plan axes; zero for edges too short to have one
  };

  bool prepare(const Outline& outline);
  void clipRow(int32_t row);
  int32_t windingAt(glm::dvec2 p) const;
  double cellFraction(int32_t column);
  void cellCrossings(int32_t column, int32_t row, std::vector<glm::dvec2>& out) const;

  CoverageGrid grid_;
  std::vector<Edge> edges_;
  int32_t i0_ = 0, i1_ = -1, j0_ = 0, j1_ = -1;
  std::vector<std::vector<int32_t>> rowEdges_;  // edges touching each row of the bounding box
  std::vector<glm::dvec2> strip_, scratch_;     // the outline clipped to the current row
  std::vector<uint8_t> touched_;                // columns of the current row that an edge touches
  std::vector<glm::dvec2> cellA_, cellB_;
  int32_t currentRow_ = 0;
  CellCover cover_;
};

template <typename Visit>
void CoverageWalker::walk(const Outline& outline, bool withCrossings, Visit&& visit) {
  if (!prepare(outline)) return;
  for (int32_t row = j0_; row <= j1_; ++row) {
    clipRow(row);
    int32_t column = i0_;
    while (column <= i1_) {
      const int32_t local = column - i0_;
      if (touched_[local]) {
        cover_.fraction = cellFraction(column);
        cover_.crossings.clear();
        if (cover_.fraction != 0.0) {
          if (withCrossings && std::abs(cover_.fraction) > 1e-12 &&
              std::abs(cover_.fraction) < 0.9999999999) {
            cellCrossings(column, row, cover_.crossings);
          }
          cover_.index = row * grid_.nx + column;
          visit(static_cast<const CellCover&>(cover_));
        }
        ++column;
        continue;
      }
      // A run of cells that no edge touches lies wholly inside or outside.
      int32_t end = column;
      while (end + 1 <= i1_ && !touched_[end + 1 - i0_]) ++end;
      const int32_t winding = windingAt({column + 0.5, row + 0.5});
      const double fraction = winding > 0 ? 1.0 : winding < 0 ? -1.0 : 0.0;
      if (fraction != 0.0) {
        cover_.fraction = fraction;
        cover_.crossings.clear();
        for (int32_t c = column; c <= end; ++c) {
          cover_.index = row * grid_.nx + c;
          visit(static_cast<const CellCover&>(cover_));
        }
      }
      column = end + 1;
    }
  }
}

}  // namespace pelk
