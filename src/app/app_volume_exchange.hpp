#pragma once
#include <cstdint>

#include "app/app_exchange_slice.hpp"
#include "studies/radiation_settings.hpp"

namespace pelk {

struct App;
struct LocalVolumeState;
struct VolumeGrid;

// One frame of the running study; it reports in the study's status.
void tickVolumeExchange(LocalVolumeState& localVolume);

// The coupled regions; refusals and failures go to `exchangeStudy.status`.
void keepExchangeRegion(App& app);
void clearExchangeRegions(App& app, ShownField shown = ShownField::drop);
void beginVolumeExchange(App& app, ShownField shown = ShownField::drop);
void beginExchangeAudit(App& app);
void evaluateExchangeReceiver(App& app);
void cancelExchangeStudies(App& app);

// Opens the Local 3D window with its coupled-region section open and scrolled into view.
void openExchangeControls(App& app);

// Bytes a copy of the grid's cells, sources, tensors and relaxation cells takes.
uint64_t volumeGridHostBytes(const VolumeGrid& grid);

// Throws std::runtime_error `refusal` when copying `bytes` would take more than 65 % of the
// host memory available now; `availableHost` 0 means unknown and skips the test.
void checkExchangeCopyMemory(uint64_t bytes, uint64_t availableHost, const char* refusal);

// Steps of one frame's batch of a region solve: 2,097,152 cell updates of the built scene's grid,
// 1..32 steps.
uint32_t exchangeStepBudget(uint64_t sceneCells);

// Every region solve of a coupled study: 32 warm-up periods, checks every 4 up to 128, a local
// accuracy of 0.0002, no extra audits, 20 subdivisions.
RadiationSettings exchangeRegionSettings();

}  // namespace pelk
