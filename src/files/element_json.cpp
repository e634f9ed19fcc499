/*
 * Converts walls, openings and furniture between their structs and the arrays of the project file.
 * Each writer has a reader that expects the same keys; members read with at() are required, while
 * those read through readOptional may be missing and then keep a default. Values that must be
 * integers in a range are tested by integerWithin before they are narrowed. The readers fill local
 * lists and return them only when every entry has converted, so an error yields no partial result.
 */
#include "files/element_json.hpp"

#include <stdexcept>

#include "files/nested_json.hpp"
#include "model/json_numbers.hpp"
#include "model/volume_material_json.hpp"

namespace pelk {

using nlohmann::json;
using namespace json_numbers;

namespace {

json layerToJson(const WallLayer& layer) {
  return json{{"thickness", writeFloat(layer.thickness)},
              {"epsilon", writeFloat(layer.epsilon)},
              {"sigma", writeFloat(layer.sigma)},
              {"reference", layer.reference},
              {"debyeDelta", writeFloat(layer.debyeDelta)},
              {"debyeTauNs", writeFloat(layer.debyeTauNs)},
              {"epsilonX", writeFloat(layer.epsilonX)},
              {"epsilonY", writeFloat(layer.epsilonY)},
              {"tensorAngle", writeFloat(layer.tensorAngle)}};
}

// Only thickness, epsilon and sigma are required; the other members keep the defaults of WallLayer
// when the file lacks them.
WallLayer layerFromJson(const json& value) {
  WallLayer layer;
  layer.thickness = readFloat(value.at("thickness"));
  layer.epsilon = readFloat(value.at("epsilon"));
  layer.sigma = readFloat(value.at("sigma"));
  readOptional(value, "reference", [&](const json& v) { layer.reference = v.get<std::string>(); });
  readOptional(value, "debyeDelta", [&](const json& v) { layer.debyeDelta = readFloat(v); });
  readOptional(value, "debyeTauNs", [&](const json& v) { layer.debyeTauNs = readFloat(v); });
  readOptional(value, "epsilonX", [&](const json& v) { layer.epsilonX = readFloat(v); });
  readOptional(value, "epsilonY", [&](const json& v) { layer.epsilonY = readFloat(v); });
  readOptional(value, "tensorAngle", [&](const json& v) { layer.tensorAngle = readFloat(v); });
  return layer;
}

// A JSON integer (signed or unsigned) within lo..hi; fractional and boolean values are not.
bool integerWithin(const json& value, int64_t lo, int64_t hi) {
  // The library reports true here for signed and unsigned integers alike, but not for 5.0, which
  // it holds as a floating-point number.
  if (!value.is_number_integer()) return false;
  // Unsigned values are compared as unsigned, since 18446744073709551615 read as int64_t would
  // turn into -1. When lo is zero or negative only the upper bound matters, and casting a negative
  // lo would give a huge number. This branch needs hi to be zero or more, as it is in both calls
  // below.
  if (value.is_number_unsigned()) {
    const auto v = value.get<uint64_t>();
    return lo <= 0 ? v <= static_cast<uint64_t>(hi)
                   : v >= static_cast<uint64_t>(lo) && v <= static_cast<uint64_t>(hi);
  }
  const auto v = value.get<int64_t>();
  return v >= lo && v <= hi;
}

// With these bounds integerWithin answers whether a value fits an int32_t.
constexpr int64_t kInt32Min = -2147483648LL;
constexpr int64_t kInt32Max = 2147483647LL;

}  // namespace

// The layers array is written even when it is empty, because wallsFromJson requires the key when
// it reads layers.
json wallsToJson(const std::vector<Wall>& walls) {
  json out = json::array();
  for (const Wall& wall : walls) {
    json layers = json::array();
    for (const WallLayer& layer : wall.layers) layers.push_back(layerToJson(layer));
    out.push_back(json{{"id", wall.id},
                       {"a", writePoint(wall.a)},
                       {"b", writePoint(wall.b)},
                       {"thickness", writeFloat(wall.thickness)},
                       {"height", writeFloat(wall.height)},
                       {"material", wall.material},
                       {"continuousAssembly", wall.continuousAssembly},
                       {"assemblyPriority", wall.assemblyPriority},
                       {"rfOpaqueScreen", wall.rfOpaqueScreen},
                       {"layers", std::move(layers)}});
  }
  return out;
}

// The host wall is stored as its identifier, not as a position in the wall array, so the order of
// the walls does not matter to the openings.
json openingsToJson(const std::vector<Opening>& openings) {
  json out = json::array();
  for (const Opening& opening : openings)
    out.push_back(json{{"id", opening.id},
                       {"wall", opening.wall},
                       {"center", writeFloat(opening.center)},
                       {"width", writeFloat(opening.width)},
                       {"bottom", writeFloat(opening.bottom)},
                       {"height", writeFloat(opening.height)},
                       {"window", opening.window},
                       {"open", opening.open},
                       {"flip", opening.flip},
                       {"reverseSwing", opening.reverseSwing}});
  return out;
}

json furnitureToJson(const std::vector<FurnitureObject>& furniture) {
  json out = json::array();
  for (const FurnitureObject& object : furniture) {
    json entry{{"id", object.id},
               {"name", object.name},
               {"pos", writePoint(object.pos)},
               {"size", writePoint(object.size)},
               {"height", writeFloat(object.height)},
               {"epsilon", writeFloat(object.epsilon)},
               {"sigma", writeFloat(object.sigma)},
               {"fieldEnabled", object.fieldEnabled},
               {"perfectConductor", object.perfectConductor},
               {"yaw", writeFloat(object.yaw)},
               {"elevation", writeFloat(object.elevation)},
               {"automaticName", object.automaticName},
               {"appearance", object.appearance}};
    // An object without a volume material gets no key at all rather than a null; the reader then
    // leaves the member unset.
    if (object.volumeMaterial) entry["volumeMaterial"] = volumeMaterialToJson(*object.volumeMaterial);
    out.push_back(std::move(entry));
  }
  return out;
}

// Works in two passes, so an error in any wall's own members is reported before an error in any
// layer.
std::vector<Wall> wallsFromJson(const json& walls, bool withLayers) {
  std::vector<Wall> out;
  for (const json& entry : requireArray(walls)) {
    Wall wall;
    wall.id = entry.at("id").get<std::string>();
    wall.a = readPoint(entry.at("a"));
    wall.b = readPoint(entry.at("b"));
    wall.thickness = readFloat(entry.at("thickness"));
    wall.height = readFloat(entry.at("height"));
    wall.material = readInt32(entry.at("material"));
    // The range test has to come before get<int32_t>, which converts without checking: 4294967297
    // would become 1 and pass as a valid priority. 0, 101 and 2.0 are refused.
    readOptional(entry, "assemblyPriority", [&](const json& v) {
      if (!integerWithin(v, 1, 100))
        throw std::runtime_error("Wall junction priority must be an integer between 1 and 100.");
      wall.assemblyPriority = v.get<int32_t>();
    });
    readOptional(entry, "continuousAssembly",
                 [&](const json& v) { wall.continuousAssembly = v.get<bool>(); });
    readOptional(entry, "rfOpaqueScreen",
                 [&](const json& v) { wall.rfOpaqueScreen = v.get<bool>(); });
    out.push_back(std::move(wall));
  }
  // Without layers the key is not looked at, and the walls come back with the layers of a default
  // Wall.
  if (!withLayers) return out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The first pass added exactly one wall per entry, so index i means the same wall in both
    // lists. A missing key throws the library's error.
    const json& layers = walls.at(i).at("layers");
    // Eight layers pass and nine are refused, before any layer of that wall is converted.
    if (!layers.is_array() || layers.size() > kMaxFileWallLayers)
      throw std::runtime_error("Invalid wall layer count.");
    for (const json& layer : layers) out[i].layers.push_back(layerFromJson(layer));
  }
  return out;
}

// The host identifier is taken as text and not looked up among the walls, so this reader does not
// depend on wallsFromJson having run.
std::vector<Opening> openingsFromJson(const json& openings) {
  std::vector<Opening> out;
  for (const json& entry : requireArray(openings)) {
    Opening opening;
    opening.id = entry.at("id").get<std::string>();
    opening.wall = entry.at("wall").get<std::string>();
    opening.center = readFloat(entry.at("center"));
    opening.width = readFloat(entry.at("width"));
    opening.bottom = readFloat(entry.at("bottom"));
    opening.height = readFloat(entry.at("height"));
    opening.window = entry.at("window").get<bool>();
    opening.open = entry.at("open").get<bool>();
    opening.flip = entry.at("flip").get<bool>();
    // Set before the optional read, so an entry without the key gets false; flip, in contrast, is
    // required.
    opening.reverseSwing = false;
    readOptional(entry, "reverseSwing", [&](const json& v) { opening.reverseSwing = v.get<bool>(); });
    out.push_back(std::move(opening));
  }
  return out;
}

std::vector<FurnitureObject> furnitureFromJson(const json& furniture) {
  std::vector<FurnitureObject> out;
  for (const json& entry : requireArray(furniture)) {
    FurnitureObject object;
    object.id = entry.at("id").get<std::string>();
    object.name = entry.at("name").get<std::string>();
    object.pos = readPoint(entry.at("pos"));
    object.size = readPoint(entry.at("size"));
    object.height = readFloat(entry.at("height"));
    // Values for entries that lack the optional keys below. They are set here, so how such files
    // read does not depend on the defaults of FurnitureObject. The assignments must stay ahead of
    // the readOptional calls, or they would overwrite what was read.
    object.epsilon = 2.0f;
    object.sigma = 0.008f;
    object.fieldEnabled = true;
    object.perfectConductor = false;
    readOptional(entry, "epsilon", [&](const json& v) { object.epsilon = readFloat(v); });
    readOptional(entry, "sigma", [&](const json& v) { object.sigma = readFloat(v); });
    readOptional(entry, "fieldEnabled", [&](const json& v) { object.fieldEnabled = v.get<bool>(); });
    readOptional(entry, "perfectConductor",
                 [&](const json& v) { object.perfectConductor = v.get<bool>(); });
    // The same scheme for the second group: appearance 0, no rotation, no elevation and a name
    // that does not count as automatic.
    object.appearance = 0;
    object.yaw = 0.0f;
    object.elevation = 0.0f;
    object.automaticName = false;
    readOptional(entry, "yaw", [&](const json& v) { object.yaw = readFloat(v); });
    readOptional(entry, "elevation", [&](const json& v) { object.elevation = readFloat(v); });
    readOptional(entry, "automaticName",
                 [&](const json& v) { object.automaticName = v.get<bool>(); });
    readOptional(entry, "appearance", [&](const json& v) {
      // Any integer passes here; the project rules refuse kinds outside the catalogue.
      if (!integerWithin(v, kInt32Min, kInt32Max))
        throw std::runtime_error("Choose a furniture appearance from the list.");
      // The test above makes this narrowing exact; 3000000000 is refused there instead of wrapping
      // to a negative number.
      object.appearance = v.get<int32_t>();
    });
    readOptional(entry, "volumeMaterial",
                 [&](const json& v) { object.volumeMaterial = volumeMaterialFromJson(v); });
    out.push_back(std::move(object));
  }
  return out;
}

}  // namespace pelk
