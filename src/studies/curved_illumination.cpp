/*
 * Solves a material object's response to a fitted incident field and decides whether the result is
 * accurate enough to reuse. Preparation copies the grid, installs the fit and places three energy
 * surfaces with their probe points; beginPrepared hands grid and probes to the solve callbacks,
 * tick advances them, and settle turns the finished readout into an audit, a verdict and exterior
 * fields. The receiver field and the exchange capture are refused until both complete and resolved
 * are set. A failure while starting, ticking or settling clears the study and is rethrown.
 */
#include "studies/curved_illumination.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "studies/lattice_flux.hpp"
#include "studies/source_wavefront.hpp"
#include "volume/construction_stop.hpp"
#include "volume/volume_constants.hpp"

namespace pelk {

namespace {

constexpr int32_t kLeastEnergyMarginCells = 3;
constexpr double kEnergyMarginWavelengths = 0.15;
constexpr double kEnergySamplesPerWavelength = 12.0;

[[noreturn]] void refuseArgument(const char* sentence) { throw std::invalid_argument(sentence); }

bool isFiniteNonNegative(double v) { return std::isfinite(v) && v >= 0.0; }

// The three energy surfaces around the material: a margin of at least three cells and 0.15
// wavelengths, surface 2 one cell further out, all clear of the injection box by a cell.
std::array<VolumeSurface, 3> energySurfacesAround(const VolumeGrid& grid,
                                                  const MaterialCellBounds& material,
                                                  double wavelength) {
  std::array<VolumeSurface, 3> surfaces{};
  const VolumeIllumination& box = grid.illumination;
  for (int t = 0; t < 3; ++t)
    for (int a = 0; a < 3; ++a) {
      const double d = grid.spacing[a];
      // Rounds up to whole cells and never goes below three: at a wavelength of 0.1 m, 0.002 m
      // cells give ceil(7.5) = 8, while 0.01 m cells give ceil(1.5) = 2, raised to 3.
      const int32_t margin = std::max(
          kLeastEnergyMarginCells, int32_t(std::ceil(kEnergyMarginWavelengths * wavelength / d)));
      const int32_t extra = t == 2 ? 1 : 0;
      const double low = double(material.low[a] - margin - extra) * d;
      const double high = double(material.high[a] + margin + extra) * d;
      // Written as a negated comparison so that a NaN coordinate is refused as well.
      if (!((box.boxLow[a] + 1.0) * d < low && high < (box.boxHigh[a] - 1.0) * d))
        refuseArgument("Total-energy surface reaches injection; enlarge the local study");
      surfaces[t].low[a] = low;
      surfaces[t].high[a] = high;
    }
  double longest = 0.0;
  for (const VolumeSurface& s : surfaces)
    for (int a = 0; a < 3; ++a) longest = std::max(longest, s.high[a] - s.low[a]);
  // Twelve samples per wavelength along the longest edge of the three boxes: an edge of 2.2
  // wavelengths wants ceil(26.4) = 27, which gives 27, 54 and 54 subdivisions.
  const double wanted = std::ceil(kEnergySamplesPerWavelength * longest / wavelength);
  // Must come before the conversion to int32_t below, which is undefined for NaN or a value out of
  // range.
  if (!(wanted <= kMaxCurvedEnergySubdivisions))
    refuseArgument("Curved study energy surface exceeds its sampling budget");
  const int32_t n = std::max(kCurvedEnergySubdivisions, int32_t(wanted));
  // Surfaces 0 and 1 share a box and differ only in sampling, so their powers differ by quadrature
  // error. Surfaces 1 and 2 share the sampling and differ in position, which isolates the
  // placement error.
  surfaces[0].subdivisions = n;
  surfaces[1].subdivisions = 2 * n;
  surfaces[2].subdivisions = 2 * n;
  return surfaces;
}

}  // namespace

CurvedIlluminationSetup prepareCurvedIllumination(const VolumeGrid& grid,
                                                  const VolumeWavefrontFit& fit,
                                                  std::stop_token stop) {
  CurvedIlluminationSetup setup;
  // All later steps change this copy, so the caller's grid stays as it was.
  setup.grid = copyVolumeGrid(grid);
  pollSolveSetUpStop(stop);
  applyVolumeWavefront(setup.grid, fit);
  pollSolveSetUpStop(stop);
  if (!setup.grid.cpml || setup.grid.pmlCells < kMinCurvedAbsorberCells)
    refuseArgument("Curved material study requires a nonperiodic CPML domain");
  // Takes the first component's frequency for the whole study, so the fit must hold at least one
  // component.
  setup.frequency = fit.components.front().frequency;
  const std::optional<MaterialCellBounds> material = materialCellBounds(setup.grid);
  if (!material) refuseArgument("Curved scattering capture requires a material object");
  setup.energySurfaces =
      energySurfacesAround(setup.grid, *material, freeSpaceWavelengthM(setup.frequency));
  const glm::dvec3 spacing = latticeSpacing(setup.grid);
  // The probe order is the order of auditFluxSamples. settle passes the fields read at these
  // probes to auditFluxPowers in that same order, so nothing between may sort or drop a probe.
  for (const LatticeFluxSample& s : auditFluxSamples(setup.energySurfaces, spacing))
    setup.probes.push_back({float(s.position.x), float(s.position.y), float(s.position.z)});
  return setup;
}

bool HarmonicSolve::present() const {
  return begin && tick && complete && readout && progress && stop;
}

// Prepares on the calling thread with no way to stop it, then goes on as beginPrepared. The device
// and the solver are checked first so that a hopeless start does not pay for the grid copy.
void CurvedIllumination::begin(GlContext* device, const VolumeGrid& grid,
                               const VolumeWavefrontFit& incident, RadiationSettings& settings) {
  clear();
  status.clear();
  CurvedIlluminationSetup setup;
  try {
    if (!device) refuseArgument("Curved illumination requires a GPU device/context");
    if (!solve.present()) throw std::logic_error("Curved illumination has no harmonic solver");
    setup = prepareCurvedIllumination(grid, incident);
  } catch (...) {
    clear();
    throw;
  }
  beginPrepared(device, std::move(setup), incident, settings);
}

// Repeats the checks of begin because a caller with a ready setup enters here directly.
void CurvedIllumination::beginPrepared(GlContext* device, CurvedIlluminationSetup setup,
                                       const VolumeWavefrontFit& incident,
                                       RadiationSettings& settings, std::stop_token stop) {
  clear();
  status.clear();
  try {
    if (!device) refuseArgument("Curved illumination requires a GPU device/context");
    if (!solve.present()) throw std::logic_error("Curved illumination has no harmonic solver");
    fit = incident;
    // Everything the study needs later is taken out of the setup here, before its grid is moved
    // into the solve.
    frequency = setup.frequency;
    energySurfaces = setup.energySurfaces;
    spacing = latticeSpacing(setup.grid);
    probeCount = setup.probes.size();
    // Written into the caller's settings, which keep these values after the call. The surface
    // check and the loss audit must be on, since settle resolves a study only when both have run.
    settings.surfaceCheck = true;
    settings.sourceWorkAudit = false;
    settings.lossAudit = true;
    settings.surfaceSubdivisions = kCurvedMeasurementSubdivisions;
    solve.begin(std::move(setup.grid), settings, setup.probes, stop);
  } catch (...) {
    // Also calls the solver's stop, so a solve that failed partway through its start is not left
    // going.
    clear();
    throw;
  }
  running = true;
  status = kCurvedMeasuringStatus;
}

void CurvedIllumination::tick(uint32_t steps) {
  if (!running) return;
  CurvedMeasurementReadout readout;
  try {
    solve.tick(steps);
    if (!solve.complete()) return;
    readout = solve.readout();
  } catch (const std::exception& e) {
    // The message is stored before clear, which leaves the status alone.
    status = e.what();
    clear();
    throw;
  }
  // Kept outside the try block because settle does its own clearing and status on failure.
  settle(readout);
}

double CurvedIllumination::progress() const {
  if (complete) return 1.0;
  return running && solve.progress ? solve.progress() : 0.0;
}

void CurvedIllumination::settle(const CurvedMeasurementReadout& m) {
  try {
    // The powers are formed from probes by position in the list, so a short or long readout cannot
    // be used.
    if (m.probeFields.size() != probeCount)
      throw std::runtime_error("Incomplete curved-study energy probes");
    const double absorbed = m.materialLoss, scattered = m.outwardPower;
    const double interacting = absorbed + scattered;
    // A lossless object with zero absorption is accepted, but some scattered power is required.
    // The sum is the divisor of the ratios below and so must be positive and finite.
    if (!std::isfinite(interacting) || scattered <= 0.0 || absorbed < 0.0 || interacting <= 0.0)
      throw std::runtime_error("Curved study has no finite passive interacting power");
    CurvedEnergyAudit audit;
    audit.absorbed = absorbed;
    audit.scattered = scattered;
    // With 2 W absorbed, 8 W scattered and P1 = -1.9 W, the energy residual is |-1.9 + 2| / 10 =
    // 0.01, within the tolerance of 0.02.
    audit.powers = auditFluxPowers(energySurfaces, spacing, m.probeFields);
    // Around the material the total field flows inward: the net outward power is -absorbed.
    audit.energyResidual = std::fabs(audit.powers[1] + absorbed) / interacting;
    audit.quadratureSpread = std::fabs(audit.powers[0] - audit.powers[1]) / interacting;
    audit.placementSpread = std::fabs(audit.powers[2] - audit.powers[1]) / interacting;
    audit.lossDrift = m.lossChange;
    audit.surfaceFieldChange = std::max(m.surfaceFieldDifferences[0], m.surfaceFieldDifferences[1]);
    // A broken diagnostic is a failure that empties the study, unlike a finite one over its
    // tolerance, which only leaves the study unresolved.
    for (const double v :
         {audit.energyResidual, audit.quadratureSpread, audit.placementSpread, audit.lossDrift,
          m.surfacePowerDifferences[0], m.surfacePowerDifferences[1], m.surfaceFieldDifferences[0],
          m.surfaceFieldDifferences[1]})
      if (!isFiniteNonNegative(v))
        throw std::runtime_error("Nonfinite or negative curved-study diagnostic");
    energy = audit;
    // The three flags are needed beside the limits: differences default to zero in the readout, so
    // a check that did not run would otherwise pass.
    resolved = m.settled && m.surfacesCompared && m.lossAudited &&
               audit.energyResidual <= kCurvedEnergyTolerance &&
               audit.quadratureSpread <= kCurvedSpreadTolerance &&
               audit.placementSpread <= kCurvedSpreadTolerance &&
               audit.lossDrift <= kCurvedSpreadTolerance &&
               m.surfacePowerDifferences[0] <= kCurvedSpreadTolerance &&
               m.surfacePowerDifferences[1] <= kCurvedSpreadTolerance &&
               audit.surfaceFieldChange <= kCurvedFieldChangeTolerance;
    exterior.surfaces = m.exteriorSurfaces;
    for (int s = 0; s < 3; ++s) {
      exterior.channel0[s] = m.exteriorFields[s];
      // One incident field was solved, so the second channel is filled with zeros at the same
      // length as the first.
      exterior.channel1[s].assign(m.exteriorFields[s].size(), VolumePhasor{});
    }
  } catch (const std::exception& e) {
    status = e.what();
    clear();
    throw;
  }
  // Reached only when nothing above threw. An unresolved study is complete too and keeps its audit
  // for inspection.
  running = false;
  complete = true;
  status = resolved ? "Curved illumination captured; local sampling and energy checks passed"
                    : "Curved illumination unresolved; refine the grid, padding or settling";
}

// Stops the solver before resetting the results. The callbacks in solve are kept, so the same
// study can begin again; stop is tested because they may not have been set yet.
void CurvedIllumination::clear() {
  if (solve.stop) solve.stop();
  running = false;
  complete = false;
  resolved = false;
  fit = VolumeWavefrontFit{};
  energy = CurvedEnergyAudit{};
  probeCount = 0;
  frequency = 0.0;
  exterior = ExteriorFieldSet{};
}

ExteriorPlacementAudit CurvedIllumination::receiverField(const glm::dvec3& point) const {
  if (!complete || !resolved)
    throw std::logic_error("Curved exterior receiver requires a complete resolved study");
  return exteriorPlacementAudit(exterior, freeSpaceWavelengthM(frequency), 1.0, 0.0, point);
}

namespace {

void requireCapture(const CurvedIllumination& study, const glm::dvec3& origin) {
  if (!study.complete || !study.resolved)
    throw std::logic_error("Field exchange requires a complete resolved material study");
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
    refuseArgument("Nonfinite exchange origin");
}

}  // namespace

VolumeExchangeCapture CurvedIllumination::exchangeCapture(const glm::dvec3& origin) const& {
  requireCapture(*this, origin);
  return {exterior, origin, frequency};
}

// Checks before moving, so a refused call leaves the fields in place. After a successful call the
// study's exterior fields are moved from and should not be read.
VolumeExchangeCapture CurvedIllumination::exchangeCapture(const glm::dvec3& origin) && {
  requireCapture(*this, origin);
  return {std::move(exterior), origin, frequency};
}

}  // namespace pelk
