#pragma once
#include <filesystem>
#include <memory>

#include "model/project.hpp"
#include "model/antenna_pattern.hpp"

namespace pelk {

inline constexpr std::size_t kMaxAntennaFileBytes = 16'777'216;
inline constexpr int kMaxAntennaJsonDepth = 12;

// Reads a "pelk-antenna-pattern/1" file into a validated, shared pattern (never empty).
std::shared_ptr<const AntennaPattern> readAntennaPattern(const std::filesystem::path& path);

// Gives the active emitter the pattern, centred on the emitter, and its carrier frequency; the
// project changes only when every step, validation included, succeeds.
void attachAntennaPattern(Project& project, std::shared_ptr<const AntennaPattern> pattern);

}  // namespace pelk
