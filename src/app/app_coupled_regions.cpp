#include "app/app.hpp"
#include "studies/exchange_regions.hpp"

namespace pelk {

void App::validateExchangeRegions(bool requireTransmitter) const {
  pelk::validateExchangeRegions(document.project, localVolume.exchangeRegionKeys,
                                localVolume.exchangeSourceId, localVolume.exchangeSourceState,
                                requireTransmitter);
}

}  // namespace pelk
