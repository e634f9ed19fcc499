/*
 * Gives the study panels' hook an empty body, so calling it draws nothing.
 */
#include "ui/local_volume_stand_ins.hpp"

namespace pelk {

void volumeStudyPanelsStandIn(App&) {}

}  // namespace pelk
