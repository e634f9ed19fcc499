#include "app/pending_services.hpp"

namespace pelk {

const char* translatePending(const char* english) { return english; }

std::string workspaceTextPending(const App&) { return {}; }

}  // namespace pelk
