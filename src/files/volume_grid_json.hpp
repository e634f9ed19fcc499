#pragma once
#include <nlohmann/json.hpp>

#include "studies/exchange_domain.hpp"
#include "volume/volume_grid_budget.hpp"

// The saved local region of a coupled study: one grid with its world origin, its distinct cell
// records stored once each and referred to by index from every cell.
namespace pelk {

nlohmann::json volumeGridToJson(const VolumeExchangeDomain& domain);

// What a saved grid object claims, checked before any of its lists is built. Its cells:
// "Saved local region lies beyond 1000 m." for a far origin, "Invalid saved volume extent." for
// a cell count outside 4..2048, "Saved volume exceeds budget." beyond the voxel budget.
VolumeGridClaim savedGridCells(const nlohmann::json& object);
// Then its lists' lengths into the claim: "Saved volume exceeds budget." for an "indices" list
// of another length than the cell count or more materials than cells.
void claimSavedGridLists(const nlohmann::json& object, VolumeGridClaim& claim);

// The grid rebuilt and passed through validateVolumeGrid, whose refusal comes as
// kInvalidSavedGrid followed by its sentence. Its claim is checked first, then the memory it
// takes against `availableBytes` (0: unknown); a cell index past the materials is refused as
// "A saved grid cell refers to a material the grid does not hold.". Illumination, composite
// waves and sources are not stored and keep a new grid's defaults.
inline constexpr const char* kInvalidSavedGrid = "Invalid saved local region grid:";
VolumeExchangeDomain volumeGridFromJson(const nlohmann::json& object, uint64_t availableBytes);

}  // namespace pelk
