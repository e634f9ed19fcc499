#pragma once
#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "studies/surface_quadrature.hpp"

// Steady-state phasors of a time-domain field at one known carrier: a least-squares fit of a
// cosine, a sine and an offset, accumulated sample by sample without keeping the samples.
namespace pelk {

// How well a fit explains its samples and how well the sample times cover the carrier's phase.
struct HarmonicFitQuality {
  double relativeResidual = 0.0;  // unexplained over AC signal, all points and components
  double residualRms = 0.0;
  double signalRms = 0.0;
  double condition = 0.0;  // of the worse of the two channels' normal matrices
};

constexpr std::size_t kMaxHarmonicMonitorPoints = 65536;
constexpr uint32_t kMaxMonitorSamples = 10000000;

// A monitor of a fixed set of points; electric and magnetic samples may be taken at different
// times (the solver's magnetic field lags half a step).
struct HarmonicMonitor {
  // `frequency` in cycles per unit of the sample times (GHz with times in ns). Throws
  // std::runtime_error for 0 or more than 65536 points or a frequency that is not finite and > 0.
  HarmonicMonitor(std::size_t pointCount, double frequency);

  // One E and one H vector per point in point order. A refused call changes nothing.
  void addSamples(double electricTime, double magneticTime, std::span<const glm::vec3> electric,
                  std::span<const glm::vec3> magnetic);

  // One phasor per point, each component a - i b for x(t) ~ a cos + b sin + offset; fills
  // `quality` when given. Changes nothing, so sampling can go on.
  std::vector<VolumePhasor> fit(HarmonicFitQuality* quality = nullptr) const;

  double angularFrequency = 0.0;
  // Sums of cos^2, sin cos, cos; sin cos, sin^2, sin; cos, sin, 1, row by row, per channel.
  std::array<double, 9> electricNormal{};
  std::array<double, 9> magneticNormal{};
  std::vector<double> projections;  // per point and component Ex..Hz: sum x cos, x sin, x
  std::vector<double> means;        // per point and component
  std::vector<double> deviations;   // per point and component, sum of squared deviations
  uint32_t sampleCount = 0;
};

}  // namespace pelk
