#pragma once
#include <filesystem>

namespace pelk {

struct LocalVolumeState;

// Result tables; throw the refusal or the write failure.
void saveGridComparisonCsv(LocalVolumeState& localVolume, const std::filesystem::path& path);

}  // namespace pelk
