/*
 * Answers a report request with a status text and touches nothing else.
 */
#include "app/exploration_pending.hpp"

#include "app/app.hpp"

namespace pelk {

void exportCoverageReportPending(App& app) { app.exploration.status = kCoverageReportMissing; }

}  // namespace pelk
