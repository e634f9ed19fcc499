#pragma once
// How far the receiving measurement went toward its largest step budget.

namespace pelk {

struct ReceiveMeasurement;

// Carrier periods stepped over the budget of 128, at most 1.
double receiveProgress(const ReceiveMeasurement& m);

}  // namespace pelk
