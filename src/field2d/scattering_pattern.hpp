#pragma once
// The outgoing angular pattern of a measured structure: its scattered field on the contour
// projected to a circle far outside it, and the pattern's CSV table.
#include <glm/vec2.hpp>

#include <complex>
#include <string>
#include <vector>

#include "field2d/contour_flux.hpp"

namespace pelk {

struct FieldScatteringState;

constexpr int32_t kPatternDirections = 180;  // 2 degree steps
constexpr double kSilentPattern = 1e-14;
constexpr float kPatternFloorDb = -60.0f;
inline constexpr const char* kScatteredPatternFile = "scattered-pattern.csv";

struct OutgoingPattern {
  glm::vec2 centre{0.0f, 0.0f};  // of the contour's bounding box
  double radius = 0.0;           // m
  std::vector<std::complex<double>> values;  // one per direction
  double farCircleFlux = 0.0;    // outward, through the circle
};

// The receiver of direction j on the pattern's circle, in single precision.
glm::vec2 patternReceiver(glm::vec2 centre, double radius, int32_t j, int32_t directions);

// The projection of the scattered contour fields to 180 directions on a circle of ten
// wavelengths, twice the contour's diagonal or its far-field distance, whichever is largest.
// Throws what the projection throws.
OutgoingPattern outgoingScatteringPattern(const std::vector<ContourSample>& contour,
                                          const std::vector<ContourPhasor>& scattered,
                                          double wavelength);

// 20 log10 of each value relative to the strongest, floored at -60 dB, then the first level
// again to close the circle.
std::vector<float> patternLevelsDb(const std::vector<std::complex<double>>& values);

// The projected pattern of a measurement as a CSV table: a header line and one row per
// direction, CR LF line ends.
std::string scatteredPatternCsv(const FieldScatteringState& state);

}  // namespace pelk
