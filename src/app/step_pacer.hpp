#pragma once

namespace pelk {

// Paces a field's steps by their measured cost, so that a frame never waits on the solver much
// longer than its budget.
struct StepPacer {
  double secondsPerStep = 0.0;  // measured; 0 until the first batch
  double credit = 0.0;          // steps owed to the field
};

}  // namespace pelk
