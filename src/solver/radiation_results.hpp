#pragma once
// What the studies and the exports read of a radiation measurement, and the measurement as the
// harmonic solve of the scattering and curved-illumination studies.
#include <memory>
#include <optional>

#include "files/radiation_csv.hpp"
#include "files/study_csv.hpp"
#include "studies/curved_illumination.hpp"
#include "studies/pattern_capture.hpp"
#include "studies/radiation_cuts.hpp"
#include "solver/radiation_measurement.hpp"
#include "studies/scattering_study.hpp"

namespace pelk {

// The far field of a complete measurement in the cut directions about the centre of its surface
// (`origin` moves the phase centre to plan coordinates). Throws std::runtime_error "Complete the
// radiation measurement before exporting far-field cuts" before projecting anything.
FarFieldCuts farFieldCutsOf(const RadiationMeasurement& m, const FarFieldProjector& projector,
                            const glm::dvec3& origin);

// The finite-distance cuts table of a complete measurement; "Complete a radiation measurement
// before exporting" unless complete with 362 cut samples.
RadiationCutsTable radiationCutsTableOf(const RadiationMeasurement& m, const RadiationCuts& cuts,
                                        const glm::dvec3& origin,
                                        const std::optional<GlobalEnergyResult>& energy);

CurvedMeasurementReadout curvedReadoutOf(const RadiationMeasurement& m);
ScatteringChannelReadout scatteringReadoutOf(const RadiationMeasurement& m);

// The shared measurement on `device` with `engine` as the solve of the two studies.
ScatteringMeasurement scatteringMeasurementOn(std::shared_ptr<RadiationMeasurement> m,
                                              GlContext* device, ComputeEngine engine);
HarmonicSolve harmonicSolveOn(std::shared_ptr<RadiationMeasurement> m, GlContext* device,
                              ComputeEngine engine);

}  // namespace pelk
