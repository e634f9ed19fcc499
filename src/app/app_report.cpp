// "Export PDF" of the rooms panel: the coverage report of the rooms study.
#include <source_location>
#include <stdexcept>

#include "app/app.hpp"
#include "app/coverage_report_save.hpp"
#include "app/error_report.hpp"
#include "app/lesson_commands.hpp"
#include "app/project_commands.hpp"
#include "export/coverage_report.hpp"

namespace pelk {
namespace {

// The PDF filter is the same in every language.
FileDialogRequest reportFileRequest() {
  FileDialogRequest request;
  request.save = true;
  request.proposed = "PELK.pdf";
  request.filters = {{"PDF", "*.pdf"}};
  request.defaultExtension = "pdf";
  return request;
}

}  // namespace

void exportCoverageReport(App& app) {
  const auto save = [&app](const std::filesystem::path& target) {
    saveCoverageReport(app.exploration, app.document.project, target);
  };
  if (const auto path = chooseFile(app, reportFileRequest(), save); path && !path->empty())
    save(*path);
}

void saveCoverageReport(ExplorationState& exploration, const Project& project,
                        const std::filesystem::path& target) {
  const ExplorationState& s = exploration;
  CoverageReportInput input;
  input.targetDbm = s.roomThreshold;
  input.studyHeightM = s.roomHeight;
  input.rooms = s.roomsMap ? &*s.roomsMap : nullptr;
  input.roomRows = s.rooms;
  input.receiverRows = s.reportReceivers;
  input.before = s.before ? &*s.before : nullptr;
  input.after = s.after ? &*s.after : nullptr;
  try {
    buildCoverageReport(project, input, target);
    exploration.status = "PDF report saved.";
  } catch (const std::exception& failure) {
    exploration.status = reportError(failure.what(), std::source_location::current());
  }
}

}  // namespace pelk
