#pragma once
#include <cstdint>
#include <filesystem>

#include "studies/feedback_study.hpp"

namespace pelk {

inline constexpr const char* kFeedbackCsvHeader =
    "iteration,converged,path_count,return_residual,outgoing_change,temporal_drift,"
    "temporal_residual,source_supplied_W,local_outgoing_W,source_power_drift,absorbed_W,"
    "loss_power_drift,loss_temporal_difference,loss_measured";

// One row per finished local solve of a done study, in one safe replace. Throws
// std::runtime_error "Finish the feedback study before saving its convergence record" before
// writing anything, "Could not save feedback convergence CSV" when the write fails.
void writeFeedbackConvergenceCsv(const std::filesystem::path& path, const FeedbackStudy& study,
                                 uint64_t pathCount);

}  // namespace pelk
