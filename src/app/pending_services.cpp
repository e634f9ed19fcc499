#include "app/pending_services.hpp"

#include <stdexcept>

#include "app/app.hpp"

namespace pelk {

bool recoveryStoreEnabledPending(const App&) { return false; }

void writeRecoveryCopyPending(App&, const Project&, const std::string&) {
  throw std::runtime_error("Recovery copies are not available in this build.");
}

void dropRecoveryMarkerPending(App&) {}

void openGuidePending(App& app) { app.status = kGuideMissing; }

}  // namespace pelk
