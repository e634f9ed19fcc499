#include "app/exchange_stand_ins.hpp"

namespace pelk {

void clearExchangeSliceStandIn(App&) {}

int32_t curvedTransmitterStandIn(const App&) { return 0; }

}  // namespace pelk
