/*
 * Reads and writes the impedance port and the local region description as nested JSON objects. A
 * null value stands for an absent one: it gives a default port or a null region pointer. Otherwise
 * the main keys are required and a missing one throws. Name lists pass through regionNames, which
 * takes its limits from the same table that the parser rules for saved local regions use, so both
 * stages refuse at the same counts.
 */
#include "files/nested_json.hpp"

#include <stdexcept>

#include "model/json_numbers.hpp"
#include "model/project.hpp"
#include "model/validation.hpp"

namespace pelk {

using nlohmann::json;
using namespace json_numbers;

namespace {

// Resistance first, then reactance; portFromJson reads them by position.
json impedance(float resistance, float reactance) {
  return json::array({writeFloat(resistance), writeFloat(reactance)});
}

json vec3Json(const glm::dvec3& v) { return json::array({v.x, v.y, v.z}); }

// Needs at least three entries, as at() throws on a shorter array.
glm::dvec3 readVec3(const json& value) {
  return {readDouble(value.at(0)), readDouble(value.at(1)), readDouble(value.at(2))};
}

}  // namespace

json portToJson(const ImpedancePort& port) {
  return json{{"enabled", port.enabled},
              {"antenna", impedance(port.antennaResistance, port.antennaReactance)},
              {"radio", impedance(port.radioResistance, port.radioReactance)}};
}

// Null returns the default port without validation. Any other value must have all three keys, and
// validate() runs after every field is set, so it sees the complete port.
ImpedancePort portFromJson(const json& value) {
  ImpedancePort port;
  if (value.is_null()) return port;
  port.enabled = value.at("enabled").get<bool>();
  const json& antenna = value.at("antenna");
  port.antennaResistance = readFloat(antenna.at(0));
  port.antennaReactance = readFloat(antenna.at(1));
  const json& radio = value.at("radio");
  port.radioResistance = readFloat(radio.at(0));
  port.radioReactance = readFloat(radio.at(1));
  port.validate();
  return port;
}

std::shared_ptr<HybridRegion> makeHybridRegion() { return std::make_shared<HybridRegion>(); }

json hybridRegionToJson(const HybridRegion& region) {
  return json{{"low", vec3Json(region.low)},
              {"high", vec3Json(region.high)},
              {"geometryState", region.geometryState},
              {"walls", region.walls},
              {"furniture", region.furniture},
              {"sourceMembers", region.sourceMembers},
              {"sourceState", region.sourceState},
              {"environmentState", region.environmentState}};
}

// Built once and returned by reference, so it stays valid for the rest of the program. A new name
// list in the region needs an entry here, or regionNames will refuse it.
const std::vector<std::pair<std::string_view, std::size_t>>& regionListLimits() {
  static const std::vector<std::pair<std::string_view, std::size_t>> limits = {
      {"walls", std::size_t(kMaxWalls)},
      {"furniture", std::size_t(kMaxFurniture)},
      {"sourceMembers", std::size_t(kMaxEmitters)}};
  return limits;
}

// A missing key gives an empty list. The count is checked before any name is copied, and each
// name's length in bytes right after its own copy, so an overlong name stops the loop at once.
std::vector<std::string> regionNames(const json& region, std::string_view key) {
  std::vector<std::string> names;
  const auto found = region.find(key);
  if (found == region.end()) return names;
  const json& list = *found;
  if (!list.is_array()) return list.get<std::vector<std::string>>();  // the library's type error
  // Zero remains for a key that is not in the table, so such a list is accepted only when empty.
  std::size_t limit = 0;
  for (const auto& [name, most] : regionListLimits())
    if (name == key) limit = most;
  if (list.size() > limit) throw std::runtime_error(kRegionListTooLong);
  names.reserve(list.size());
  for (const json& entry : list) {
    names.push_back(entry.get<std::string>());
    if (names.back().size() > kMaxIdBytes) throw std::runtime_error(kRegionNameTooLong);
  }
  return names;
}

// Strict form of the region reader: corners, geometryState, walls and furniture must be present,
// while sourceMembers and the two states after it may be missing.
std::shared_ptr<const HybridRegion> hybridRegionFromJson(const json& value) {
  if (value.is_null()) return nullptr;
  auto region = makeHybridRegion();
  region->low = readVec3(value.at("low"));
  region->high = readVec3(value.at("high"));
  region->geometryState = value.at("geometryState").get<std::string>();
  // The results are unused; at() is called for its throw on a missing key, which regionNames would
  // otherwise take for an empty list.
  value.at("walls");
  value.at("furniture");
  region->walls = regionNames(value, "walls");
  region->furniture = regionNames(value, "furniture");
  region->sourceMembers = regionNames(value, "sourceMembers");
  readOptional(value, "sourceState",
               [&](const json& v) { region->sourceState = v.get<std::string>(); });
  readOptional(value, "environmentState",
               [&](const json& v) { region->environmentState = v.get<std::string>(); });
  return region;
}

}  // namespace pelk
