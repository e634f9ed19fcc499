/*
 * Turns an antenna pattern file into one internal form and gives it to an emitter. Reading bounds
 * the file's size, nesting and parsed memory first, then checks the header members, and converts
 * each row to Cartesian peak phasors with the exp(+i omega t) sign, so later code need not know
 * which spelling the file used. Attaching works on a copy of the project and gives the emitter its
 * own pattern object, because the phase centre differs from emitter to emitter.
 */
#include "radio/antenna_pattern_file.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "model/physical_constants.hpp"
#include "model/validation.hpp"
#include "platform/json_input.hpp"
#include "platform/safe_file.hpp"

namespace pelk {
namespace {

using nlohmann::json;

// Everything the reader below reads; other members are checked for nesting, never built.
constexpr std::string_view kReadMembers[] = {
    "format", "units", "coordinates", "phasorConvention", "amplitude", "basis", "polarIntervals",
    "azimuthSamples", "frequencyGHz", "provenance", "minimumDistanceM", "fields"};

// Bounds the input before anything is built from it: the byte limit applies while reading, the
// depth and memory limits while parsing.
json readBounded(const std::filesystem::path& path) {
  const FileBytes file = readRegularFile(path, kMaxAntennaFileBytes);
  if (file.failure == ReadFailure::cannotOpen || file.failure == ReadFailure::notRegularFile)
    throw std::runtime_error("Cannot open antenna pattern file");
  if (file.failure != ReadFailure::none)
    throw std::runtime_error("Antenna file exceeds 16 MiB or cannot be read");
  // The largest grid takes about 12 MB as a parsed value, whatever its numbers' spelling.
  constexpr std::uint64_t kMaxValueBytes = 64ull << 20;
  JsonInputRules rules;
  rules.maxDepth = kMaxAntennaJsonDepth;
  rules.depthMessage = "Antenna JSON nesting is too deep";
  // The allowance grows with the input: a full 16 MiB file may take 64 + 4 * 16 = 128 MiB as
  // parsed values.
  rules.maxValueBytes = kMaxValueBytes + 4 * file.bytes.size();
  // Within the size limit, only values far beyond a pattern's take this much.
  rules.memoryMessage = "Antenna file holds more data than fits in memory.";
  // A new top-level member read below must also be added to this list, or at() will not find it.
  rules.keptMembers.assign(std::begin(kReadMembers), std::end(kReadMembers));
  return parseJsonInput(file.bytes, rules);
}

bool equalsText(const json& value, const char* text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

// Accepts only JSON integers without a sign or fraction, so -4 and 36.0 are both refused. The
// limit is checked on the 64-bit value, before the narrowing could wrap a huge number into range.
std::uint32_t gridSize(const json& value) {
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > kMaxAzimuthSamples)
    throw std::runtime_error("Invalid integer angular grid size");
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

}  // namespace

// Members are checked in order and the first bad one throws. A missing member or one of the wrong
// JSON type leaves as an nlohmann::json exception, which is not a std::runtime_error, so callers
// should catch std::exception.
std::shared_ptr<const AntennaPattern> readAntennaPattern(const std::filesystem::path& path) {
  const json file = readBounded(path);
  if (!equalsText(file.at("format"), "pelk-antenna-pattern/1") || !equalsText(file.at("units"), "V") ||
      !equalsText(file.at("coordinates"), "theta:+Z;phi:+X-to-+Y"))
    throw std::runtime_error("Unsupported antenna format, units or angular coordinates");
  const std::string convention = file.at("phasorConvention").get<std::string>();
  if (convention != "exp(+i omega t)" && convention != "exp(-i omega t)")
    throw std::runtime_error("Antenna phasor convention must be explicit");
  const std::string amplitude = file.at("amplitude").get<std::string>();
  if (amplitude != "peak" && amplitude != "rms")
    throw std::runtime_error("Antenna amplitude must be peak or rms");
  const std::string basis = file.at("basis").get<std::string>();
  if (basis != "cartesian" && basis != "spherical")
    throw std::runtime_error("Antenna basis must be cartesian or spherical");
  const std::uint32_t n = gridSize(file.at("polarIntervals"));
  const std::uint32_t m = gridSize(file.at("azimuthSamples"));
  // Called for its exception alone; the directions are discarded. It must come before the row
  // count and the angle divisions, which rely on n and m being in range.
  patternDirections(n, m);  // refuses grids outside the supported bounds
  const double frequencyGHz = file.at("frequencyGHz").get<double>();

  const json& provenance = file.at("provenance");
  if (!provenance.is_object())
    throw std::runtime_error("Antenna provenance kind, label and reference are required");
  const std::string kind = provenance.at("kind").get<std::string>();
  const std::string label = provenance.at("label").get<std::string>();
  const std::string reference = provenance.at("reference").get<std::string>();
  if (kind.empty() || label.empty() || reference.empty())
    throw std::runtime_error("Antenna provenance kind, label and reference are required");

  const double minimumDistance = file.at("minimumDistanceM").get<double>();
  // Written as a negated comparison so that a NaN is refused as well.
  if (!(minimumDistance > 0.0)) throw std::runtime_error("Specify a positive far-field minimum distance");

  const json& rows = file.at("fields");
  // Both poles count as full rings of m rows: n = 2 and m = 4 need 3 * 4 = 12 rows.
  const std::size_t rowCount = std::size_t(n + 1) * m;
  if (!rows.is_array() || rows.size() != rowCount)
    throw std::runtime_error("Antenna file must cover the full angular grid, including both poles");

  const bool spherical = basis == "spherical";
  // Stored fields are peak values: 1 V rms becomes about 1.414 V.
  const double scale = amplitude == "rms" ? 1.4142135623730951 : 1.0;
  // The two time conventions describe the same field with conjugate phasors, so flipping the
  // imaginary part converts one to the other.
  const double imaginarySign = convention == "exp(-i omega t)" ? -1.0 : 1.0;
  // Numbers per row, as real and imaginary pairs: theta and phi components, or x, y and z.
  const std::size_t width = spherical ? 4 : 6;
  AntennaPatternData data;
  data.polarIntervals = n;
  data.azimuthSamples = m;
  data.frequencyGHz = frequencyGHz;
  data.kind = kind;
  data.label = label;
  data.reference = reference;
  data.fields.reserve(rowCount);
  for (std::size_t r = 0; r < rowCount; ++r) {
    const json& row = rows[r];
    if (!row.is_array() || row.size() != width) throw std::runtime_error("Invalid antenna complex field row");
    std::complex<double> c[3];
    for (std::size_t k = 0; k < width / 2; ++k)
      c[k] = {row[2 * k].get<double>() * scale, row[2 * k + 1].get<double>() * scale * imaginarySign};
    if (spherical) {
      // theta and phi of the row's grid direction.
      const double theta = double(r / m) * kPi / double(n);
      const double phi = double(r % m) * 2.0 * kPi / double(m);
      const std::complex<double> eTheta = c[0], ePhi = c[1];
      // Projects the theta and phi unit vectors on the axes. With n = 2 and m = 4, row 5 is ring
      // 1, column 1: theta and phi are both 90 degrees, which gives x = -ePhi, y = 0 and z =
      // -eTheta up to rounding.
      c[0] = eTheta * (std::cos(theta) * std::cos(phi)) - ePhi * std::sin(phi);
      c[1] = eTheta * (std::cos(theta) * std::sin(phi)) + ePhi * std::cos(phi);
      c[2] = -eTheta * std::sin(theta);
    }
    data.fields.push_back({c[0], c[1], c[2]});
  }
  return std::make_shared<const AntennaPattern>(std::move(data), minimumDistance);
}

void attachAntennaPattern(Project& project, std::shared_ptr<const AntennaPattern> pattern) {
  if (!pattern) throw std::invalid_argument("No antenna pattern to attach");
  Project copy = project;
  Source& target = copy.selectedEmitter();
  // A captured local source group blocks the import whether the selected emitter owns it or is
  // just listed among its members, hence the search through every emitter's region.
  if (copy.hasEmitter) {
    for (int32_t i = 0; i < copy.emitterCount(); ++i) {
      const Source& owner = copy.emitter(i);
      if (!owner.localRegion) continue;
      const auto& members = owner.localRegion->sourceMembers;
      if (owner.id == target.id || std::find(members.begin(), members.end(), target.id) != members.end())
        throw std::runtime_error("Remove the captured local source group before importing a pattern");
    }
  }
  // The incoming pattern is shared and const, so the phase centre is set on a copy; the same
  // pattern can then be attached to several emitters at different places.
  AntennaPatternData data = pattern->data;
  data.phaseCenter = {double(target.pos.x), double(target.pos.y), double(target.height)};
  target.radiationPattern = std::make_shared<const AntennaPattern>(std::move(data), pattern->minimumDistance);
  target.frequency = static_cast<float>(pattern->data.frequencyGHz);
  copy.polarizedAntennas = true;
  // Validation sees the finished copy, with pattern, frequency and polarization switch together.
  // If it throws, the caller's project has not been touched.
  validateProjectRecords(copy);
  project = std::move(copy);
}

}  // namespace pelk
