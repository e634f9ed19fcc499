// The coverage report of the rooms study as a PDF.
#include "app/app_report.hpp"

#include <source_location>
#include <stdexcept>

#include "app/error_report.hpp"
#include "app/exploration_state.hpp"
#include "export/coverage_report.hpp"

namespace pelk {

void saveCoverageReport(ExplorationState& exploration, const Project& project,
                        const std::filesystem::path& target) {
  const ExplorationState& s = exploration;
  CoverageReportInput input;
  input.targetDbm = s.roomThreshold;
  input.studyHeightM = s.roomHeight;
  // The pointers lead into the exploration state, so it must stay unchanged until the report is
  // built. Null stands for a result that is not there.
  input.rooms = s.roomsMap ? &*s.roomsMap : nullptr;
  input.roomRows = s.rooms;
  input.receiverRows = s.reportReceivers;
  input.before = s.before ? &*s.before : nullptr;
  input.after = s.after ? &*s.after : nullptr;
  try {
    buildCoverageReport(project, input, target);
    exploration.status = "PDF report saved.";
  } catch (const std::exception& failure) {
    // The exception ends here: a caller learns of the failure only from the status text, which
    // replaces any earlier one.
    exploration.status = reportError(failure.what(), std::source_location::current());
  }
}

}  // namespace pelk
