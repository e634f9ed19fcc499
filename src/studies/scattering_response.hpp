#pragma once
#include <array>
#include <complex>
#include <glm/vec3.hpp>
#include <memory>

#include "model/project.hpp"
#include "studies/channel_power.hpp"
#include "studies/pattern_capture_result.hpp"
#include "studies/scattering_capture.hpp"

// A finished scattering study as values evaluated on the CPU: the two channels' patterns with
// their power forms, and the response of the object they belong to under any incident plane wave.
namespace pelk {

struct ScatteringAssessment {
  double power = 0.0;  // W
  double angularError = 0.0;
  double fluxError = 0.0;
  bool resolved = false;
};

struct ScatteringPreview {
  double power = 0.0;
  double angularError = 0.0;
  double fluxError = 0.0;
  bool resolved = false;
  AntennaPatternData pattern;  // of the coherent scattered field
};

struct ScatteringPatternSet {
  std::array<PatternCapture, 2> channels;  // one frame and carrier
  ChannelPowerForm gramForm;               // sin-weighted sample sums
  ChannelPowerForm patternPower;           // integrated pattern power, W
  ChannelPowerForm measuredPower;          // scattered power measured on the study's surface, W

  // The pattern of c0 E0 + c1 E1.
  AntennaPatternData combine(std::complex<double> c0, std::complex<double> c1) const;
  ScatteringAssessment assess(std::complex<double> c0, std::complex<double> c1) const;
  ScatteringPreview preview(std::complex<double> c0, std::complex<double> c1) const;
  // The coherent far field (V) in `direction`.
  ComplexVector sample(std::complex<double> c0, std::complex<double> c1,
                       const glm::dvec3& direction) const;
};

// Throws std::invalid_argument (and the power-form refusals) for channels that disagree or carry
// no interacting power.
ScatteringPatternSet makeScatteringPatternSet(const std::array<PatternCapture, 2>& channels,
                                              const ChannelPowerForm& measuredPower);

// One incident plane wave: `field` holds at `position` (world m).
struct ScatteringIncidence {
  double frequency = 0.0;               // GHz
  glm::dvec3 direction{0.0, 0.0, 0.0};  // unit
  glm::dvec3 position{0.0, 0.0, 0.0};
  ComplexVector field{};  // V/m
  double planarity = 0.0;
  bool planar = false;
};

struct ChannelCoefficients {
  std::array<std::complex<double>, 2> coefficients{};
  double mappingError = 0.0;
};

struct ScatteredReceiverField {
  VolumePhasor field;
  glm::dvec3 receiver{0.0, 0.0, 0.0};
  double power = 0.0;  // W
  double mappingError = 0.0;
  double angularError = 0.0;
  double fluxError = 0.0;
  bool resolved = false;
  bool fromExteriorFields = false;
  std::array<double, 4> surfaceErrors{};  // quadrature E, H; placement E, H
};

struct ScatteringResponse {
  HybridRegion region;
  ScatteringPatternSet patterns;
  glm::dvec3 phaseCenter{0.0, 0.0, 0.0};    // world m
  glm::dvec3 incidence{0.0, 0.0, 0.0};      // continuum direction, unit
  glm::dvec3 gridIncidence{0.0, 0.0, 0.0};  // the capture grid's numerical direction, unit
  glm::dvec3 supportLow{0.0, 0.0, 0.0};     // tight box around the owned material
  glm::dvec3 supportHigh{0.0, 0.0, 0.0};
  std::array<ComplexVector, 2> duals{};  // duals[k] . polarizations[j] = delta_kj
  std::array<ComplexVector, 2> polarizations{};
  double frequency = 0.0;  // GHz
  double farLimit = 0.0;   // m from the phase centre
  std::shared_ptr<const VolumeScatteringExteriorModes> exteriorModes;

  // Throws when the project's structures in the region changed.
  void checkFresh(const Project& project) const;
  ChannelCoefficients incidentCoefficients(const ScatteringIncidence& incident) const;
  ScatteredReceiverField farReceiverField(const Project& project,
                                          const ScatteringIncidence& incident,
                                          const glm::dvec3& receiver) const;
  ScatteredReceiverField exteriorReceiverField(const Project& project,
                                               const ScatteringIncidence& incident,
                                               const glm::dvec3& receiver) const;
};

ScatteringResponse makeScatteringResponse(
    const Project& project, const glm::dvec3& low, const glm::dvec3& high,
    const std::array<PatternCapture, 2>& captures, const ChannelPowerForm& measuredPower,
    const std::array<ComplexVector, 2>& polarizations, const glm::dvec3& incidence,
    const glm::dvec3& gridIncidence, double farLimit,
    std::shared_ptr<const VolumeScatteringExteriorModes> modes);

// The Euclidean norm of a complex 3-vector.
double incidentFieldNorm(const ComplexVector& field);

}  // namespace pelk
