#pragma once
// Saving the pulse comparison's report.
#include <filesystem>

#include "solver/pulse_comparison.hpp"

namespace pelk {

// The report of a completed comparison, replacing `path` in one step. Throws std::runtime_error.
void reportJson(const PulseComparison& comparison, const std::filesystem::path& path);

}  // namespace pelk
