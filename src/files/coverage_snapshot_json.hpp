#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

#include "radio/coverage_snapshot.hpp"

namespace pelk {

// The saved form of a coverage map: its project as a project-file object, the identity text,
// label, corners, side and the 65536 levels and mask entries. A level that is not finite (only
// ever on an invalid cell) is written as -300, since the reader refuses non-finite numbers.
nlohmann::json savedCoverageToJson(const CoverageSnapshot& snapshot);
// Every member is required. Throws the JSON library's error for a missing member or a wrong
// type, the project reader's for its project or identity, and std::runtime_error "Invalid saved
// coverage grid.", "Invalid coverage mask." or "Invalid saved coverage samples.".
CoverageSnapshot savedCoverageFromJson(const nlohmann::json& value);

// Fills `slot` only when `object` has `key` and the map under it reads.
void readOptionalSavedCoverage(const nlohmann::json& object, std::string_view key,
                               std::optional<CoverageSnapshot>& slot);
// Writes the map under `key` only when it is present: an absent map is an absent key.
void putOptionalCoverage(nlohmann::json& object, const char* key,
                         const std::optional<CoverageSnapshot>& snapshot);

}  // namespace pelk
