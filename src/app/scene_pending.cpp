/*
 * Answers combined-field queries with a value-initialised state and refuses the video export by
 * throwing.
 */
#include "app/scene_pending.hpp"

#include <stdexcept>

namespace pelk {

CombinedFieldState combinedFieldPending(const App&) { return {}; }

void beginCombinedFieldExportPending(App&) {
  throw std::runtime_error("Combined-field video export is not available in this build.");
}


}  // namespace pelk
