#pragma once
// The coupled-regions section of the Local 3D window and the commands it calls.
#include <functional>

#include "app/local_volume_state.hpp"
#include "ui/volume_panels.hpp"

namespace pelk {

struct App;

struct ExchangeSectionCommands {
  VolumePanelCommands shared;
  std::function<void()> keepExchangeRegion;
  std::function<void()> clearExchangeRegions;
  std::function<void()> beginExchange;
  std::function<void()> beginExchangeAudit;
  std::function<void()> evaluateExchangeReceiver;
  std::function<void()> cancelExchangeStudies;
  std::function<void()> exchangeSliceWindow;  // the combined-field slice, drawn in the section
};

// Bound to the App in src/ui/volume_sections.cpp.
ExchangeSectionCommands exchangeSectionCommands(App& app);

void volumeExchangeControls(LocalVolumeState& localVolume, const ExchangeSectionCommands& commands);

}  // namespace pelk
