#include "app/scene_pending.hpp"

namespace pelk {

CombinedFieldState combinedFieldPending(const App&) { return {}; }

bool sceneRectSelectionPending(const App&) { return false; }


}  // namespace pelk
