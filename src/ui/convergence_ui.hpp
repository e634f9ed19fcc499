#pragma once
#include "field2d/convergence_study.hpp"

namespace pelk {

// "Sampled field convergence" while `convergence.windowOpen`; `comparisonTimeNs` is the time the
// comparison field has run to. Closing the window cancels a running comparison.
void convergenceWindow(ConvergenceState& convergence, double comparisonTimeNs);

}  // namespace pelk
