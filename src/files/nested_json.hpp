#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/elements.hpp"

// JSON values nested in the project file: impedance ports, antenna patterns and local radiation
// regions. They produce and consume values, not text.
namespace pelk {

nlohmann::json portToJson(const ImpedancePort& port);
// Null gives the default port; the result is validated (disabled ports too).
ImpedancePort portFromJson(const nlohmann::json& value);

nlohmann::json antennaPatternToJson(const AntennaPattern& pattern);
// Null gives no pattern; otherwise a new immutable pattern built and checked by its constructor.
// A pattern its rules refuse comes as kInvalidSavedPattern followed by their sentence; the JSON
// library's errors pass as they are.
std::shared_ptr<const AntennaPattern> antennaPatternFromJson(const nlohmann::json& value);
inline constexpr const char* kInvalidSavedPattern = "Invalid saved antenna pattern:";

// A fresh region for a reader to fill before it is shared as immutable.
std::shared_ptr<HybridRegion> makeHybridRegion();
nlohmann::json hybridRegionToJson(const HybridRegion& region);
// Null gives no region.
std::shared_ptr<const HybridRegion> hybridRegionFromJson(const nlohmann::json& value);

// A region names at most what one project holds: its walls, furniture and emitters (the lists
// "walls", "furniture" and "sourceMembers"), each by an identity of at most kMaxIdBytes.
const std::vector<std::pair<std::string_view, std::size_t>>& regionListLimits();
inline constexpr const char* kRegionListTooLong =
    "A saved local region lists more walls, objects or emitters than a project holds.";
inline constexpr const char* kRegionNameTooLong =
    "A saved local region names an element by an identity that is too long.";
// The names of a region's list `key` (one of regionListLimits), refused by their count before
// any is copied; an absent member gives none.
std::vector<std::string> regionNames(const nlohmann::json& region, std::string_view key);

}  // namespace pelk
