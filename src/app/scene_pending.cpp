#include "app/scene_pending.hpp"

namespace pelk {

CombinedFieldState combinedFieldPending(const App&) { return {}; }


}  // namespace pelk
