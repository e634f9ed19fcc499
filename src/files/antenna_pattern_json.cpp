/*
 * Converts an antenna pattern to the JSON object kept in a file and back. Writing flattens each
 * complex field sample into a row of six numbers. Reading enters through antennaPatternFromJson,
 * which deals with null and with error wording, while readPattern rebuilds the data and
 * sampleFromJson checks each row. Both directions share the convention and unit strings, so
 * changing either string makes patterns saved earlier unreadable.
 */
#include <new>
#include <stdexcept>
#include <string>

#include "files/nested_json.hpp"
#include "model/antenna_pattern.hpp"
#include "model/json_numbers.hpp"

namespace pelk {

using nlohmann::json;
using namespace json_numbers;

namespace {

constexpr const char* kConvention = "exp(+i omega t)";
constexpr const char* kUnits = "V";

// Real and imaginary parts alternate: [1, 2, 3, 4, 5, 6] becomes 1+2i, 3+4i, 5+6i.
// antennaPatternToJson writes the same order.
PatternSample sampleFromJson(const json& row) {
  if (!row.is_array() || row.size() != 6) throw std::runtime_error("Invalid complex antenna sample");
  // Tested before any conversion, so a string, null or boolean in a row is refused with this
  // sentence.
  for (const json& value : row)
    if (!value.is_number()) throw std::runtime_error("Invalid complex antenna sample");
  PatternSample sample;
  for (int c = 0; c < 3; ++c) sample[c] = {readDouble(row[2 * c]), readDouble(row[2 * c + 1])};
  return sample;
}

}  // namespace

json antennaPatternToJson(const AntennaPattern& pattern) {
  const AntennaPatternData& data = pattern.data;
  json rows = json::array();
  for (const PatternSample& sample : data.fields) {
    json row = json::array();
    for (const auto& component : sample) {
      row.push_back(component.real());
      row.push_back(component.imag());
    }
    rows.push_back(std::move(row));
  }
  return json{{"polarIntervals", data.polarIntervals},
              {"azimuthSamples", data.azimuthSamples},
              {"frequencyGHz", data.frequencyGHz},
              {"phaseCenter", {data.phaseCenter.x, data.phaseCenter.y, data.phaseCenter.z}},
              {"minimumDistance", pattern.minimumDistance},
              {"electricRadius", std::move(rows)},
              {"convention", kConvention},
              {"units", kUnits},
              {"dataKind", data.kind},
              {"label", data.label},
              {"reference", data.reference}};
}

namespace {

std::shared_ptr<const AntennaPattern> readPattern(const json& value) {
  AntennaPatternData data;
  data.polarIntervals = readUnsigned32(value.at("polarIntervals"));
  data.azimuthSamples = readUnsigned32(value.at("azimuthSamples"));
  data.frequencyGHz = readDouble(value.at("frequencyGHz"));
  const json& center = value.at("phaseCenter");
  data.phaseCenter = {readDouble(center.at(0)), readDouble(center.at(1)), readDouble(center.at(2))};
  readOptional(value, "dataKind", [&](const json& v) { data.kind = v.get<std::string>(); });
  readOptional(value, "label", [&](const json& v) { data.label = v.get<std::string>(); });
  readOptional(value, "reference", [&](const json& v) { data.reference = v.get<std::string>(); });
  // Both members must be present and match exactly; the samples are not converted from other units
  // or sign conventions.
  if (value.at("convention") != kConvention || value.at("units") != kUnits)
    throw std::runtime_error("Unsupported antenna pattern convention");
  // The expected row count comes from the same grid helper that lists the directions, and it is
  // compared before any row is converted.
  const std::size_t directions =
      patternDirections(data.polarIntervals, data.azimuthSamples).size();
  const json& rows = value.at("electricRadius");
  if (!rows.is_array() || rows.size() != directions)
    throw std::runtime_error("Invalid antenna pattern sample count");
  data.fields.reserve(directions);
  for (const json& row : rows) data.fields.push_back(sampleFromJson(row));
  const double minimumDistance = readDouble(value.at("minimumDistance"));
  return std::make_shared<const AntennaPattern>(std::move(data), minimumDistance);
}

}  // namespace

std::shared_ptr<const AntennaPattern> antennaPatternFromJson(const json& value) {
  if (value.is_null()) return nullptr;
  // The pattern's own rules speak of its samples; for a file, the stored pattern is damaged.
  try {
    return readPattern(value);
  } catch (const json::exception&) {
    // This handler and the next must precede the general one, since both types derive from
    // std::exception. They let JSON library errors and memory exhaustion reach the caller
    // unchanged.
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& refused) {
    // A wrong sample count, for example, arrives as the general sentence, a space and then the
    // specific reason.
    throw std::runtime_error(std::string(kInvalidSavedPattern) + " " + refused.what());
  }
}

}  // namespace pelk
