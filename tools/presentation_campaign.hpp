#pragma once
#include <filesystem>

namespace pelk {

// Writes the presentation campaign into `folder`: its "scenes" (showcase samples of `showcase`,
// opened through the sample library as a user opens them and saved with their workspace) and
// its "capture-manifest.json".
void writePresentationCampaign(const std::filesystem::path& showcase,
                               const std::filesystem::path& folder);

}  // namespace pelk
