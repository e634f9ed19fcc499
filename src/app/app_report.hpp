#pragma once
#include <filesystem>

namespace pelk {

struct ExplorationState;
struct Project;

// Writes the coverage report of the rooms study as a PDF; the outcome is the window's status line.
void saveCoverageReport(ExplorationState& exploration, const Project& project,
                        const std::filesystem::path& target);

}  // namespace pelk
