/*
 * Loads a sample library's catalogue and reads point lists out of its entries. loadSampleCatalog
 * takes the bounded JSON from readCatalogue, checks each entry and the project file it names, and
 * gives up on the whole list at the first entry that fails. An entry's options are carried along
 * unchecked; their points are examined only when readSamplePoints is called for a key.
 */
#include "files/sample_catalog.hpp"

#include <array>
#include <cmath>
#include <set>
#include <stdexcept>

#include "model/json_numbers.hpp"
#include "platform/json_input.hpp"
#include "platform/safe_file.hpp"

namespace pelk {

using nlohmann::json;

namespace {

constexpr std::array<std::string_view, 12> kSampleModes = {
    "rf",        "wave",        "guide", "walk",   "compare",      "placement",
    "uncertainty", "rooms",     "height", "architecture", "radio-map", "local-volume"};

constexpr size_t kMaxSamples = 200;
constexpr std::size_t kMaxCatalogueBytes = 16u << 20;
constexpr int kMaxCatalogueDepth = 64;
constexpr size_t kMaxSamplePoints = 64;
constexpr double kMaxSampleCoordinate = 100.0;

// Accepts a bare name only, so that joining it to the folder names an entry directly in it:
// "room.pelk" passes, "../room.pelk" fails on the slash, and ".pelk" fails because a leading dot
// alone gives no extension.
bool validFileName(const std::string& name) {
  const std::filesystem::path path(name);
  return !name.empty() && name.find('/') == std::string::npos && path.filename() == path &&
         path.extension() == ".pelk";
}

// The catalogue's value: a regular file within the size limit (a FIFO is refused, never waited
// on), parsed within the depth limit, so that copying its entries cannot recurse without end.
json readCatalogue(const std::filesystem::path& path) {
  const FileBytes file = readRegularFile(path, kMaxCatalogueBytes);
  switch (file.failure) {
    case ReadFailure::none:
      break;
    case ReadFailure::tooLarge:
      throw std::runtime_error("Sample catalogue is too large.");
    case ReadFailure::cannotRead:
      throw std::runtime_error("Sample catalogue cannot be read.");
    case ReadFailure::cannotOpen:
    case ReadFailure::notRegularFile:
      throw std::runtime_error("Sample catalogue not found.");
  }
  JsonInputRules rules;
  rules.maxDepth = kMaxCatalogueDepth;
  rules.depthMessage = "Sample catalogue nesting is too deep.";
  // The memory allowance grows with the text: a 1 MiB catalogue gets 64 + 4 = 68 MiB, and the
  // largest, 16 MiB, gets 128 MiB.
  rules.maxValueBytes = (64u << 20) + 4 * std::uint64_t(file.bytes.size());
  rules.memoryMessage = "Sample catalogue is too large.";
  return parseJsonInput(file.bytes, rules);
}

}  // namespace

bool isSampleMode(std::string_view mode) {
  for (std::string_view m : kSampleModes)
    if (m == mode) return true;
  return false;
}

std::vector<SampleInfo> loadSampleCatalog(const std::filesystem::path& folder) {
  const json doc = readCatalogue(folder / "catalog.json");
  if (json_numbers::readInt32(doc.at("version")) != 1)
    throw std::runtime_error("Unsupported sample catalogue.");

  std::vector<SampleInfo> list;
  std::set<std::string> ids;
  for (const json& entry : doc.at("samples")) {
    SampleInfo s;
    // at() and get() throw on a missing member or one that is no text, so category, description
    // and hint must be present, though they may be empty.
    s.id = entry.at("id").get<std::string>();
    s.title = entry.at("title").get<std::string>();
    s.category = entry.at("category").get<std::string>();
    s.description = entry.at("description").get<std::string>();
    s.hint = entry.at("hint").get<std::string>();
    s.mode = entry.at("mode").get<std::string>();
    *s.options = entry.at("options");
    const std::string name = entry.at("file").get<std::string>();
    if (!validFileName(name) || s.id.empty() || ids.count(s.id) != 0 || s.title.empty())
      throw std::runtime_error("Invalid sample entry.");
    if (!isSampleMode(s.mode)) throw std::runtime_error("Unknown sample mode.");
    s.file = folder / name;
    // With the error_code overload a failed lookup gives false and ends as a missing file, not as
    // a filesystem exception.
    std::error_code error;
    if (!std::filesystem::is_regular_file(s.file, error))
      throw std::runtime_error("Missing sample file: " + name);
    // Has to precede the move below, which leaves s.id unspecified.
    ids.insert(s.id);
    list.push_back(std::move(s));
  }
  if (list.empty() || list.size() > kMaxSamples) throw std::runtime_error("Invalid sample count.");
  return list;
}

std::vector<std::pair<float, float>> readSamplePoints(const SampleInfo& sample,
                                                      std::string_view key) {
  std::vector<std::pair<float, float>> points;
  if (!sample.options->is_object()) return points;
  const auto found = sample.options->find(key);
  if (found == sample.options->end()) return points;
  // A null value yields no points; a lone number or text is visited once as itself and refused as
  // no pair.
  for (const json& point : *found) {
    if (!point.is_array() || point.size() != 2) throw std::runtime_error("Invalid sample point.");
    const double x = point[0].get<double>();
    const double y = point[1].get<double>();
    // Tested as double, before narrowing to float. The bound is inclusive: -100 and 100 pass,
    // 100.5 throws.
    for (double v : {x, y})
      if (!std::isfinite(v) || std::fabs(v) > kMaxSampleCoordinate)
        throw std::runtime_error("Invalid sample position.");
    points.emplace_back(float(x), float(y));
  }
  if (points.size() > kMaxSamplePoints) throw std::runtime_error("Too many sample points.");
  return points;
}

}  // namespace pelk
