// The outward power of a radiation measurement as the lattice carries it: the flux samples of the
// measurement box and of the inset check box, fitted like the surface points and multiplied out
// at each settling check.
#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "solver/radiation_measurement.hpp"

namespace pelk {

namespace {

constexpr size_t kPacked = 3;  // flux samples per monitor point
// Rounded down to a multiple of three so that a chunk never ends inside a monitor point: a limit
// of 4096 would give 4095.
constexpr size_t kFluxChunkPoints = kMaxVolumeSamplePoints - kMaxVolumeSamplePoints % kPacked;

// Rounds up, so 7 samples take 3 points, the last with two unused components, and 0 samples take
// none.
size_t packedPoints(size_t samples) { return (samples + kPacked - 1) / kPacked; }

}  // namespace

// The monitors are sized from the member `points`, which is declared before them and so already
// filled; `chunkPoints` has been moved from by then.
FluxChunk::FluxChunk(uint64_t first, std::vector<VolumePoint> chunkPoints, double frequencyGHz)
    : firstSample(first),
      points(std::move(chunkPoints)),
      a(packedPoints(points.size()), frequencyGHz),
      b(packedPoints(points.size()), frequencyGHz) {}

// Needs the measurement surface and, with the surface check on, the inset surface to be planned
// already. Without that check the second box stays empty.
void RadiationMeasurement::planFlux(const VolumeGrid& grid) {
  const glm::dvec3 spacing = latticeSpacing(grid);
  fluxBoxes[0] = latticeFluxSamples(latticeBoxOf(surface, spacing));
  if (settings.surfaceCheck)
    fluxBoxes[1] = latticeFluxSamples(latticeBoxOf(checkSurfaces[1], spacing));
  for (const std::vector<LatticeFluxSample>& box : fluxBoxes)
    fluxSamples.insert(fluxSamples.end(), box.begin(), box.end());
  for (size_t first = 0; first < fluxSamples.size(); first += kFluxChunkPoints) {
    const size_t last = std::min(fluxSamples.size(), first + kFluxChunkPoints);
    std::vector<VolumePoint> points;
    points.reserve(last - first);
    for (size_t i = first; i < last; ++i) {
      const glm::dvec3& p = fluxSamples[i].position;
      points.push_back({float(p.x), float(p.y), float(p.z)});
    }
    FluxChunk& chunk = fluxChunks.emplace_back(first, std::move(points), frequency);
    for (size_t i = first; i < last; ++i) {
      chunk.electric.push_back(uint8_t(fluxSamples[i].electric));
      chunk.magnetic.push_back(uint8_t(fluxSamples[i].magnetic));
    }
  }
}

void RadiationMeasurement::sampleFlux(bool windowA, double electricTime, double magneticTime) {
  std::vector<glm::vec3> electric, magnetic;
  for (FluxChunk& chunk : fluxChunks) {
    const VolumeComponentSamples samples =
        stepper.sampleComponents(chunk.points, chunk.electric, chunk.magnetic);
    // Both windows are fitted against the times passed in, so samples from another step would
    // shift the phase unnoticed.
    if (samples.step != step) throw std::runtime_error("Measurement sample tick mismatch");
    // Zero filling gives the unused components of the last point a defined value.
    electric.assign(packedPoints(chunk.points.size()), glm::vec3(0.0f));
    magnetic.assign(electric.size(), glm::vec3(0.0f));
    for (size_t i = 0; i < chunk.points.size(); ++i) {
      // Sample 7 of a chunk goes to component 1 of point 2; evaluateFlux unpacks with the same
      // division and remainder.
      electric[i / kPacked][int(i % kPacked)] = samples.electric[i];
      magnetic[i / kPacked][int(i % kPacked)] = samples.magnetic[i];
    }
    (windowA ? chunk.a : chunk.b)
        .holdSamples<glm::vec3>(electricTime, magneticTime, electric, magnetic);
  }
}

void RadiationMeasurement::evaluateFlux() {
  std::vector<LatticeFluxValue> values;
  values.reserve(fluxSamples.size());
  for (const FluxChunk& chunk : fluxChunks) {
    HarmonicFitQuality qb, qa;
    const std::vector<VolumePhasor> fitted = chunk.b.fit(&qb);
    // The earlier window is fitted for its residual alone; the flux values come from the later
    // one.
    chunk.a.fit(&qa);
    fitResidual = std::max({fitResidual, qb.relativeResidual, qa.relativeResidual});
    for (size_t i = 0; i < chunk.points.size(); ++i) {
      const VolumePhasor& p = fitted[i / kPacked];
      values.push_back({p.electric[i % kPacked], p.magnetic[i % kPacked]});
    }
  }
  // The chunks run through both boxes in order, so the size of the first box is where the second
  // begins.
  const auto split = values.begin() + std::ptrdiff_t(fluxBoxes[0].size());
  fluxValues[0].assign(values.begin(), split);
  fluxValues[1].assign(split, values.end());
  outwardPower = latticeFluxPower(fluxBoxes[0], fluxValues[0]);
}

void RadiationMeasurement::shiftFluxWindows() {
  for (FluxChunk& chunk : fluxChunks) {
    chunk.a = std::move(chunk.b);
    // The move leaves `b` without a usable state, so it is rebuilt with the packed size before the
    // held slots are swapped.
    chunk.b = HarmonicMonitor(packedPoints(chunk.points.size()), frequency);
    chunk.a.swapHeldSlots(chunk.b);
  }
}

}  // namespace pelk
