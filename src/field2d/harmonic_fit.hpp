#pragma once
// Least-squares amplitudes of a few known carriers in windows of time samples taken at many
// locations at the same instants: one normal matrix serves every location.
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace pelk {

constexpr uint64_t kMaxHarmonicLocations = 65536;
constexpr size_t kMaxHarmonicCarriers = 8;
constexpr uint32_t kMaxHarmonicSamples = 10000000;

// The basis of a sample at time t is 1, then cos(w t) and sin(w t) of each carrier in order.
struct HarmonicFit {
  uint64_t locationCount = 0;
  uint64_t basisSize = 0;
  std::vector<double> carriers;           // angular frequencies, rad/ns
  std::vector<double> normalMatrix;       // m x m, row-major
  std::vector<double> rightHandSides;     // n x m, location-major
  std::vector<double> means;              // per location
  std::vector<double> squaredDeviations;  // per location, about the running mean
  uint32_t sampleCount = 0;

  // Carrier frequencies in GHz (times in ns); throws std::invalid_argument.
  HarmonicFit(uint64_t locations, const std::vector<double>& carriersGHz);
  // One sample of every location at one time; a refused sample changes nothing. Throws
  // std::invalid_argument.
  void addSample(double timeNs, std::span<const float> values);
};

// The amplitude a - i b of every carrier at every location (the carrier's part of the signal is
// Re[X exp(+i w t)]), carrier-major: carrier k of location i at k * n + i. Throws
// std::runtime_error; the condition is written once known, even when a later step fails.
std::vector<std::complex<double>> fitCarrierHarmonics(const HarmonicFit& fit,
                                                      double* condition = nullptr,
                                                      double* relativeResidual = nullptr);

struct ConvergenceComparison {
  double relativeL2 = 0.0;
  double relativeMaximum = 0.0;
  bool valid = false;
};

// The change from the reference to the test amplitudes, relative to the reference; invalid when
// the reference carries no signal. Throws std::runtime_error.
ConvergenceComparison compareConvergenceSamples(std::span<const std::complex<double>> reference,
                                                std::span<const std::complex<double>> test);

}  // namespace pelk
