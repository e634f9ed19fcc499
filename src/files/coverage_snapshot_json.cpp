/*
 * Stores a coverage snapshot as JSON and reads it back, together with helpers for a snapshot that
 * may be absent. Writing nests the project as an object and turns the levels and mask into plain
 * number arrays. Reading checks the grid's shape before it converts the cells, then checks the
 * mask and the levels, and returns a snapshot only if all of it passes.
 */
#include "files/coverage_snapshot_json.hpp"

#include <cmath>
#include <stdexcept>

#include "files/project_json.hpp"
#include "model/json_numbers.hpp"

namespace pelk {

using nlohmann::json;

namespace {

// A level replaced by this reads back as -300, so the original infinity or NaN does not survive a
// save and load.
constexpr float kUnwritableLevelDbm = -300.0f;

// A number held as a 32-bit float; true and false count as 1 and 0. A value beyond the float
// range becomes infinite and is refused as a sample, not as a type.
float readLevel(const json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;
  return static_cast<float>(value.get<double>());
}

}  // namespace

json savedCoverageToJson(const CoverageSnapshot& s) {
  json levels = json::array();
  // The JSON value has no reserve of its own, so the array inside it is reached directly.
  levels.get_ref<json::array_t&>().reserve(s.dbm.size());
  for (float level : s.dbm)
    levels.push_back(json_numbers::writeFloat(std::isfinite(level) ? level : kUnwritableLevelDbm));
  json mask = json::array();
  mask.get_ref<json::array_t&>().reserve(s.valid.size());
  // Any nonzero byte is written as 1, because the reader accepts only 0 and 1.
  for (std::uint8_t v : s.valid) mask.push_back(v ? 1 : 0);
  // projectToJson returns text, which is parsed so that the project nests as an object; the
  // identity stays a string.
  return {{"project", json::parse(projectToJson(s.project))},
          {"identity", s.identity},
          {"label", s.label},
          {"low", json_numbers::writePoint(s.low)},
          {"high", json_numbers::writePoint(s.high)},
          {"side", s.side},
          {"dbm", std::move(levels)},
          {"valid", std::move(mask)}};
}

CoverageSnapshot savedCoverageFromJson(const json& value) {
  CoverageSnapshot s;
  s.project = projectFromJson(value.at("project"));
  s.identity = value.at("identity").get<std::string>();
  s.label = value.at("label").get<std::string>();
  s.low = json_numbers::readPoint(value.at("low"));
  s.high = json_numbers::readPoint(value.at("high"));
  s.side = json_numbers::readInt32(value.at("side"));
  const json& levels = json_numbers::requireArray(value.at("dbm"));
  const json& mask = json_numbers::requireArray(value.at("valid"));
  // The negated comparisons also refuse NaN corners, which a plain >= test would let through.
  // Equal corners fail too, as the area would be empty.
  if (s.side != kSnapshotSide || !(s.low.x < s.high.x) || !(s.low.y < s.high.y) ||
      levels.size() != kSnapshotCells || mask.size() != kSnapshotCells)
    throw std::runtime_error("Invalid saved coverage grid.");
  s.dbm.reserve(kSnapshotCells);
  for (const json& level : levels) s.dbm.push_back(readLevel(level));
  s.valid.reserve(kSnapshotCells);
  for (const json& entry : mask) {
    if (!json_numbers::isInteger(entry)) throw std::runtime_error("Invalid coverage mask.");
    // Compared at the full 64 bits: 256 or 4294967297 is refused, where narrowing first could wrap
    // them to 0 or 1.
    const bool one = entry.is_number_unsigned() ? entry.get<std::uint64_t>() == 1
                                                : entry.get<std::int64_t>() == 1;
    const bool zero = entry.is_number_unsigned() ? entry.get<std::uint64_t>() == 0
                                                 : entry.get<std::int64_t>() == 0;
    if (!one && !zero) throw std::runtime_error("Invalid coverage mask.");
    s.valid.push_back(one ? 1 : 0);
  }
  for (float level : s.dbm)
    if (!std::isfinite(level)) throw std::runtime_error("Invalid saved coverage samples.");
  projectFromJson(s.identity);  // the identity must itself be a project the reader accepts
  return s;
}

void readOptionalSavedCoverage(const json& object, std::string_view key,
                               std::optional<CoverageSnapshot>& slot) {
  const auto found = object.find(key);
  if (found == object.end()) return;
  // If the read throws, the assignment never happens and the slot keeps its earlier content. A key
  // holding null counts as present and fails in the reader.
  slot = savedCoverageFromJson(*found);
}

void putOptionalCoverage(json& object, const char* key,
                         const std::optional<CoverageSnapshot>& snapshot) {
  if (snapshot) object[key] = savedCoverageToJson(*snapshot);
}

}  // namespace pelk
