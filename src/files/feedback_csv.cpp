/*
 * Saves the iterations of a finished feedback study as a CSV table, one line per iteration.
 */
#include "files/feedback_csv.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "files/csv_lines.hpp"

namespace pelk {

void writeFeedbackConvergenceCsv(const std::filesystem::path& path, const FeedbackStudy& study,
                                 uint64_t pathCount) {
  if (!study.done)
    throw std::runtime_error("Finish the feedback study before saving its convergence record");
  std::vector<std::string> lines;
  for (const FeedbackIteration& r : study.iterations) {
    // The calls below must follow the column order of kFeedbackCsvHeader: three leading fields,
    // ten numbers and a closing flag make its 14 columns.
    CsvLine line;
    line.count(r.iteration);
    // This flag and the path count belong to the whole study, so they repeat on every row.
    line.flag(study.converged);
    line.count(pathCount);
    for (const double v : {r.returnResidual, r.outgoingChange, r.temporalDrift,
                           r.temporalResidual, r.sourceSuppliedW, r.localOutgoingW,
                           r.sourcePowerDrift, r.absorbedW, r.lossPowerDrift,
                           r.lossTemporalDifference})
      line.number(v);
    line.flag(r.lossMeasured);
    lines.push_back(std::move(line.text));
  }
  writeCsvLines(path, kFeedbackCsvHeader, lines, "Could not save feedback convergence CSV");
}

}  // namespace pelk
