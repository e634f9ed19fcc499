#pragma once

namespace pelk {

struct App;

inline constexpr const char* kCoverageReportMissing =
    "The PDF coverage report is not available in this build.";

// In place of `App::exportCoverageReport` (the save dialog and the PDF report of the room
// coverage and comparison maps): puts the sentence above in the exploration window's status line
// and writes nothing. Replaced by the real call when the export topic lands.
void exportCoverageReportPending(App& app);

}  // namespace pelk
