#pragma once
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <glm/vec2.hpp>

#include "materials/plan_tensor.hpp"
#include "model/project.hpp"

namespace pelk {

constexpr int32_t kMaxRelaxationTimes = 8;
constexpr int32_t kMaxRasterCells = 2048;  // per axis

// Per-cell materials of a rectangular grid at the current receiver's height; cell (i, j) has
// index j nx + i, row j along y.
struct MaterialRaster {
  std::vector<double> epsilon;    // isotropic relative permittivity
  std::vector<double> sigma;      // S/m
  std::vector<double> conductor;  // fraction covered by perfect conductors
  std::vector<double> tensorXX;
  std::vector<double> tensorYY;
  std::vector<double> tensorXY;
  std::vector<std::array<float, kMaxRelaxationTimes>> debyeWeights;  // per relaxation slot
  std::array<float, kMaxRelaxationTimes> relaxationTimes{};          // ns, in order of first use
  int32_t relaxationCount = 0;
  int32_t interfaceCells = 0;  // cells given an interface laminate
  int32_t averagedCells = 0;   // crossed cells that kept the plain average
  std::vector<uint8_t> averagedMask;  // empty without interface tensors
};

// More distinct relaxation times than the raster's capacity.
class MaterialCapacityError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The material raster of nx x ny cells of dx x dy (m) from the lower-left corner `origin`.
// `interfaces` replaces the tensor of cells cut by one straight material boundary by its
// laminate; `capacity` (1..8) bounds the distinct Debye relaxation times.
MaterialRaster rasterizeMaterials(const Project& project, glm::vec2 origin, float dx, float dy,
                                  int32_t nx, int32_t ny, bool interfaces, int32_t capacity);
MaterialRaster rasterizeSquareMaterials(const Project& project, glm::vec2 origin, float dx,
                                        float dy, int32_t n, bool interfaces, int32_t capacity);

// In-plane tensor of principal values a, b (along the axes turned by thetaDeg degrees).
PlanTensor inPlaneTensor(double a, double b, double thetaDeg);

struct MixtureEntry {
  double xx = 1.0;
  double xy = 0.0;
  double yy = 1.0;
  double fraction = 0.0;
};

// The laminate of the entries stacked along `normal`: series (harmonic) mixing across the layers,
// parallel (arithmetic) mixing along them. Throws std::invalid_argument on a bad normal, a
// non-passive entry or fractions that do not sum to one.
PlanTensor interfaceMixture(const std::vector<MixtureEntry>& entries, glm::dvec2 normal);

}  // namespace pelk
