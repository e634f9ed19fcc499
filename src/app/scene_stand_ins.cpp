/*
 * Reports a combined field with its switch off, no result and a zero-sized box; exporting throws.
 */
#include "app/scene_stand_ins.hpp"

#include <stdexcept>

namespace pelk {

CombinedFieldState combinedFieldStandIn(const App&) { return {}; }

void beginCombinedFieldExportStandIn(App&) {
  throw std::runtime_error("Combined-field video export is not available in this build.");
}


}  // namespace pelk
