/*
 * Collects time samples of the field on a contour and fits them to one phasor triple per sample
 * point. The out-of-plane and in-plane values go into separate fits because they belong to
 * different times. Both fits must take every sample together, since the quality figures pool them
 * under one sample count.
 */
#include "field2d/contour_monitor.hpp"

#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

constexpr double kSilentDeviation = 1e-24;

double deviationSum(const HarmonicFit& fit) {
  double sum = 0.0;
  for (const double d : fit.squaredDeviations) sum += d;
  return sum;
}

}  // namespace

ContourMonitor::ContourMonitor(size_t samples, double frequencyGHz)
    : outOfPlane(samples, {frequencyGHz}), inPlane(2 * samples, {frequencyGHz}) {}

void ContourMonitor::addSamples(double outOfPlaneNs, double inPlaneNs,
                                const std::vector<glm::vec4>& gathered) {
  if (gathered.size() != outOfPlane.locationCount)
    throw std::invalid_argument("Invalid harmonic spectrum sample");
  std::vector<float> w(gathered.size()), xy(2 * gathered.size());
  for (size_t j = 0; j < gathered.size(); ++j) {
    w[j] = gathered[j].x;
    xy[2 * j] = gathered[j].z;
    xy[2 * j + 1] = gathered[j].w;
  }
  // Both fits take the sample or neither: whatever one of them would refuse is refused first.
  const double omega = outOfPlane.carriers[0];
  // w is not checked here: its fit is fed first, so a refusal there leaves the in-plane fit
  // untouched. The in-plane values are checked beforehand, because a later refusal would come
  // after w had been added.
  if (!std::isfinite(omega * outOfPlaneNs) || !std::isfinite(omega * inPlaneNs))
    throw std::invalid_argument("Harmonic phase overflow");
  for (const float v : xy) {
    if (!std::isfinite(v)) throw std::invalid_argument("Nonfinite harmonic spectrum sample");
  }
  outOfPlane.addSample(outOfPlaneNs, w);
  inPlane.addSample(inPlaneNs, xy);
}

std::vector<ContourPhasor> fitContourMonitor(const ContourMonitor& monitor, MonitorQuality* quality) {
  double conditionW = 0.0, conditionXy = 0.0, residualW = 0.0, residualXy = 0.0;
  const std::vector<std::complex<double>> w =
      fitCarrierHarmonics(monitor.outOfPlane, &conditionW, &residualW);
  const std::vector<std::complex<double>> xy =
      fitCarrierHarmonics(monitor.inPlane, &conditionXy, &residualXy);
  std::vector<ContourPhasor> phasors(w.size());
  for (size_t j = 0; j < w.size(); ++j) phasors[j] = {w[j], xy[2 * j], xy[2 * j + 1]};
  if (quality) {
    const double deviationW = deviationSum(monitor.outOfPlane);
    const double deviationXy = deviationSum(monitor.inPlane);
    // Back from each fit's relative residual to its residual sum of squares.
    const double residualSum = residualW * residualW * deviationW + residualXy * residualXy * deviationXy;
    const double deviation = deviationW + deviationXy;
    const double count = double(monitor.outOfPlane.sampleCount);
    *quality = {deviation > kSilentDeviation ? std::sqrt(residualSum / deviation) : 0.0,
                std::sqrt(residualSum / count), std::sqrt(deviation / count),
                std::max(conditionW, conditionXy)};
  }
  return phasors;
}

}  // namespace pelk
