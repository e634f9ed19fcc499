#include "app/pending_services.hpp"

namespace pelk {

nlohmann::json workspaceJsonPending(const App&) { return nullptr; }

}  // namespace pelk
