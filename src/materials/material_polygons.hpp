#pragma once
#include <glm/vec2.hpp>

#include <array>
#include <optional>
#include <vector>

#include "model/project.hpp"

namespace pelk {

// A plane quadrilateral part of a wall, panel or object with uniform material. Corners run
// counter-clockwise: start and end of the section at the smaller cross offset, then end and start
// at the larger offset (offsets along the wall's left normal).
struct MaterialPolygon {
  std::array<glm::dvec2, 4> corners{};
  double epsilon = 1.0;  // a layer's high-frequency value
  double sigma = 0.0;    // S/m
  float debyeDelta = 0.0f;
  float debyeTauNs = 0.05f;
  float epsilonX = 0.0f;  // 0: isotropic
  float epsilonY = 0.0f;  // 0: isotropic
  float tensorAngle = 0.0f;
};

// The cross-section of `wall` (an element of `project.walls`, recognised by address) at
// `sliceHeight`: sections between its openings, closed openings as thin panels, one polygon per
// layer, and ends mitred where it meets exactly one other wall of the same construction. The
// wall's own height is not checked.
std::vector<MaterialPolygon> wallMaterialPolygons(const Project& project, const Wall& wall,
                                                  float sliceHeight);

// `low`, `high` and every height strictly between them where some wall ends or some opening begins
// or ends: the heights where the cross-sections of the walls can change. Sorted and distinct.
std::vector<double> wallSectionBreaks(const Project& project, double low, double high);

// The footprint of a field-enabled object whose vertical span holds `sliceHeight`, with its
// epsilon and sigma; nothing otherwise. Whether it is a perfect conductor is the caller's to read.
std::optional<MaterialPolygon> objectMaterialPolygon(const FurnitureObject& object,
                                                     float sliceHeight);

}  // namespace pelk
