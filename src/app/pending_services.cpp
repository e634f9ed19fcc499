/*
 * Puts a fixed refusal text in the app's status; nothing opens.
 */
#include "app/pending_services.hpp"

#include "app/app.hpp"

namespace pelk {

void openGuidePending(App& app) { app.status = kGuideMissing; }

}  // namespace pelk
