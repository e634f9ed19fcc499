#pragma once
#include <nlohmann/json.hpp>

#include <vector>

#include "model/elements.hpp"

// The element arrays of the project file: "walls" (with their "layers"), "openings" and
// "furniture". Used by the project reader and writer only.
namespace pelk {

constexpr std::size_t kMaxFileWallLayers = 8;

nlohmann::json wallsToJson(const std::vector<Wall>& walls);
nlohmann::json openingsToJson(const std::vector<Opening>& openings);
nlohmann::json furnitureToJson(const std::vector<FurnitureObject>& furniture);

// Reads every wall, then (when `withLayers`, file version 3 and up) every wall's layers.
std::vector<Wall> wallsFromJson(const nlohmann::json& walls, bool withLayers);
std::vector<Opening> openingsFromJson(const nlohmann::json& openings);
std::vector<FurnitureObject> furnitureFromJson(const nlohmann::json& furniture);

}  // namespace pelk
