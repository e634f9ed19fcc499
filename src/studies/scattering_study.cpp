/*
 * Runs a two-polarization scattering measurement on a material grid and turns its surface samples
 * into scattering matrices, power forms, patterns and exterior fields. begin validates the inputs,
 * prepares both illuminations and starts channel 0; repeated tick calls advance the measurement,
 * and takeChannel starts channel 1 or finishes the study. The energy audit then compares
 * total-field flux with absorption on three nested sampling surfaces. A finished study is complete
 * even when its checks fail, but the exports of modes and patterns also require it to be resolved.
 */
#include "studies/scattering_study.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "studies/source_wavefront.hpp"
#include "volume/illumination.hpp"
#include "volume/material_signature.hpp"
#include "volume/volume_constants.hpp"

namespace pelk {

namespace {

constexpr int32_t kMinScatteringAbsorberCells = 4;
constexpr double kLeastDirectionNorm = 1e-12;
constexpr int32_t kLeastEnergyMarginCells = 3;
// The margin is the larger of 3 cells and this share of a wavelength: at 0.125 m with 5 mm cells,
// 3.75 rounds up to 4 cells.
constexpr double kEnergyMarginWavelengths = 0.15;
constexpr double kEmptyEnergyInsetCells = 4.0;
constexpr double kEnergySamplesPerWavelength = 12.0;
constexpr int32_t kLeastEnergySubdivisions = 20;
constexpr int32_t kMostEnergySubdivisions = 40;
constexpr double kClosureTolerance = 0.02;
constexpr double kSpreadTolerance = 0.005;
constexpr double kFarFieldSpreadTolerance = 0.02;
constexpr double kTransversalityTolerance = 2e-5;

[[noreturn]] void refuseArgument(const char* sentence) { throw std::invalid_argument(sentence); }

glm::dvec3 unitOrRefuse(const glm::dvec3& v) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!std::isfinite(n) || n < kLeastDirectionNorm)
    refuseArgument("Invalid scattering illumination direction");
  return v / n;
}

void requireFiniteOrigin(const glm::dvec3& origin, const char* sentence) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(origin[i])) refuseArgument(sentence);
}

// Computes a + sign * b, so a sign of 1 adds the forms and -1 subtracts them.
ChannelPowerForm difference(const ChannelPowerForm& a, const ChannelPowerForm& b, double sign) {
  return {a.q0 + sign * b.q0, a.q1 + sign * b.q1, a.cr + sign * b.cr, a.ci + sign * b.ci};
}

VolumeSurface shifted(VolumeSurface s, const glm::dvec3& origin) {
  s.low += origin;
  s.high += origin;
  return s;
}

}  // namespace

// Discards any earlier capture before validating, and on failure clears the partly built state and
// rethrows. Nothing is measured until both waves and the audit surfaces have been accepted.
void ScatteringStudy::begin(ScatteringMeasurement probe, const VolumeGrid& volume,
                            double frequencyGHz, const glm::dvec3& centre,
                            const glm::dvec3& incident, std::vector<glm::dvec3> observations,
                            const RadiationSettings& radiation) {
  reset();
  status.clear();
  try {
    if (!probe.begin || !probe.tick || !probe.done || !probe.readout || !probe.stop)
      refuseArgument("Scattering study requires a GPU device and context");
    validateVolumeGrid(volume);
    if (!volume.sources.empty() || volume.illuminationEnabled || !volume.compositeWaves.empty() ||
        volume.periodic || volume.periodicAxes != 0 || !volume.cpml ||
        volume.pmlCells < kMinScatteringAbsorberCells)
      refuseArgument("Scattering study requires a source-free nonperiodic CPML material grid");
    if (radiation.sourceWorkAudit)
      refuseArgument("Source-free scattering has no prescribed-current work audit");
    if (observations.empty() || observations.size() > kMaxScatteringDirections)
      refuseArgument("Scattering observation budget exceeded");
    direction = unitOrRefuse(incident);
    phaseCenter = centre;

    // The axis least along the incidence starts channel 0.
    const glm::dvec3 m{std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z)};
    // Picking the smallest component keeps the starting vector well away from the incidence
    // direction, where no transverse part would remain. For (0.6, 0, 0.8) the first test picks y,
    // and z does not replace it.
    int axis = m.x > m.y ? 1 : 0;
    if (m.z < m[axis]) axis = 2;
    ComplexVector start{};
    start[axis] = 1.0;
    const std::array<double, 3> d{direction.x, direction.y, direction.z};
    illuminations[0] = makeClosedIllumination(volume, d, start, frequencyGHz);
    glm::dvec3 w{0.0};
    for (int i = 0; i < 3; ++i) {
      if (!std::isfinite(phaseCenter[i])) refuseArgument("Invalid scattering phase center");
      const std::complex<double> k = illuminations[0].wavevector[i];
      if (k.imag() != 0.0) refuseArgument("Scattering channels require propagating illumination");
      const double h = volume.spacing[i];
      // Uses the sine that central differences on a grid of spacing h produce, so the direction is
      // the one the discrete wave sees. For h k = 0.6 the numerator is 0.2955 rather than 0.3, and
      // axes with unequal components shrink unequally, tilting the vector. The common factor of 2
      // is dropped because the result is normalized.
      w[i] = std::sin(h * k.real() / 2.0) / h;
    }
    waveDirection = unitOrRefuse(w);
    illuminations[1] = makeClosedIllumination(
        volume, d, crossReal(waveDirection, illuminations[0].polarization), frequencyGHz);

    for (int c = 0; c < 2; ++c) {
      VolumeIllumination& wave = illuminations[c];
      // Stored before the phase factor below is applied, so the reference polarizations carry no
      // dependence on where the phase centre lies.
      polarizations[c] = wave.polarization;
      placeStudyBox(volume, wave);
      std::complex<double> phase{};
      for (int i = 0; i < 3; ++i) {
        const double h = volume.spacing[i];
        if (!(wave.boxLow[i] * h < phaseCenter[i] && phaseCenter[i] < wave.boxHigh[i] * h))
          refuseArgument("Scattering phase center must lie inside the illumination box");
        phase += wave.wavevector[i] * phaseCenter[i];
      }
      // Under the exp(-i k.r) convention this factor cancels the propagation phase at the phase
      // centre, so the wave has exactly the stored polarization there and the matrices are
      // referred to that point.
      const std::complex<double> factor = std::exp(std::complex<double>(0.0, 1.0) * phase);
      for (std::complex<double>& p : wave.polarization) p *= factor;
    }
    const double wavelength = freeSpaceWavelengthM(frequencyGHz);
    const std::vector<VolumePhasor> zero(observations.size());
    // The far fields passed here are zero and the matrices are thrown away; the call keeps the
    // solver's directions, which the later projection and final solve reuse.
    directions = solveScatteringMatrices(wavelength, phaseCenter, waveDirection, polarizations,
                                         std::move(observations), {zero, zero})
                     .directions;
    grid = volume;
    planEnergySurfaces();
    settings = radiation;
    // Forced on whatever the caller chose, because takeChannel refuses a readout without surface
    // and loss checks.
    settings.surfaceCheck = true;
    settings.lossAudit = true;
    measurement = std::move(probe);
    beginChannel();
    running = true;
  } catch (...) {
    reset();
    throw;
  }
}

// Lights a copy, so the stored grid stays free of illumination for the second channel and for the
// later loss model and signature.
void ScatteringStudy::beginChannel() {
  VolumeGrid lit = grid;
  lit.illumination = illuminations[channel];
  lit.illuminationEnabled = true;
  measurement.begin(lit, settings, energyPoints);
}

void ScatteringStudy::planEnergySurfaces() {
  const std::optional<MaterialCellBounds> material = materialCellBounds(grid);
  const double wavelength = freeSpaceWavelengthM(illuminations[0].frequency);
  const VolumeIllumination& box = illuminations[0];
  glm::dvec3 low{0.0}, high{0.0};
  for (int a = 0; a < 3; ++a) {
    const double h = grid.spacing[a];
    double lo = 0.0, hi = 0.0;
    if (material) {
      const int32_t margin = std::max(
          kLeastEnergyMarginCells, int32_t(std::ceil(kEnergyMarginWavelengths * wavelength / h)));
      lo = double(material->low[a] - margin);
      // The high bound is an inclusive cell index, hence the extra 1: material in cells 10 to 19
      // with a margin of 4 gives faces at 6 and 24.
      hi = double(material->high[a] + 1 + margin);
    } else {
      lo = std::ceil(box.boxLow[a] + kEmptyEnergyInsetCells);
      hi = std::floor(box.boxHigh[a] - kEmptyEnergyInsetCells);
    }
    // The outermost audit surface lies one cell beyond lo and hi and must keep more than another
    // cell to the illumination box. With a box face at 5, lo must exceed 7.
    if (lo - 1.0 <= box.boxLow[a] + 1.0 || box.boxHigh[a] - 1.0 <= hi + 1.0 || hi <= lo)
      refuseArgument("Total-energy surfaces need a larger vacuum margin inside illumination");
    low[a] = lo;
    high[a] = hi;
  }
  const glm::dvec3 spacing = latticeSpacing(grid);
  // Surfaces 0 and 1 share one box but differ in sampling density, so their difference measures
  // quadrature error. Surface 2 has the density of 1 but lies one cell further out, so comparing
  // those two measures sensitivity to placement.
  energySurfaces[0] = {low * spacing, high * spacing, 0};
  energySurfaces[1] = energySurfaces[0];
  energySurfaces[2] = {(low - 1.0) * spacing, (high + 1.0) * spacing, 0};
  const glm::dvec3 side = energySurfaces[2].high - energySurfaces[2].low;
  // Density follows the longest side of the outer box: 0.25 m at a 0.125 m wavelength asks for 24
  // subdivisions, so the surfaces get 24, 48 and 48.
  const double wanted =
      std::ceil(kEnergySamplesPerWavelength * std::max({side.x, side.y, side.z}) / wavelength);
  const int32_t n = int32_t(std::max(double(kLeastEnergySubdivisions), wanted));
  if (wanted > kMostEnergySubdivisions)
    refuseArgument("Total-energy surface sampling exceeds the capture budget");
  energySurfaces[0].subdivisions = n;
  energySurfaces[1].subdivisions = 2 * n;
  energySurfaces[2].subdivisions = 2 * n;
  energyPoints.clear();
  // The points keep the order of the flux samples, since auditEnergy hands the measured phasors
  // back by position in the list.
  for (const LatticeFluxSample& s : auditFluxSamples(energySurfaces, spacing))
    energyPoints.push_back({float(s.position.x), float(s.position.y), float(s.position.z)});
}

void ScatteringStudy::tick(uint32_t steps) {
  if (!running) return;
  try {
    measurement.tick(steps);
    if (!measurement.done()) return;
    takeChannel(measurement.readout());
  } catch (const std::exception& e) {
    // The message is stored before reset, which leaves status alone, so the reason for the failure
    // outlasts the cleared capture.
    status = e.what();
    reset();
    throw;
  }
}

void ScatteringStudy::takeChannel(const ScatteringChannelReadout& m) {
  if (!m.converged || !m.surfaceChecked || !m.lossAudited)
    throw std::runtime_error(
        "Scattering polarization did not settle with complete surface/loss measurements");
  const uint32_t c = channel;
  if (c == 0) {
    surface = m.surface;
  } else if (m.surface.low != surface.low || m.surface.high != surface.high ||
             m.surface.subdivisions != surface.subdivisions) {
    throw std::logic_error("Scattering channel surfaces do not match");
  }
  surfacePhasors[c] = m.surfacePhasors;
  surfaceFlux[c] = m.surfaceFlux;
  exteriorSurfaces = m.exteriorSurfaces;
  exteriorPhasors[c] = m.exteriorPhasors;
  energyPhasors[c] = m.probePhasors;
  quality[c] = m.quality;
  lossSamples[c] = m.lossSamples;
  // The index must advance before beginChannel, which selects the illumination by it. Returning
  // here leaves the study running, and later ticks drive channel 1.
  if (c == 0) {
    channel = 1;
    beginChannel();
    return;
  }
  if (surfacePhasors[0].size() != surfacePhasors[1].size() ||
      surfaceFlux[0].size() != surfaceFlux[1].size() ||
      lossSamples[0].size() != lossSamples[1].size())
    throw std::logic_error("Scattering power channel samples do not match");
  const double frequency = illuminations[0].frequency;
  const MaterialLossModel loss =
      makeMaterialLossModel(grid, frequency, uint32_t(LossConvention::Continuous));
  const std::vector<LatticeFluxSample> surfaceSamples =
      latticeFluxSamples(latticeBoxOf(surface, latticeSpacing(grid)));
  scatteredPower = superposedPowerForm(
      surfaceFlux[0], surfaceFlux[1], quality[0].outwardPower, quality[1].outwardPower,
      [&](const std::vector<LatticeFluxValue>& f) { return latticeFluxPower(surfaceSamples, f); });
  absorbedPower = superposedPowerForm(
      lossSamples[0], lossSamples[1], quality[0].absorbedPower, quality[1].absorbedPower,
      [&](const std::vector<std::complex<double>>& f) { return materialAbsorption(loss, f); });
  // Must follow both power forms above, because the audit balances against absorbedPower and
  // scales its errors by the sum of the two.
  auditEnergy();

  const double wavelength = freeSpaceWavelengthM(frequency);
  std::array<std::vector<VolumePhasor>, 2> far;
  for (int ch = 0; ch < 2; ++ch) {
    far[ch] = projectFarFields(surface, surfacePhasors[ch], wavelength, directions, phaseCenter);
    double radial = 0.0, total = 0.0;
    for (std::size_t d = 0; d < directions.size(); ++d) {
      const glm::dvec3& r = directions[d];
      ComplexVector& e = far[ch][d].electric;
      // A far field has no radial part, so whatever the projection leaves is first counted for the
      // residual, then subtracted, and the magnetic field is rebuilt from the corrected electric
      // field.
      const std::complex<double> along = r.x * e[0] + r.y * e[1] + r.z * e[2];
      radial += std::norm(along);
      for (int i = 0; i < 3; ++i) total += std::norm(e[i]);
      for (int i = 0; i < 3; ++i) e[i] -= along * r[i];
      far[ch][d].magnetic = crossReal(r, e);
    }
    // The floor avoids 0/0 for a channel with no far field. The square root makes this an
    // amplitude ratio: a radial share of 1e-10 in power is 1e-5, below the tolerance.
    const double residual = std::sqrt(radial / std::max(total, 1e-30));
    quality[ch].transversality = residual;
    if (!std::isfinite(residual) || residual > kTransversalityTolerance)
      throw std::runtime_error("GPU scattering projection lost transversality");
  }
  matrices.reset();
  matrices = solveScatteringMatrices(wavelength, phaseCenter, waveDirection, polarizations,
                                     directions, far);
  // Failing these checks does not throw: complete is still set, so power() and the matrices stay
  // available, while the mode and pattern exports refuse.
  resolved = energyPassed;
  for (const ChannelQuality& q : quality)
    resolved = resolved && q.surfacePowerSpread <= kSpreadTolerance &&
               q.surfaceFarFieldSpread <= kFarFieldSpreadTolerance &&
               q.lossConventionSpread <= kSpreadTolerance;
  running = false;
  complete = true;
  status = resolved
               ? "Two-channel scattering response captured; sampling checks passed"
               : "Response captured; refine spatial, surface or time-step resolution before use";
}

void ScatteringStudy::auditEnergy() {
  for (const std::vector<VolumePhasor>& phasors : energyPhasors)
    if (phasors.size() != energyPoints.size())
      throw std::logic_error("Total-energy channel surface samples do not match");
  const auto powers = [&](const std::vector<VolumePhasor>& f) {
    return auditFluxPowers(energySurfaces, latticeSpacing(grid), f);
  };
  const std::array<double, 3> p0 = powers(energyPhasors[0]), p1 = powers(energyPhasors[1]);
  // Flux is quadratic in the field, so the channels are also measured together at relative phases
  // of 0 and 90 degrees. With the two single-channel powers, that determines the flux for any mix
  // of polarizations.
  const std::array<double, 3> sum = powers(superpose(energyPhasors[0], energyPhasors[1], 1.0));
  const std::array<double, 3> quadrature =
      powers(superpose(energyPhasors[0], energyPhasors[1], {0.0, 1.0}));
  for (std::size_t s = 0; s < kScatteringEnergyPlanes; ++s)
    energyForms[s] = channelPowerForm(p0[s], p1[s], sum[s], quadrature[s]);
  const ChannelPowerForm interacting = difference(scatteredPower, absorbedPower, 1.0);
  try {
    // Net outward flux of the total field should equal minus the absorbed power, so their sum is
    // the closure error. A flux of -0.98 with 1.0 absorbed leaves 0.02; if 1.0 is also scattered,
    // that is 1 percent of the interacting power of 2, within the 2 percent tolerance.
    closureBound = coherentEnergyBound(difference(energyForms[1], absorbedPower, 1.0), interacting);
    quadratureBound =
        coherentEnergyBound(difference(energyForms[1], energyForms[0], -1.0), interacting);
    placementBound =
        coherentEnergyBound(difference(energyForms[2], energyForms[1], -1.0), interacting);
    energyPassed = closureBound <= kClosureTolerance && quadratureBound <= kSpreadTolerance &&
                   placementBound <= kSpreadTolerance;
  } catch (const std::invalid_argument&) {
    // A refused energy reference is recorded as infinitely bad bounds, so the study still
    // completes but cannot become resolved.
    closureBound = quadratureBound = placementBound = HUGE_VAL;
    energyPassed = false;
  }
}

// Stops the measurement only while one is running, so it can be called repeatedly. The grid,
// illuminations and status are kept; begin overwrites or clears them.
void ScatteringStudy::reset() {
  if (running && measurement.stop) measurement.stop();
  running = complete = resolved = false;
  matrices.reset();
  for (int c = 0; c < 2; ++c) {
    surfacePhasors[c].clear();
    surfaceFlux[c].clear();
    energyPhasors[c].clear();
    lossSamples[c].clear();
    for (std::vector<VolumePhasor>& v : exteriorPhasors[c]) v.clear();
  }
  energyPoints.clear();
  exteriorSurfaces = {};
  energyForms = {};
  closureBound = quadratureBound = placementBound = 0.0;
  energyPassed = false;
  scatteredPower = absorbedPower = {};
  quality = {};
  channel = 0;
}

std::array<ChannelPowerForm, 2> ScatteringStudy::power() const {
  if (!complete) throw std::logic_error("Scattering power requires a complete capture");
  return {scatteredPower, absorbedPower};
}

// Moves surfaces and phase centre by origin but leaves the phasors as they are, since shifting
// both together keeps the relative geometry. The incidence is the continuum direction, not
// waveDirection.
VolumeScatteringExteriorModes ScatteringStudy::exteriorModes(const glm::dvec3& origin) const {
  if (!complete || !resolved)
    throw std::logic_error("Exterior modes require a resolved complete study");
  requireFiniteOrigin(origin, "Nonfinite exterior frame");
  VolumeScatteringExteriorModes modes;
  for (std::size_t s = 0; s < 3; ++s) {
    modes.fields.surfaces[s] = shifted(exteriorSurfaces[s], origin);
    modes.fields.channel0[s] = exteriorPhasors[0][s];
    modes.fields.channel1[s] = exteriorPhasors[1][s];
  }
  modes.phaseCenter = phaseCenter + origin;
  modes.incidence = direction;
  modes.polarizations = polarizations;
  modes.frequency = illuminations[0].frequency;
  modes.materialSignature = volumeMaterialSignature(grid);
  return modes;
}

ScatteringCapture ScatteringStudy::lossModes(const glm::dvec3& origin) const {
  if (!complete || !resolved)
    throw std::logic_error("Loss modes require a resolved complete study");
  requireFiniteOrigin(origin, "Nonfinite loss frame");
  ScatteringCapture capture;
  // Rebuilt with the same grid, frequency and Continuous convention as in takeChannel, so the
  // exported samples go with the model that gave absorbedPower.
  capture.lossModel =
      makeMaterialLossModel(grid, illuminations[0].frequency, uint32_t(LossConvention::Continuous));
  capture.lossSamples = lossSamples;
  capture.phaseCenter = phaseCenter + origin;
  capture.direction = direction;
  capture.polarizations = polarizations;
  capture.frequency = illuminations[0].frequency;
  capture.timeStep = grid.dt;
  capture.channels =
      ScatteringChannels{surface, energySurfaces, latticeSpacing(grid), surfaceFlux, energyPhasors};
  capture.materialSignature = volumeMaterialSignature(grid);
  return capture;
}

std::array<PatternCapture, 2> ScatteringStudy::patterns(const FarFieldProjector& projector,
                                                        const glm::dvec3& origin,
                                                        int32_t polarIntervals) const {
  if (!complete || !resolved)
    throw std::logic_error("Scattering patterns require a complete resolved study");
  requireFiniteOrigin(origin, "Invalid scattering world origin");
  std::array<PatternCapture, 2> out;
  for (int c = 0; c < 2; ++c) {
    out[size_t(c)] = capturePattern(projector, surface, surfacePhasors[c],
                                    illuminations[0].frequency, phaseCenter, origin,
                                    polarIntervals);
    // Each channel is levelled with its own outward power, the same value that went into
    // scatteredPower.
    levelPattern(out[size_t(c)], quality[size_t(c)].outwardPower);
  }
  return out;
}

}  // namespace pelk
