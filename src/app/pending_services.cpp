#include "app/pending_services.hpp"

namespace pelk {

std::string workspaceTextPending(const App&) { return {}; }

}  // namespace pelk
