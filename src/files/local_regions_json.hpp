#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/elements.hpp"
#include "platform/json_input.hpp"
#include "studies/exchange_domain.hpp"
#include "studies/exchange_slice.hpp"

// The coupled local-field results a workspace keeps: the saved regions (grid and description)
// and the combined field with the project text it was computed for.
namespace pelk {

constexpr std::size_t kMaxSavedLocalRegions = 4;

struct SavedLocalRegions {
  std::vector<SharedExchangeDomain> domains;
  std::vector<HybridRegion> regions;  // one per domain
  std::optional<ExchangeSlice> field;
  std::string identity;  // compact project JSON of the field's project
};

// Every member of the slice, samples as 12 doubles each.
nlohmann::json combinedFieldToJson(const ExchangeSlice& slice);
// From the defaults of a new slice; lists longer than a slice may hold are refused before they
// are built ("Invalid saved local field cache.", or "Invalid saved field mask." for a mask value
// above 1). Not validated.
ExchangeSlice combinedFieldFromJson(const nlohmann::json& value);

// The region description as an emitter's local region is written, every member defaulting.
HybridRegion savedRegionFromJson(const nlohmann::json& value);

// The members of the "local" section that savedLocalRegionsFromJson reads; the others are left
// as text.
inline constexpr std::string_view kSavedLocalRecordMembers[] = {"domains", "regions", "field",
                                                                "identity"};

// How the "local" text of a workspace is parsed: its nesting and text limits, and what the
// value may take, in proportion to the text and within half of `availableBytes` (0: unknown).
JsonInputRules savedLocalInputRules(std::size_t textBytes, uint64_t availableBytes);

// Reads and checks "domains", "regions", "field" and "identity" of a workspace's "local"
// object. Every grid's claim and the regions' total are checked against the voxel budget and
// `availableBytes` before any grid is built; each grid's JSON is released once it is built.
// The field's resolved count and peak are counted again from its samples. Throws the sentence
// of the first rule broken.
SavedLocalRegions savedLocalRegionsFromJson(nlohmann::json& local, uint64_t availableBytes);

// Each region's low corner is its domain's origin and its high corner the grid's far corner,
// within 0.00001 m, else "Saved region bounds disagree with its grid.".
void checkSavedRegionBounds(const SavedLocalRegions& saved);

// Puts "domains" and "regions" into `local`, and "field" with "identity" when a field is held.
void putSavedLocalRegions(nlohmann::json& local, const std::vector<SharedExchangeDomain>& domains,
                          const std::vector<HybridRegion>& regions, const ExchangeSlice* field,
                          const std::string& identity);

}  // namespace pelk
