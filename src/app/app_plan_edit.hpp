#pragma once

namespace pelk {

struct DocumentState;
struct MainWindowState;
struct PlanViewState;
struct TracingState;

// Rescales the tracing image about the first calibration point so that the two points lie
// `knownDistanceM` apart; refuses with a status line and changes nothing when it cannot.
bool applyTracingScale(TracingState& tracing, DocumentState& document, MainWindowState& mainWindow,
                       float knownDistanceM);

// A catalogue kind (1..42) waits to be placed; every other value of `plan.armedObjectKind` is none.
bool catalogObjectPending(const PlanViewState& plan);

}  // namespace pelk
