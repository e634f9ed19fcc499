// The optional audits of a radiation measurement: source work, material loss, the two check
// surfaces, and the global energy balance they allow.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glm/geometric.hpp>

#include "model/physical_constants.hpp"
#include "solver/radiation_measurement.hpp"
#include "studies/surface_projection.hpp"
#include "volume/construction_stop.hpp"

namespace pelk {

namespace {

[[noreturn]] void refuse(const char* sentence) { throw std::runtime_error(sentence); }

// Takes the x component of the electric phasor, the slot where `sampleLossEdges` stores its scalar
// readings.
std::vector<std::complex<double>> firstComponents(const std::vector<VolumePhasor>& phasors) {
  std::vector<std::complex<double>> values;
  values.reserve(phasors.size());
  for (const VolumePhasor& p : phasors) values.push_back(p.electric[0]);
  return values;
}

// Root of the summed squared change over the summed squared size of `b`: b = {3, 4} and a = {3, 3}
// give sqrt(1 / 25) = 0.2. `a` needs at least as many entries as `b`. The floor makes two all-zero
// or empty sets give 0 instead of NaN.
double relativeChange(const std::vector<std::complex<double>>& b,
                      const std::vector<std::complex<double>>& a) {
  double change = 0.0, signal = 0.0;
  for (size_t i = 0; i < b.size(); ++i) {
    change += std::norm(b[i] - a[i]);
    signal += std::norm(b[i]);
  }
  return std::sqrt(change / std::max(1e-30, signal));
}

// The 26 directions towards the corners, edges and faces of a cube.
std::vector<glm::dvec3> comparisonDirections() {
  // The zero vector is skipped because it has no direction and normalizing it would divide by
  // zero.
  std::vector<glm::dvec3> directions;
  for (int j = -1; j <= 1; ++j)
    for (int k = -1; k <= 1; ++k)
      for (int l = -1; l <= 1; ++l)
        if (j != 0 || k != 0 || l != 0)
          directions.push_back(glm::normalize(glm::dvec3(j, k, l)));
  return directions;
}

// Symmetric in its arguments: 2.0 and 1.9 give 0.05 either way round. Two zero powers give 0.
double powerSpread(double p, double q) {
  return std::abs(p - q) / std::max({1e-30, std::abs(p), std::abs(q)});
}

}  // namespace

// The reported responses and powers come from monitor 1; monitor 0 serves only to show how much
// they still change between the windows.
void RadiationMeasurement::evaluateSourceWork() {
  HarmonicFitQuality quality;
  const std::vector<VolumePhasor> b = sourceWorkMonitors[1].fit(&quality);
  const std::vector<VolumePhasor> a = sourceWorkMonitors[0].fit();
  sourceResponses = firstComponents(b);
  const std::vector<std::complex<double>> responsesA = firstComponents(a);
  sourcePowers.assign(b.size(), 0.0);
  sourceWork = 0.0;
  double workChange = 0.0, workScale = 0.0;
  for (size_t i = 0; i < b.size(); ++i) {
    // Time-averaged power of a peak phasor pair. The minus sign counts work done against the field
    // as positive: a response of -2 with a current of 3 gives +3.
    const double pb = -0.5 * std::real(sourceResponses[i] * std::conj(sourceCurrents[i]));
    const double pa = -0.5 * std::real(responsesA[i] * std::conj(sourceCurrents[i]));
    if (!std::isfinite(pb) || !std::isfinite(pa)) refuse("Nonfinite source work");
    sourcePowers[i] = pb;
    sourceWork += pb;
    // Changes are summed as magnitudes per source, so +1 at one source and -1 at another count as
    // 2 and cannot cancel.
    workChange += std::abs(pb - pa);
    workScale += std::max(std::abs(pa), std::abs(pb));
  }
  sourceFieldChange = relativeChange(sourceResponses, responsesA);
  sourceWorkChange = workChange / std::max(1e-30, workScale);
  sourceFitResidual = quality.relativeResidual;
  if (!std::isfinite(sourceWork) || !std::isfinite(sourceFieldChange) ||
      !std::isfinite(sourceWorkChange) || !std::isfinite(sourceFitResidual))
    refuse("Nonfinite source-work settling diagnostic");
}

// Builds the loss model under conventions 0 and 1 and samples the field once for both. That works
// only if both list the same edges in the same order, which is verified before the chunks are
// made.
void RadiationMeasurement::configureLossAudit(const VolumeGrid& grid,
                                              const std::stop_token& stop) {
  lossModels.clear();
  lossModels.push_back(makeMaterialLossModel(grid, frequency, 0));
  // Polled between the two model builds so that a stop request need not wait for the second.
  pollSolveSetUpStop(stop);
  lossModels.push_back(makeMaterialLossModel(grid, frequency, 1));
  const std::vector<SampleEdge>& edges = lossModels[0].sampleEdges;
  const std::vector<SampleEdge>& other = lossModels[1].sampleEdges;
  lossSampleCount = edges.size();
  if (lossSampleCount > kMaxRadiationSamples)
    refuse("Material absorption audit exceeds 262144 edge samples; reduce the study resolution or "
           "material extent");
  // A mismatch between the models is an internal contradiction, hence a logic error, whereas the
  // size and position refusals concern the study itself.
  if (other.size() != edges.size())
    throw std::logic_error("Material loss conventions disagree on sample support");
  for (size_t i = 0; i < edges.size(); ++i) {
    if (edges[i].cell != other[i].cell || edges[i].axis != other[i].axis)
      throw std::logic_error("Material loss conventions disagree on edge ordering");
    for (int a = 0; a < 3; ++a) {
      const double d = grid.spacing[a], x = edges[i].position[a];
      // Each sample must lie strictly inside, beyond the absorber plus a margin: with 64 cells and
      // 8 absorber cells, between 10 and 53 cells on that axis. The negated form also refuses a
      // NaN position.
      if (!(double(grid.pmlCells + 2) * d < x && x < double(grid.size[a] - grid.pmlCells - 3) * d))
        refuse("Material absorption sample reaches the absorber");
    }
  }
  // Edges are cut into consecutive runs of at most `kMaxVolumeSamplePoints`. If that limit were 4,
  // 10 edges would form chunks of 4, 4 and 2. No edges give no chunks, and the loss fields stay
  // empty.
  lossChunks.clear();
  for (size_t first = 0; first < edges.size(); first += kMaxVolumeSamplePoints) {
    const size_t last = std::min(edges.size(), first + kMaxVolumeSamplePoints);
    std::vector<VolumePoint> points;
    std::vector<uint8_t> axes;
    for (size_t i = first; i < last; ++i) {
      points.push_back(edges[i].position);
      axes.push_back(uint8_t(edges[i].axis));
    }
    lossChunks.push_back(
        LossChunk{first, SampleChunk(std::move(points), frequency), std::move(axes)});
  }
}

// Reads one electric component per edge, the one along its axis, and adds it to the window chosen
// by `windowA`. The monitor takes vector pairs, so the scalar goes into x and the other field is
// passed as zeros.
void RadiationMeasurement::sampleLossEdges(bool windowA) {
  const double t = double(step) * timeStep;
  std::vector<glm::vec3> values, zero;
  for (LossChunk& chunk : lossChunks) {
    const std::vector<float> e =
        stepper.sampleComponents(chunk.samples.points, chunk.axes, {}).electric;
    // Refilled for each chunk because the buffers are shared and the last chunk may be shorter.
    values.assign(e.size(), glm::vec3(0.0f));
    zero.assign(e.size(), glm::vec3(0.0f));
    for (size_t i = 0; i < e.size(); ++i) values[i].x = e[i];
    (windowA ? chunk.samples.a : chunk.samples.b).holdSamples<glm::vec3>(t, t, values, zero);
  }
}

void RadiationMeasurement::evaluateMaterialLoss() {
  lossFitResidual = 0.0;
  std::vector<std::complex<double>> b, a;
  for (const LossChunk& chunk : lossChunks) {
    HarmonicFitQuality qb, qa;
    const std::vector<std::complex<double>> fb = firstComponents(chunk.samples.b.fit(&qb));
    const std::vector<std::complex<double>> fa = firstComponents(chunk.samples.a.fit(&qa));
    // Keeps the worst residual over all chunks and both windows, so one badly fitted chunk is not
    // averaged away.
    lossFitResidual = std::max({lossFitResidual, qb.relativeResidual, qa.relativeResidual});
    // Appending in chunk order restores the edge order of the loss models, which the absorption
    // sums below depend on.
    b.insert(b.end(), fb.begin(), fb.end());
    a.insert(a.end(), fa.begin(), fa.end());
  }
  // Window b is evaluated under both conventions and window a under the first only. This separates
  // the change over time, `lossChange`, from the dependence on convention, `lossConventionSpread`;
  // losses of 2.0 and 1.99 give 0.005 in either.
  materialLoss = materialAbsorption(lossModels[0], b);
  materialLossAlt = materialAbsorption(lossModels[1], b);
  const double lossA = materialAbsorption(lossModels[0], a);
  lossFieldChange = relativeChange(b, a);
  lossChange = std::abs(materialLoss - lossA) / std::max({materialLoss, lossA, 1e-30});
  lossConventionSpread = std::abs(materialLoss - materialLossAlt) /
                         std::max({materialLoss, materialLossAlt, 1e-30});
  if (!std::isfinite(lossFieldChange) || !std::isfinite(lossChange) ||
      !std::isfinite(lossFitResidual) || !std::isfinite(lossConventionSpread))
    refuse("Nonfinite material loss settling diagnostic");
  // Moved last, since the sums and changes above still read `b`.
  lossFields = std::move(b);
}

void RadiationMeasurement::shiftLossWindows() {
  for (LossChunk& chunk : lossChunks) {
    chunk.samples.a = std::move(chunk.samples.b);
    // A new monitor is needed because the old one has just been moved from; it starts the next
    // window with the same points and frequency.
    chunk.samples.b = HarmonicMonitor(chunk.samples.points.size(), frequency);
    chunk.samples.a.swapHeldSlots(chunk.samples.b);
  }
}

void RadiationMeasurement::compareSurfaces(const std::vector<VolumePhasor>& windowB) {
  for (size_t s = 0; s < 2; ++s) {
    // `windowB` holds both surfaces' samples end to end, so the first ends where the second starts
    // and the second runs to the end.
    const size_t end = s == 0 ? checkSurfaceStart[1] : windowB.size();
    checkSurfaceFields[s].assign(windowB.begin() + checkSurfaceStart[s], windowB.begin() + end);
  }
  // The doubled check surface is the measurement box again: on the lattice its power is the
  // same flux, whatever the quadrature.
  checkSurfacePower[0] = outwardPower;
  checkSurfacePower[1] = latticeFluxPower(fluxBoxes[1], fluxValues[1]);
  checkPowerSpread = powerSpread(outwardPower, checkSurfacePower[0]);
  insetPowerSpread = powerSpread(checkSurfacePower[0], checkSurfacePower[1]);
  const double wavelength = freeSpaceWavelengthM(frequency);
  // All three projections share this centre, so their phases can be compared; separate centres
  // would show up as field differences.
  const glm::dvec3 centre = (surface.low + surface.high) * 0.5;
  const std::vector<glm::dvec3> directions = comparisonDirections();
  const std::vector<VolumePhasor> f0 =
      projectFarFields(surface, surfaceFields, wavelength, directions, centre);
  const std::vector<VolumePhasor> f1 =
      projectFarFields(checkSurfaces[0], checkSurfaceFields[0], wavelength, directions, centre);
  const std::vector<VolumePhasor> f2 =
      projectFarFields(checkSurfaces[1], checkSurfaceFields[1], wavelength, directions, centre);
  // The first check surface is the reference for both differences.
  double reference = 0.0, check = 0.0, inset = 0.0;
  for (size_t i = 0; i < directions.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      reference += std::norm(f1[i].electric[c]) + std::norm(f1[i].magnetic[c]);
      check += std::norm(f0[i].electric[c] - f1[i].electric[c]) +
               std::norm(f0[i].magnetic[c] - f1[i].magnetic[c]);
      inset += std::norm(f2[i].electric[c] - f1[i].electric[c]) +
               std::norm(f2[i].magnetic[c] - f1[i].magnetic[c]);
    }
  // Guards the divisions below; the negated comparison also catches a NaN reference.
  if (!(reference > 1e-30) || !std::isfinite(reference) || !std::isfinite(check) ||
      !std::isfinite(inset))
    refuse("No finite field for surface comparison");
  // The sums are of squares, so a ratio of 0.0004 means a spread of 0.02.
  checkFarFieldSpread = std::sqrt(check / reference);
  insetFarFieldSpread = std::sqrt(inset / reference);
  // Set only after the checks above have passed, as `auditSurfaces` and `globalEnergy` take it as
  // proof of a finished comparison.
  surfacesCompared = true;
}

std::array<VolumeSurface, 3> RadiationMeasurement::auditSurfaces() const {
  if (!complete || !settled || !surfacesCompared)
    throw std::logic_error("Exterior surfaces require a settled complete audit");
  return {surface, checkSurfaces[0], checkSurfaces[1]};
}

std::array<std::vector<VolumePhasor>, 3> RadiationMeasurement::auditFields() const {
  // Called for its precondition check alone; the returned surfaces are dropped.
  auditSurfaces();
  return {surfaceFields, checkSurfaceFields[0], checkSurfaceFields[1]};
}

GlobalEnergyResult RadiationMeasurement::globalEnergy() const {
  if (!supportBoxReady || running || !complete || !settled || !sourceWorkDone || !lossDone ||
      !surfacesCompared)
    throw std::logic_error(
        "Global energy requires a settled enclosing source-work, loss and surface audit");
  // Each settling, fit and convention figure must be within 0.5 percent; 0.006 in one is enough to
  // throw. The spreads between surfaces are not tested here.
  for (double v : {surfaceChange, fitResidual, surfaceCheckChange, sourceFieldChange,
                   sourceWorkChange, sourceFitResidual, lossFieldChange, lossChange,
                   lossFitResidual, lossConventionSpread})
    if (!std::isfinite(v) || v < 0.0 || v > 0.005)
      throw std::logic_error("Global energy temporal or constitutive uncertainty is unresolved");
  GlobalEnergyInput input;
  input.surfaces = auditSurfaces();
  input.supportLow = {supportLow[0], supportLow[1], supportLow[2]};
  input.supportHigh = {supportHigh[0], supportHigh[1], supportHigh[2]};
  input.sourceWork = sourceWork;
  input.passiveLoss = materialLoss;
  // The powers must be in the order of `input.surfaces`: measurement surface, first check surface,
  // second check surface.
  return globalEnergyFromPowers(input, {outwardPower, checkSurfacePower[0], checkSurfacePower[1]});
}

}  // namespace pelk
