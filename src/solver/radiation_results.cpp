/*
 * Turns a radiation measurement into the records that exports and studies read, and wraps one in
 * callbacks so that other code can drive it without knowing its type. The two export functions
 * refuse an incomplete measurement, while the two readouts copy whatever state there is and pass
 * on flags to judge it by. The callback sets share ownership of one measurement, so beginning,
 * ticking and reading all act on the same state.
 */
#include "solver/radiation_results.hpp"

#include <algorithm>
#include <stdexcept>

#include "model/physical_constants.hpp"

namespace pelk {

namespace {

// Guards auditSurfaces and auditFields, which throw unless the surface check is complete and
// settled.
bool hasAudits(const RadiationMeasurement& m) {
  return m.complete && m.settled && m.surfacesCompared;
}

}  // namespace

// Accepts a complete but unsettled measurement and hands the `settled` flag on with the cuts.
FarFieldCuts farFieldCutsOf(const RadiationMeasurement& m, const FarFieldProjector& projector,
                            const glm::dvec3& origin) {
  if (!m.complete || m.surfaceFields.empty())
    throw std::runtime_error("Complete the radiation measurement before exporting far-field cuts");
  // The projection uses the grid's own coordinates; `origin` is added only to the reported centre.
  // A box from 0.01 to 0.05 m with origin 1 m is projected about 0.03 and reported at 1.03.
  const glm::dvec3 centre = (m.surface.low + m.surface.high) * 0.5;
  const std::vector<glm::dvec3> directions = farFieldCutDirections();
  const std::vector<VolumePhasor> far =
      projector(m.surface, m.surfaceFields, freeSpaceWavelengthM(m.frequency), directions, centre);
  FarFieldCuts cuts;
  cuts.frequencyGHz = m.frequency;
  cuts.phaseCentre = centre + origin;
  // Comes from the lattice flux, not from the surface phasors that were projected.
  cuts.closedSurfacePowerW = m.outwardPower;
  cuts.settled = m.settled;
  // One entry per cut direction, in the order of `directions`, electric components before
  // magnetic.
  for (const VolumePhasor& p : far)
    cuts.fields.push_back({p.electric[0], p.electric[1], p.electric[2], p.magnetic[0],
                           p.magnetic[1], p.magnetic[2]});
  return cuts;
}

RadiationCutsTable radiationCutsTableOf(const RadiationMeasurement& m, const RadiationCuts& cuts,
                                        const glm::dvec3& origin,
                                        const std::optional<GlobalEnergyResult>& energy) {
  if (!m.complete || cuts.samples.size() != size_t(kFarFieldCutDirections))
    throw std::runtime_error("Complete a radiation measurement before exporting");
  RadiationCutsTable t;
  t.radius = cuts.radius;
  t.frequencyGHz = m.frequency;
  for (const glm::dvec3& r : cuts.receivers) t.receivers.push_back(origin + r);
  t.samples = cuts.samples;
  t.closedSurfacePowerW = m.outwardPower;
  t.settlingRelative = m.surfaceChange;
  t.settled = m.settled;
  // Nanoseconds times gigahertz gives periods: 10240 steps of 1/1024 ns at 2 GHz are 20.
  t.simulatedPeriods = double(m.step) * m.timeStep * m.frequency;
  t.settlingComparisons = uint32_t(m.settlingChecks);
  t.unexplainedAc = m.fitResidual;
  // When the comparison did not run, the differences below are the zeros left by `reset`, so this
  // flag must be read before them. The source work and absorbed power depend on their own flags in
  // the same way.
  t.surfaceCheckComplete = m.surfacesCompared;
  t.quadratureFieldDifference = m.checkFarFieldSpread;
  t.quadraturePowerDifference = m.checkPowerSpread;
  t.placementFieldDifference = m.insetFarFieldSpread;
  t.placementPowerDifference = m.insetPowerSpread;
  t.surfaceCheckDrift = m.surfaceCheckChange;
  t.sourceWorkComplete = m.sourceWorkDone;
  t.materialLossComplete = m.lossDone;
  t.sourceWorkW = m.sourceWork;
  t.absorbedW = m.materialLoss;
  t.energy = energy;
  return t;
}

// Never refuses: without a settled surface check the exterior surfaces and fields keep their
// default values.
CurvedMeasurementReadout curvedReadoutOf(const RadiationMeasurement& m) {
  CurvedMeasurementReadout r;
  r.settled = m.settled;
  r.surfacesCompared = m.surfacesCompared;
  r.lossAudited = m.lossDone;
  r.materialLoss = m.materialLoss;
  r.outwardPower = m.outwardPower;
  r.lossChange = m.lossChange;
  r.surfacePowerDifferences = {m.checkPowerSpread, m.insetPowerSpread};
  r.surfaceFieldDifferences = {m.checkFarFieldSpread, m.insetFarFieldSpread};
  r.probeFields = m.probeFields;
  if (hasAudits(m)) {
    r.exteriorSurfaces = m.auditSurfaces();
    r.exteriorFields = m.auditFields();
  }
  return r;
}

ScatteringChannelReadout scatteringReadoutOf(const RadiationMeasurement& m) {
  ScatteringChannelReadout r;
  r.converged = m.complete && m.settled;
  r.surfaceChecked = m.surfacesCompared;
  r.lossAudited = m.lossDone;
  r.surface = m.surface;
  r.surfacePhasors = m.surfaceFields;
  // Only the flux through the measurement box; the values of the inset box are not passed on.
  r.surfaceFlux = m.fluxValues[0];
  if (hasAudits(m)) {
    r.exteriorSurfaces = m.auditSurfaces();
    r.exteriorPhasors = m.auditFields();
  }
  r.probePhasors = m.probeFields;
  r.lossSamples = m.lossFields;
  r.quality.settling = m.surfaceChange;
  r.quality.residual = m.fitResidual;
  r.quality.outwardPower = m.outwardPower;
  r.quality.absorbedPower = m.materialLoss;
  // The worse of the refined and the inset comparison: 0.002 and 0.005 give 0.005.
  r.quality.surfacePowerSpread = std::max(m.checkPowerSpread, m.insetPowerSpread);
  r.quality.surfaceFarFieldSpread = m.checkFarFieldSpread;
  r.quality.lossConventionSpread = m.lossConventionSpread;
  return r;
}

// Each callback holds its own shared pointer, so the measurement lives as long as any of them.
// `device` is kept as a plain pointer and must stay valid until the last `begin`, and for as long
// as the stepper uses it.
ScatteringMeasurement scatteringMeasurementOn(std::shared_ptr<RadiationMeasurement> m,
                                              GlContext* device, ComputeEngine engine) {
  ScatteringMeasurement s;
  s.begin = [m, device, engine](const VolumeGrid& grid, const RadiationSettings& settings,
                                const std::vector<std::array<float, 3>>& probes) {
    m->begin(device, engine, grid, settings, probes);
  };
  s.tick = [m](uint32_t steps) { m->tick(steps); };
  s.done = [m] { return m->complete; };
  s.readout = [m] { return scatteringReadoutOf(*m); };
  // Stopping leaves `complete` unset, so `done` stays false after a stop; a caller waiting on it
  // alone would not return.
  s.stop = [m] { m->running = false; };
  return s;
}

HarmonicSolve harmonicSolveOn(std::shared_ptr<RadiationMeasurement> m, GlContext* device,
                              ComputeEngine engine) {
  HarmonicSolve solve;
  // The grid arrives by value and is moved on, which picks the `begin` that takes it over and
  // spares a copy of a large volume.
  solve.begin = [m, device, engine](VolumeGrid grid, const RadiationSettings& settings,
                                    const std::vector<std::array<float, 3>>& probes,
                                    std::stop_token stop) {
    m->begin(device, engine, std::move(grid), settings, probes, stop);
  };
  solve.tick = [m](uint32_t steps) { m->tick(steps); };
  solve.complete = [m] { return m->complete; };
  solve.readout = [m] { return curvedReadoutOf(*m); };
  solve.progress = [m] { return m->progress(); };
  solve.stop = [m] { m->running = false; };
  return solve;
}

}  // namespace pelk
