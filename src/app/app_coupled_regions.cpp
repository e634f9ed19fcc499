/*
 * Checks the coupled study's saved region keys and transmitter state against the current project,
 * by passing the stored values to the overload that takes a project instead of the App's records.
 */
#include "app/app_coupled_regions.hpp"

#include "app/document_state.hpp"
#include "app/local_volume_state.hpp"
#include "studies/exchange_regions.hpp"

namespace pelk {

void validateExchangeRegions(const LocalVolumeState& localVolume, const DocumentState& document,
                             bool requireTransmitter) {
  pelk::validateExchangeRegions(document.project, localVolume.exchangeStudy.regionKeys,
                                localVolume.exchangeStudy.sourceId,
                                localVolume.exchangeStudy.sourceState, requireTransmitter);
}

}  // namespace pelk
