/*
 * Leaves App untouched, so a forward declaration of it suffices.
 */
#include "app/exchange_stand_ins.hpp"

namespace pelk {

void clearExchangeSliceStandIn(App&) {}

}  // namespace pelk
