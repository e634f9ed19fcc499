#pragma once
// The coupled-region exchange of the local volume with its audit job, its saved regions, its
// results and its section's state.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/elements.hpp"
#include "studies/exchange_domain.hpp"
#include "studies/global_energy.hpp"
#include "studies/surface_quadrature.hpp"

namespace pelk {

struct FullFieldExchange;       // studies/full_field_exchange.hpp
struct VolumeExchangeAuditJob;  // studies/exchange_jobs.hpp

struct ExchangeStudyState {
  std::unique_ptr<FullFieldExchange> exchange;
  std::unique_ptr<VolumeExchangeAuditJob> audit;
  std::vector<SharedExchangeDomain> regions;  // saved coupled regions, at most four
  std::vector<HybridRegion> regionKeys;       // one per saved coupled region
  std::optional<GlobalEnergyResult> energy;
  std::optional<VolumePhasor> receiverField;
  std::array<double, 3> receiverPoint{};
  std::string status;
  std::string sourceId;
  std::string sourceState;
  bool revealControls = false;
  bool scrollToControls = false;
  std::array<std::array<float, 2>, 4> buttonPoints{};
};

}  // namespace pelk
