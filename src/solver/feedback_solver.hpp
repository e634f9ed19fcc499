#pragma once
// The radiation measurement and the far-field projector of the local volume as the local solve
// of the building feedback study.
#include <memory>

#include "render/compute_engine.hpp"
#include "solver/far_field_transform.hpp"
#include "solver/radiation_measurement.hpp"
#include "studies/feedback_study.hpp"

namespace pelk {

// What a finished measurement reports to the study.
FeedbackSolveReport feedbackReportOf(const RadiationMeasurement& m);

// Solves on `m` with `device` and `engine`; projects with `farField`, which is attached on first
// use and must outlive the solver.
FeedbackLocalSolver feedbackSolverOn(std::shared_ptr<RadiationMeasurement> m, GlContext* device,
                                     ComputeEngine engine, FarFieldTransform& farField);

}  // namespace pelk
