#pragma once
// A closed rectangular contour of samples around a structure, and what the complex fields on it
// say: the net 2D power flux split into incident, scattered and interference parts, the face by
// face ratios of one wall, and the relative change between two sets of fields.
#include <glm/vec2.hpp>

#include <complex>
#include <cstdint>
#include <vector>

#include "model/elements.hpp"

namespace pelk {

constexpr double kHalfLightSpeed = 0.149896229;  // m/ns

// Faces of a wall contour.
constexpr int32_t kEntranceFace = 0;  // facing the emitter side
constexpr int32_t kExitFace = 1;
constexpr int32_t kLateralFace = 2;   // 2 and 3, the two ends

struct ContourSample {
  float x = 0.0f;  // plan m
  float y = 0.0f;
  float nx = 0.0f;  // outward unit normal
  float ny = 0.0f;
  double weight = 0.0;  // m of contour the sample stands for
  int32_t face = 0;
};

// The fields at one sample, time factor exp(-i w t): the out-of-plane component (Ez in TMz, Hz in
// TEz) and the two in-plane components (magnetic values in the units of the electric field).
struct ContourPhasor {
  std::complex<double> z{0.0, 0.0};
  std::complex<double> x{0.0, 0.0};
  std::complex<double> y{0.0, 0.0};
};

struct ClosedFluxBudget {
  double referenceFlux = 0.0;
  double totalFlux = 0.0;
  double scatteredFlux = 0.0;
  double interferenceFlux = 0.0;
  double absorptionChange = 0.0;
  double extinction = 0.0;
  double budgetResidual = 0.0;
};

struct WallFluxRatios {
  double inwardReferenceFlux = 0.0;  // not normalised
  double reflected = 0.0;
  double transmitted = 0.0;
  double absorbed = 0.0;
  double lateral = 0.0;
  double entranceInterference = 0.0;
};

// The time-averaged outward flux of the fields X through sample s, in relative 2D units.
double sampleFlux(const ContourSample& s, const ContourPhasor& X);

// Appends one straight side: 8 to 512 samples, one per `spacing` or closer, centred on `centre`.
void appendContourSide(std::vector<ContourSample>& contour, double spacing, glm::vec2 centre,
                       glm::vec2 direction, glm::vec2 normal, double halfLength, int32_t face);

// The rectangle `margin` outside the wall on every side, sides in the order entrance, exit,
// lateral, lateral; the entrance faces `emitterSide`. Throws std::runtime_error.
std::vector<ContourSample> wallMeasurementContour(const Wall& wall, glm::vec2 emitterSide,
                                                  double margin, double spacing);

// Throws std::runtime_error unless both sets match the contour and every value is usable.
void validateContourFields(const std::vector<ContourSample>& contour,
                           const std::vector<ContourPhasor>& a,
                           const std::vector<ContourPhasor>& b);

// The budget of reference fields a and total fields b through a closed contour.
ClosedFluxBudget closedContourFlux(const std::vector<ContourSample>& contour,
                                   const std::vector<ContourPhasor>& a,
                                   const std::vector<ContourPhasor>& b);

// The ratios of a wall contour's faces, normalised by the reference's inward entrance flux.
WallFluxRatios wallFaceFluxes(const std::vector<ContourSample>& contour,
                              const std::vector<ContourPhasor>& a,
                              const std::vector<ContourPhasor>& b);

// The weighted relative difference of two sets of fields; 0 for all-zero sets.
double contourFieldDrift(const std::vector<ContourSample>& contour,
                         const std::vector<ContourPhasor>& a, const std::vector<ContourPhasor>& b);

// The outgoing field that the fields on a closed contour radiate to `receiver` outside it (the
// exterior Kirchhoff-Helmholtz integral with the 2D Green's function). Throws std::runtime_error.
std::complex<double> projectExteriorField(const std::vector<ContourSample>& contour,
                                          const std::vector<ContourPhasor>& fields,
                                          double wavelength, glm::dvec2 receiver);

}  // namespace pelk
