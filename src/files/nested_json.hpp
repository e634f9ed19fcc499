#pragma once
#include <nlohmann/json.hpp>

#include <memory>

#include "model/elements.hpp"

// JSON values nested in the project file: impedance ports, antenna patterns and local radiation
// regions. They produce and consume values, not text.
namespace pelk {

nlohmann::json portToJson(const ImpedancePort& port);
// Null gives the default port; the result is validated (disabled ports too).
ImpedancePort portFromJson(const nlohmann::json& value);

nlohmann::json antennaPatternToJson(const AntennaPattern& pattern);
// Null gives no pattern; otherwise a new immutable pattern built and checked by its constructor.
std::shared_ptr<const AntennaPattern> antennaPatternFromJson(const nlohmann::json& value);

// A fresh region for a reader to fill before it is shared as immutable.
std::shared_ptr<HybridRegion> makeHybridRegion();
nlohmann::json hybridRegionToJson(const HybridRegion& region);
// Null gives no region.
std::shared_ptr<const HybridRegion> hybridRegionFromJson(const nlohmann::json& value);

}  // namespace pelk
