#pragma once

namespace pelk {

struct App;

inline constexpr const char* kNotInBuildVolumeExport =
    "The local 3D movie export is not available in this build.";

// Stand-ins for what the "Local 3D electric field" window hosts of topics that have not arrived
// yet: the study panels draw nothing, and the movie export refuses with the sentence above.
void volumeStudyPanelsStandIn(App& app);
[[noreturn]] void beginVolumeExportStandIn(App& app);

}  // namespace pelk
