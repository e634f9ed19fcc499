/*
 * Puts the fixed refusal text in the main window's status and opens nothing.
 */
#include "app/service_stand_ins.hpp"

#include "app/app.hpp"

namespace pelk {

void openGuideStandIn(App& app) { app.mainWindow.status = kGuideMissing; }

}  // namespace pelk
