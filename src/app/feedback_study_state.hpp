#pragma once
// The building-feedback study of the local volume with its panel's state and its exterior audit.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/step_pacer.hpp"
#include "solver/radiation_measurement.hpp"
#include "studies/pattern_capture_result.hpp"

namespace pelk {

struct ExteriorAuditJob;  // studies/exterior_audit.hpp
struct FeedbackStudy;     // studies/feedback_study.hpp

struct FeedbackStudyState {
  std::unique_ptr<FeedbackStudy> study;
  std::shared_ptr<RadiationMeasurement> solve;  // the study's local solve
  std::optional<PatternCapture> pattern;        // built from the study
  std::unique_ptr<ExteriorAuditJob> exteriorAudit;
  bool auditShown = false;
  bool scrollToAudit = false;
  std::array<float, 2> auditButtonPoint{};
  float auditRadius = 100.0f;  // m
  int32_t auditOrder = 128;
  bool preview = false;  // the live field shows its total while it holds the building returns
  StepPacer pacer;
  bool scrollToResults = false;
  std::string status;
  uint64_t pathCount = 0;
};

}  // namespace pelk
