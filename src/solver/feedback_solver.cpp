/*
 * Wraps one radiation measurement and one far-field transform in the callbacks of a local solver.
 * The callbacks share the measurement through a shared pointer, so it lives as long as one of them
 * does. begin starts it, tick advances it, report copies its current figures, and farFields needs
 * its completed surface fields.
 */
#include "solver/feedback_solver.hpp"

#include <stdexcept>

#include "studies/measurement_surface.hpp"

namespace pelk {

FeedbackSolveReport feedbackReportOf(const RadiationMeasurement& m) {
  FeedbackSolveReport r;
  r.complete = m.complete;
  r.settled = m.settled;
  r.surfaceDrift = m.surfaceChange;
  r.fitResidual = m.fitResidual;
  r.sourceWorkW = m.sourceWork;
  r.outwardPowerW = m.outwardPower;
  r.sourceWorkDrift = m.sourceWorkChange;
  r.absorbedW = m.materialLoss;
  r.lossDrift = m.lossChange;
  // Continuous against time-discrete loss: how far the time step moves the absorbed power.
  r.lossTemporalDifference = m.lossConventionSpread;
  r.lossMeasured = m.lossDone;
  return r;
}

FeedbackLocalSolver feedbackSolverOn(std::shared_ptr<RadiationMeasurement> m, GlContext* device,
                                     ComputeEngine engine, FarFieldTransform& farField) {
  FeedbackLocalSolver s;
  s.checkSurface = [](const VolumeGrid& grid) { checkMeasurementSurface(grid, 20, 0); };
  s.begin = [m, device, engine](const VolumeGrid& grid, const RadiationSettings& settings,
                                std::vector<glm::vec3> probes) {
    std::vector<VolumePoint> points;
    for (const glm::vec3& p : probes) points.push_back({p.x, p.y, p.z});
    m->begin(device, engine, grid, settings, std::move(points));
  };
  s.tick = [m](uint32_t budget) { m->tick(budget); };
  s.running = [m] { return m->running; };
  s.report = [m] { return feedbackReportOf(*m); };
  s.farFields = [m, device, engine, &farField](std::span<const glm::dvec3> directions,
                                               double wavelengthM, const glm::dvec3& centre) {
    // Refuses before the transform is attached, so an unfinished solve costs no GL work.
    if (!m->complete || m->surfaceFields.empty())
      throw std::logic_error("Far fields need a complete local solve");
    // Attaching on each call is cheap when nothing changed, and it restores this device and engine
    // if the shared transform was attached elsewhere in between.
    farField.attach(device, engine);
    std::vector<ComplexVector3> fields;
    for (const VolumePhasor& p :
         farField.project(m->surface, m->surfaceFields, wavelengthM, directions, centre))
      fields.push_back({p.electric[0], p.electric[1], p.electric[2]});
    return fields;
  };
  // Only the running flag is cleared; the measurement keeps its figures and fields, and report
  // still reads them.
  s.stop = [m] { m->running = false; };
  return s;
}

}  // namespace pelk
