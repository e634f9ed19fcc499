/*
 * Fits a cosine, a sine and a constant to every field component by least squares, keeping running
 * sums in place of the sample history. Samples come in directly through addSamples, or as floats
 * written to nextHeldSlot and confirmed by holdSlot, which addHeldSamples later folds in as a
 * batch. Electric and magnetic samples have their own times and therefore their own normal
 * matrices, each shared by all points. fit inverts these two matrices and refuses to run while
 * samples are still held.
 */
#include "studies/harmonic_monitor.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

#include "platform/worker_pool.hpp"

namespace pelk {

namespace {

constexpr uint32_t kMinFitSamples = 6;
constexpr double kPivotFloorPerSample = 1e-10;
constexpr double kMaxCondition = 1e8;
constexpr double kSilentDeviation = 1e-24;
constexpr std::size_t kPointsPerBlock = 4096;

using Matrix3 = std::array<double, 9>;

// Adds the outer product of (c, s, 1) with itself. A sample at phase 0 has c = 1 and s = 0 and
// adds 1 to entries 0, 2, 6 and 8. Over many samples entry 2 becomes the sum of the cosines and
// entry 5 that of the sines, which fit reads back.
void addPhase(Matrix3& normal, double c, double s) {
  const double row0[3] = {c * c, s * c, c};
  const double row1[3] = {s * c, s * s, s};
  const double row2[3] = {c, s, 1.0};
  for (int j = 0; j < 3; ++j) {
    normal[j] += row0[j];
    normal[3 + j] += row1[j];
    normal[6 + j] += row2[j];
  }
}

// Gauss-Jordan with partial pivoting (first largest row on ties). Throws when a pivot falls below
// the coverage floor.
Matrix3 invert(const Matrix3& a, uint32_t samples) {
  double m[3][6];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      m[r][c] = a[3 * r + c];
      m[r][3 + c] = r == c ? 1.0 : 0.0;
    }
  for (int i = 0; i < 3; ++i) {
    int best = i;
    for (int r = i + 1; r < 3; ++r)
      if (std::abs(m[r][i]) > std::abs(m[best][i])) best = r;
    // The floor grows with the sample count because the sums do: 100 samples need a pivot of at
    // least 1e-8. Written as a negation so that a NaN pivot throws as well.
    if (!(std::abs(m[best][i]) >= samples * kPivotFloorPerSample))
      throw std::runtime_error("Harmonic monitor has insufficient phase coverage");
    if (best != i)
      for (int c = 0; c < 6; ++c) std::swap(m[i][c], m[best][c]);
    const double pivot = m[i][i];
    for (int c = 0; c < 6; ++c) m[i][c] /= pivot;
    for (int r = 0; r < 3; ++r) {
      if (r == i) continue;
      // Read before the loop, which overwrites m[r][i] itself on the way.
      const double f = m[r][i];
      for (int c = 0; c < 6; ++c) m[r][c] -= f * m[i][c];
    }
  }
  Matrix3 inverse;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) inverse[3 * r + c] = m[r][3 + c];
  return inverse;
}

// The infinity norm; fit multiplies those of a matrix and its inverse to get the condition number.
double largestRowSum(const Matrix3& a) {
  double largest = 0.0;
  for (int r = 0; r < 3; ++r)
    largest = std::max(largest,
                       std::abs(a[3 * r]) + std::abs(a[3 * r + 1]) + std::abs(a[3 * r + 2]));
  return largest;
}

}  // namespace

HarmonicMonitor::HarmonicMonitor(std::size_t pointCount, double frequency) {
  const double omega = 2.0 * std::numbers::pi * frequency;
  // The angular frequency is tested too, as a finite frequency can still overflow when multiplied
  // by 2 pi.
  if (pointCount == 0 || pointCount > kMaxHarmonicMonitorPoints || !std::isfinite(frequency) ||
      frequency <= 0.0 || !std::isfinite(omega))
    throw std::runtime_error("Invalid volume harmonic monitor");
  angularFrequency = omega;
  // Each point has six components, electric x, y, z and then magnetic, with three sums each: times
  // cosine, times sine, and plain. Magnetic y of point 2 starts at 18 * 2 + 3 * (3 + 1) = 48.
  projections.assign(pointCount * 18, 0.0);
  means.assign(pointCount * 6, 0.0);
  deviations.assign(pointCount * 6, 0.0);
}

namespace {

// fn(begin, end) over a monitor's points: every point keeps sums of its own, so large monitors
// take their points in blocks on the pool.
void pointBlocks(std::size_t points, const std::function<void(std::size_t, std::size_t)>& fn) {
  if (points < 2 * kPointsPerBlock)
    fn(0, points);
  else
    sharedWorkerPool().parallelFor(points, kPointsPerBlock, fn);
}

bool validTimes(double omega, double electricTime, double magneticTime) {
  return std::isfinite(electricTime) && std::isfinite(magneticTime) &&
         std::isfinite(omega * electricTime) && std::isfinite(omega * magneticTime);
}

}  // namespace

void HarmonicMonitor::addSamples(double electricTime, double magneticTime,
                                 std::span<const glm::vec3> electric,
                                 std::span<const glm::vec3> magnetic) {
  const std::size_t points = means.size() / 6;
  // Held samples count towards the limit, because they will be added sooner or later.
  if (sampleCount + heldTimes.size() >= kMaxMonitorSamples || electric.size() != points ||
      magnetic.size() != points || !validTimes(angularFrequency, electricTime, magneticTime))
    throw std::runtime_error("Invalid volume monitor sample");
  // Earlier samples go in first, so the running means see every sample in the order it arrived.
  // This happens even if the new sample is then refused as nonfinite.
  addHeldSamples();
  const auto blocks = [points](const std::function<void(std::size_t, std::size_t)>& fn) {
    pointBlocks(points, fn);
  };
  // The whole sample is scanned before any sum changes; a nonfinite value found halfway would
  // otherwise leave some points with one sample more than others.
  std::atomic<bool> finite{true};
  blocks([&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p)
      for (int c = 0; c < 3; ++c)
        if (!std::isfinite(electric[p][c]) || !std::isfinite(magnetic[p][c]))
          finite.store(false, std::memory_order_relaxed);
  });
  if (!finite.load()) throw std::runtime_error("Nonfinite volume monitor sample");

  const std::span<const glm::vec3> channels[2] = {electric, magnetic};
  const double times[2] = {electricTime, magneticTime};
  Matrix3* normals[2] = {&electricNormal, &magneticNormal};
  double cosines[2], sines[2];
  for (int ch = 0; ch < 2; ++ch) {
    cosines[ch] = std::cos(angularFrequency * times[ch]);
    sines[ch] = std::sin(angularFrequency * times[ch]);
    addPhase(*normals[ch], cosines[ch], sines[ch]);
  }
  // The count before this sample; sampleCount itself advances after all points are done.
  const double n = sampleCount;
  blocks([&](std::size_t begin, std::size_t end) {
    for (int ch = 0; ch < 2; ++ch) {
      const double c = cosines[ch], s = sines[ch];
      for (std::size_t p = begin; p < end; ++p)
        for (int k = 0; k < 3; ++k) {
          const double x = channels[ch][p][k];
          double* sums = &projections[18 * p + 3 * (3 * ch + k)];
          sums[0] += x * c;
          sums[1] += x * s;
          sums[2] += x;
        }
    }
    for (std::size_t p = begin; p < end; ++p)
      for (int k = 0; k < 6; ++k) {
        const double x = k < 3 ? electric[p][k] : magnetic[p][k - 3];
        double& mean = means[6 * p + k];
        const double old = mean;
        // Running mean and sum of squared deviations, with one factor from the old mean and one
        // from the new. Values 1 and 3 give a mean of 2 and a deviation sum of (3 - 2) * (3 - 1) =
        // 2.
        mean += (x - old) / (n + 1.0);
        deviations[6 * p + k] += (x - mean) * (x - old);
      }
  });
  ++sampleCount;
}

// The slots stay allocated once made: a monitor that holds its samples again takes them over.
std::span<float> HarmonicMonitor::nextHeldSlot() {
  const std::size_t slot = means.size();
  if (held.size() < (heldTimes.size() + 1) * slot) held.resize((heldTimes.size() + 1) * slot);
  return {held.data() + heldTimes.size() * slot, slot};
}

void HarmonicMonitor::holdSlot(double electricTime, double magneticTime, bool checked) {
  if (sampleCount + heldTimes.size() >= kMaxMonitorSamples ||
      held.size() < (heldTimes.size() + 1) * means.size() ||
      !validTimes(angularFrequency, electricTime, magneticTime))
    throw std::runtime_error("Invalid volume monitor sample");
  const std::span<const float> slot(held.data() + heldTimes.size() * means.size(), means.size());
  // With `checked` set the caller vouches that all values are finite, and the scan is skipped.
  if (!checked) {
    std::atomic<bool> finite{true};
    pointBlocks(means.size() / 6, [&](std::size_t begin, std::size_t end) {
      bool all = true;
      for (std::size_t i = 6 * begin; i < 6 * end; ++i) all = all && std::isfinite(slot[i]);
      if (!all) finite.store(false, std::memory_order_relaxed);
    });
    if (!finite.load()) throw std::runtime_error("Nonfinite volume monitor sample");
  }
  heldTimes.push_back({electricTime, magneticTime});
  // A full batch is added at once, so heldTimes never stays at the batch size after a call that
  // returns.
  if (heldTimes.size() >= kHeldMonitorSamples) addHeldSamples();
}

// Each pair as addSamples adds it, in order: the sums of a point see the same operations, so
// the monitor ends bit for bit as the calls would leave it.
void HarmonicMonitor::addHeldSamples() {
  const std::size_t pairs = heldTimes.size(), points = means.size() / 6;
  if (pairs == 0) return;
  // The phases depend on the pair and not on the point, so they are worked out once, ahead of the
  // loop over the points.
  std::vector<std::array<double, 4>> phases(pairs);  // cos E, sin E, cos H, sin H
  for (std::size_t k = 0; k < pairs; ++k) {
    Matrix3* normals[2] = {&electricNormal, &magneticNormal};
    for (int ch = 0; ch < 2; ++ch) {
      const double c = std::cos(angularFrequency * heldTimes[k][ch]);
      const double s = std::sin(angularFrequency * heldTimes[k][ch]);
      addPhase(*normals[ch], c, s);
      phases[k][2 * ch] = c;
      phases[k][2 * ch + 1] = s;
    }
  }
  const double first = sampleCount;
  pointBlocks(points, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      // Local copies let each point run through all pairs, in order, before its sums are written
      // back.
      double sums[18], mean[6], deviation[6];
      std::copy_n(&projections[18 * p], 18, sums);
      std::copy_n(&means[6 * p], 6, mean);
      std::copy_n(&deviations[6 * p], 6, deviation);
      for (std::size_t k = 0; k < pairs; ++k) {
        const float* x = &held[(k * points + p) * 6];
        for (int ch = 0; ch < 2; ++ch) {
          const double c = phases[k][2 * ch], s = phases[k][2 * ch + 1];
          for (int i = 0; i < 3; ++i) {
            const double v = x[3 * ch + i];
            double* at = &sums[3 * (3 * ch + i)];
            at[0] += v * c;
            at[1] += v * s;
            at[2] += v;
          }
        }
        // The count addSamples would have seen for this pair: with 10 samples already added, the
        // third held pair uses 12.
        const double n = first + double(k);
        for (int i = 0; i < 6; ++i) {
          const double v = x[i];
          const double old = mean[i];
          mean[i] += (v - old) / (n + 1.0);
          deviation[i] += (v - mean[i]) * (v - old);
        }
      }
      std::copy_n(sums, 18, &projections[18 * p]);
      std::copy_n(mean, 6, &means[6 * p]);
      std::copy_n(deviation, 6, &deviations[6 * p]);
    }
  });
  sampleCount += uint32_t(pairs);
  // Dropping the times is enough to empty the batch; the floats stay and are overwritten later.
  heldTimes.clear();
}

// Exchanges the slot storage so that another monitor of the same size can reuse it. Neither side
// may hold samples, as their times would stay behind while their values moved.
void HarmonicMonitor::swapHeldSlots(HarmonicMonitor& next) {
  if (!heldTimes.empty() || !next.heldTimes.empty() || next.means.size() != means.size())
    throw std::logic_error("Harmonic monitor slots handed over with samples held");
  std::swap(held, next.held);
}

std::vector<VolumePhasor> HarmonicMonitor::fit(HarmonicFitQuality* quality) const {
  if (!heldTimes.empty()) throw std::logic_error("Harmonic monitor fitted with samples held");
  if (sampleCount < kMinFitSamples) throw std::runtime_error("Not enough harmonic samples");
  const std::size_t points = means.size() / 6;
  std::vector<VolumePhasor> phasors(points);
  double condition = 0.0;
  double residualSum = 0.0;
  double deviationSum = 0.0;
  const Matrix3* normals[2] = {&electricNormal, &magneticNormal};
  for (int ch = 0; ch < 2; ++ch) {
    const Matrix3& a = *normals[ch];
    const Matrix3 inverse = invert(a, sampleCount);
    condition = std::max(condition, largestRowSum(a) * largestRowSum(inverse));
    // Samples crowded into a small part of the period barely tell the three unknowns apart, and
    // the fit would magnify rounding errors; past this limit it throws.
    if (!std::isfinite(condition) || condition > kMaxCondition)
      throw std::runtime_error("Harmonic monitor has ill-conditioned phase coverage");
    const double sumCos = a[2];
    const double sumSin = a[5];
    for (std::size_t p = 0; p < points; ++p)
      for (int k = 0; k < 3; ++k) {
        const int component = 3 * ch + k;
        const double* sums = &projections[18 * p + 3 * component];
        // The third unknown, the constant, is not worked out, yet its column still takes part, so
        // a steady offset does not leak into the cosine and sine parts.
        const double ca = inverse[0] * sums[0] + inverse[1] * sums[1] + inverse[2] * sums[2];
        const double sb = inverse[3] * sums[0] + inverse[4] * sums[1] + inverse[5] * sums[2];
        if (!std::isfinite(ca) || !std::isfinite(sb))
          throw std::runtime_error("Nonfinite harmonic monitor fit");
        ComplexVector& out = ch == 0 ? phasors[p].electric : phasors[p].magnetic;
        // a cos + b sin is the real part of (a - ib) times exp(i omega t), hence the minus sign. A
        // pure sine of amplitude 1 gives {0, -1}.
        out[k] = {ca, -sb};
        const double mean = means[6 * p + component];
        const double deviation = deviations[6 * p + component];
        // The squared deviation minus what the cosine and sine explain, which avoids a second pass
        // over the samples. Rounding can push a perfect fit slightly below zero, so it is clamped
        // before the roots.
        residualSum += std::max(
            0.0, deviation - ca * (sums[0] - mean * sumCos) - sb * (sums[1] - mean * sumSin));
        deviationSum += deviation;
      }
  }
  if (quality) {
    // A signal this close to constant has no meaningful ratio, and its residual is reported as
    // zero.
    quality->relativeResidual =
        deviationSum <= kSilentDeviation ? 0.0 : std::sqrt(residualSum / deviationSum);
    // The sums run over all points and components but are divided by the sample count alone, so
    // both RMS figures describe the whole monitor and grow with its number of points.
    quality->residualRms = std::sqrt(residualSum / sampleCount);
    quality->signalRms = std::sqrt(deviationSum / sampleCount);
    quality->condition = condition;
  }
  return phasors;
}

}  // namespace pelk
