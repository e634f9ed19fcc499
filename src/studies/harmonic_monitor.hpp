#pragma once
#include <glm/vec3.hpp>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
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
// Sample pairs a monitor holds before it adds them together.
constexpr uint32_t kHeldMonitorSamples = 8;

// A monitor of a fixed set of points; electric and magnetic samples may be taken at different
// times (the solver's magnetic field lags half a step).
struct HarmonicMonitor {
  // `frequency` in cycles per unit of the sample times (GHz with times in ns). Throws
  // std::runtime_error for 0 or more than 65536 points or a frequency that is not finite and > 0.
  HarmonicMonitor(std::size_t pointCount, double frequency);

  // One E and one H vector per point in point order. A refused call changes nothing.
  void addSamples(double electricTime, double magneticTime, std::span<const glm::vec3> electric,
                  std::span<const glm::vec3> magnetic);
  // As addSamples, refusing what it refuses at the call, but the pair waits with up to
  // kHeldMonitorSamples - 1 others: all are added in one pass over the sums when the last one
  // arrives or at addHeldSamples, which leaves the monitor as the calls of addSamples would
  // have. A monitor of many points then reads and writes its sums once for several pairs; what
  // reads the sums (fit, sampleCount) comes after addHeldSamples.
  template <typename Vector>
  void holdSamples(double electricTime, double magneticTime, std::span<const Vector> electric,
                   std::span<const Vector> magnetic);
  // The same in two parts: the caller writes the next pair into the slot, per point Ex Ey Ez Hx
  // Hy Hz, then holds it at its times; `checked` when the caller found every value finite. A
  // slot not held is the next pair's again.
  std::span<float> nextHeldSlot();
  void holdSlot(double electricTime, double magneticTime, bool checked = false);
  void addHeldSamples();
  // Hands this monitor's allocated slots to `next`, a monitor of as many points that replaces it
  // in holding samples, and takes next's; both hold none.
  void swapHeldSlots(HarmonicMonitor& next);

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
  // The pairs held: per pair the times and, per point, Ex Ey Ez Hx Hy Hz. A monitor that holds
  // no more samples may hand its slots over to one that will (see swapHeldSlots).
  std::vector<std::array<double, 2>> heldTimes;
  std::vector<float> held;
};

template <typename Vector>
void HarmonicMonitor::holdSamples(double electricTime, double magneticTime,
                                  std::span<const Vector> electric,
                                  std::span<const Vector> magnetic) {
  const std::size_t points = means.size() / 6;
  if (electric.size() != points || magnetic.size() != points)
    throw std::runtime_error("Invalid volume monitor sample");
  float* out = nextHeldSlot().data();
  bool finite = true;
  for (std::size_t p = 0; p < points; ++p, out += 6)
    for (int k = 0; k < 3; ++k) {
      out[k] = electric[p][k];
      out[3 + k] = magnetic[p][k];
      finite = finite && std::isfinite(out[k]) && std::isfinite(out[3 + k]);
    }
  // Refused as addSamples refuses: the times before the values.
  holdSlot(electricTime, magneticTime, finite);
}

}  // namespace pelk
