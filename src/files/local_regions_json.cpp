/*
 * Converts between a workspace's "local" JSON section and the saved regions with their combined
 * field. Reading treats the input as untrusted: counts, cell totals and memory are checked first,
 * then grids are built one at a time, then region descriptions are paired with them by index, and
 * last the optional field is validated and recounted. savedLocalInputRules sets the limits for the
 * parse that comes before savedLocalRegionsFromJson. checkSavedRegionBounds is a separate step on
 * the finished result and needs the index pairing that the reader establishes. Writing goes
 * through putSavedLocalRegions, which replaces all four members together.
 */
#include "files/local_regions_json.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "files/json_members.hpp"
#include "files/material_json.hpp"
#include "files/nested_json.hpp"
#include "files/project_json.hpp"
#include "files/volume_grid_json.hpp"
#include "files/workspace_limits.hpp"
#include "model/json_numbers.hpp"
#include "studies/building_feedback.hpp"

namespace pelk {

using nlohmann::json;
using json_members::readMember;
using json_members::requireObject;
using json_members::write;
using json_numbers::readDouble;
using json_numbers::requireArray;

namespace {

constexpr const char* kInvalidCache = "Invalid saved local field cache.";
constexpr const char* kFarRegion = "Saved local region lies beyond 1000 m.";
constexpr double kRegionBoundsToleranceM = 0.00001;
// Compact JSON of a saved grid is mostly its cell indices, "0," each: 16 bytes once built.
constexpr uint64_t kValueBytesPerTextByte = 16;
constexpr uint64_t kValueBytesBeyond = 64ull << 20;

void require(bool rule, const char* sentence) {
  if (!rule) throw std::runtime_error(sentence);
}

json vec3(const glm::dvec3& v) { return json::array({v.x, v.y, v.z}); }

// An absent key leaves v as the caller set it, so defaults survive. A present array needs at least
// three entries, since at() throws past the end; a fourth entry would be ignored.
void readVec3(const json& object, const char* key, glm::dvec3& v) {
  const auto found = object.find(key);
  if (found == object.end()) return;
  for (int a = 0; a < 3; ++a) v[a] = readDouble(found->at(a));
}

// The comparison is negated so that NaN fails: NaN <= limit is false, hence the vector counts as
// out of range. Writing it as fabs > limit would let NaN through.
bool near(const glm::dvec3& v, double limit) {
  for (int a = 0; a < 3; ++a)
    if (!(std::fabs(v[a]) <= limit)) return false;
  return true;
}

// A list member of at most `limit` entries, else the cache sentence; null when absent.
const json* boundedList(const json& object, const char* key, std::size_t limit) {
  const auto found = object.find(key);
  if (found == object.end()) return nullptr;
  require(requireArray(*found).size() <= limit, kInvalidCache);
  return &*found;
}

// Sets no limit on the count itself, so callers run boundedList on the same key first.
template <typename T>
std::vector<T> textList(const json& object, const char* key) {
  std::vector<T> list;
  if (const auto found = object.find(key); found != object.end()) {
    for (const json& entry : requireArray(*found)) list.push_back(entry.get<T>());
  }
  return list;
}

}  // namespace

// Indexes regions by domain number, so there must be at least one region per domain and no null
// domain pointer. A result of savedLocalRegionsFromJson has equal lengths, but that function does
// not make this comparison itself.
void checkSavedRegionBounds(const SavedLocalRegions& saved) {
  for (std::size_t i = 0; i < saved.domains.size(); ++i) {
    const VolumeExchangeDomain& d = *saved.domains[i];
    const glm::dvec3 high = exchangeDomainHigh(d);
    for (int a = 0; a < 3; ++a)
      require(std::fabs(saved.regions[i].low[a] - d.origin[a]) <= kRegionBoundsToleranceM &&
                  std::fabs(saved.regions[i].high[a] - high[a]) <= kRegionBoundsToleranceM,
              "Saved region bounds disagree with its grid.");
  }
}

// The keys and the nesting here must match combinedFieldFromJson. The two float settings and the
// opacity are widened to double, which is exact.
json combinedFieldToJson(const ExchangeSlice& s) {
  json fields = json::array();
  for (const VolumePhasor& p : s.fields) fields.push_back(savedFieldSampleToJson(p));
  json valid = json::array();
  for (const uint8_t v : s.valid) valid.push_back(v);
  json regions = json::array();
  // Each box becomes [[x, y, z], [x, y, z]], low corner first; the reader takes entry 0 as low and
  // entry 1 as high.
  for (const ExchangeBox& box : s.regions) regions.push_back({vec3(box.low), vec3(box.high)});
  return {{"low", vec3(s.low)},
          {"high", vec3(s.high)},
          {"side", s.side},
          {"layers", s.layers},
          {"selectedLayer", s.selectedLayer},
          {"showVolume", s.showVolume},
          {"volumeOpacity", double(s.volumeOpacity)},
          {"smooth", s.smooth},
          {"brightness", double(s.brightness)},
          {"contrast", double(s.contrast)},
          {"plane", write(s.plane)},
          {"selectedColumn", s.selectedColumn},
          {"wavelength", s.wavelength},
          {"peak", s.peak},
          {"fields", std::move(fields)},
          {"valid", std::move(valid)},
          {"resolved", s.resolved},
          {"sourceId", s.sourceId},
          {"unavailableReasons", s.unavailableReasons},
          {"regions", std::move(regions)}};
}

// Fills a default slice key by key, so an absent key keeps its default. The lists are not compared
// with side, layers or one another here; savedLocalRegionsFromJson passes the slice to
// validateExchangeSlice for that stage.
ExchangeSlice combinedFieldFromJson(const json& value) {
  const json& o = requireObject(value);
  ExchangeSlice s;
  readVec3(o, "low", s.low);
  readVec3(o, "high", s.high);
  readMember(o, "side", s.side);
  readMember(o, "layers", s.layers);
  readMember(o, "selectedLayer", s.selectedLayer);
  readMember(o, "showVolume", s.showVolume);
  readMember(o, "volumeOpacity", s.volumeOpacity);
  readMember(o, "smooth", s.smooth);
  readMember(o, "brightness", s.brightness);
  readMember(o, "contrast", s.contrast);
  readMember(o, "plane", s.plane);
  readMember(o, "selectedColumn", s.selectedColumn);
  if (const auto it = o.find("wavelength"); it != o.end()) s.wavelength = readDouble(*it);
  if (const auto it = o.find("peak"); it != o.end()) s.peak = readDouble(*it);
  if (const json* fields = boundedList(o, "fields", kMaxSliceSamples))
    s.fields = savedFieldSamplesFromJson(*fields);
  if (const json* valid = boundedList(o, "valid", kMaxSliceSamples)) {
    // Clamping comes before the narrowing cast because a byte wraps: 256 would turn into 0 and 257
    // into 1, both ordinary mask values. With the clamp both become 2.
    for (const json& v : *valid) {
      // Above 1 stays above 1 in a byte, for the mask check to see.
      s.valid.push_back(uint8_t(std::min<uint32_t>(json_numbers::readUnsigned32(v), 2)));
    }
  }
  // A provisional value when called from savedLocalRegionsFromJson, which counts it again from the
  // samples.
  if (const auto it = o.find("resolved"); it != o.end()) s.resolved = it->get<uint64_t>();
  readMember(o, "sourceId", s.sourceId);
  // The length is tested before textList copies a single string.
  if (boundedList(o, "unavailableReasons", kMaxSliceSamples))
    s.unavailableReasons = textList<std::string>(o, "unavailableReasons");
  if (const json* regions = boundedList(o, "regions", kMaxSliceSamples)) {
    for (const json& entry : *regions) {
      ExchangeBox box;
      for (int a = 0; a < 3; ++a) {
        box.low[a] = readDouble(entry.at(0).at(a));
        box.high[a] = readDouble(entry.at(1).at(a));
      }
      s.regions.push_back(box);
    }
  }
  return s;
}

// Lenient counterpart of hybridRegionFromJson: a region without corners or name lists is accepted
// here with defaults, where the other one throws. Both use regionNames, so the limits on list
// length and name length are the same.
HybridRegion savedRegionFromJson(const json& value) {
  const json& o = requireObject(value);
  HybridRegion r;
  readVec3(o, "low", r.low);
  readVec3(o, "high", r.high);
  readMember(o, "geometryState", r.geometryState);
  r.walls = regionNames(o, "walls");
  r.furniture = regionNames(o, "furniture");
  r.sourceMembers = regionNames(o, "sourceMembers");
  readMember(o, "sourceState", r.sourceState);
  readMember(o, "environmentState", r.environmentState);
  return r;
}

JsonInputRules savedLocalInputRules(std::size_t textBytes, uint64_t availableBytes) {
  JsonInputRules rules;
  // One level less than a whole workspace may have, because the "local" object already sits one
  // level inside it.
  rules.maxDepth = kMaxWorkspaceDepth - 1;
  rules.depthMessage = "Workspace nesting exceeds limit.";
  rules.maxTextBytes = kMaxWorkspaceTextBytes;
  rules.textMessage = "Workspace text exceeds limit.";
  // The fixed 64 MiB keeps short texts from being refused for their small size. For 1 MiB of text
  // the cap is 64 + 16 = 80 MiB.
  rules.maxValueBytes = kValueBytesBeyond + kValueBytesPerTextByte * textBytes;
  // Zero means the free memory is unknown and leaves the cap alone; taking the minimum with it
  // would refuse everything. With 100 MiB available, the 80 MiB cap of a 1 MiB text drops to 50
  // MiB.
  if (availableBytes > 0) rules.maxValueBytes = std::min(rules.maxValueBytes, availableBytes / 2);
  rules.memoryMessage = "Saved local regions exceed available memory.";
  // Refused while the text is read: a region's names are few, but may be written by millions.
  rules.listLimits = regionListLimits();
  rules.listMessage = kRegionListTooLong;
  return rules;
}

// Takes local by non-const reference because it consumes it: after a success, "domains" holds
// nulls in place of the grids, and after a throw part of them may be gone. Callers must not write
// that object back or read it a second time.
SavedLocalRegions savedLocalRegionsFromJson(json& local, uint64_t availableBytes) {
  SavedLocalRegions saved;
  json& domains = local.at("domains");
  requireArray(domains);
  require(domains.size() <= kMaxSavedLocalRegions, "Too many saved local regions.");
  // Every claim before any grid is built: a file cannot make the reader build grids it then
  // refuses, nor ones the machine cannot hold.
  std::vector<VolumeGridClaim> claims;
  uint64_t cells = 0;
  // The budget applies to the sum. Two grids that each claim 60 percent of it are refused at the
  // second, before either is built.
  for (const json& domain : domains) {
    claims.push_back(savedGridCells(domain));
    cells += claims.back().cells;
    require(cells <= kVolumeVoxelBudget, "Saved local regions exceed total budget.");
  }
  // A saved grid is held for the studies a build's grid serves: it must fit what a build of its
  // size may take, as the build's rule counts it.
  double bytes = 0.0;
  // Runs only once the cell total is known to fit. Each grid counts with the larger of its host
  // size and the working size for its cells, and the sum over all grids is tested once below.
  for (std::size_t i = 0; i < claims.size(); ++i) {
    claimSavedGridLists(domains[i], claims[i]);
    bytes += double(std::max(volumeGridHostBytes(claims[i]),
                             kWorkingBytesPerGridPoint * claims[i].cells));
  }
  require(fitsUsableMemory(bytes, availableBytes), kRegionNeedsMoreMemory);
  // Grids are built and their JSON dropped in turn, so at most one grid exists in both forms at a
  // time. Clearing after the loop instead would keep all the JSON alive beside all the grids.
  saved.domains.reserve(domains.size());
  for (json& domain : domains) {
    saved.domains.push_back(shareExchangeDomain(volumeGridFromJson(domain, availableBytes)));
    domain = nullptr;  // its indices alone may be as large as the grid
  }

  const json& regions = requireArray(local.at("regions"));
  // Regions and domains are matched by position alone, so equal length is the rule that makes
  // regions[i] describe domains[i].
  require(regions.size() == saved.domains.size(), "Saved region metadata mismatch.");
  for (const json& entry : regions) {
    saved.regions.push_back(savedRegionFromJson(entry));
    require(near(saved.regions.back().low, kMaxLocalRegionCoordinateM) &&
                near(saved.regions.back().high, kMaxLocalRegionCoordinateM),
            kFarRegion);
  }

  if (const auto field = local.find("field"); field != local.end()) {
    // Validation comes before the recount, so the recount works on a slice whose shape has been
    // accepted. The corners of the slice and of every box in it must also lie within the
    // coordinate limit.
    ExchangeSlice slice = combinedFieldFromJson(*field);
    validateExchangeSlice(slice);
    bool bounded = near(slice.low, kMaxLocalRegionCoordinateM) &&
                   near(slice.high, kMaxLocalRegionCoordinateM);
    for (const ExchangeBox& box : slice.regions)
      bounded = bounded && near(box.low, kMaxLocalRegionCoordinateM) &&
                near(box.high, kMaxLocalRegionCoordinateM);
    require(bounded, "Invalid saved field bounds.");
    // What the file says of its samples is not taken on trust.
    recountExchangeSlice(slice);
    // Tests the recounted peak, not the number read from the file, which the recount has replaced.
    require(std::isfinite(slice.peak), "Nonfinite saved field.");
    saved.identity = local.at("identity").get<std::string>();
    // The parsed project is discarded; the call is there to reject an identity that does not read
    // as a project. Identity is required when a field is present and is not read otherwise.
    projectFromJson(saved.identity);
    saved.field = std::move(slice);
  }
  return saved;
}

// Domains and regions must have equal length and the same order, since the reader refuses a
// mismatch and pairs them by index. No domain pointer may be null. Other members of local are left
// untouched.
void putSavedLocalRegions(json& local, const std::vector<SharedExchangeDomain>& domains,
                          const std::vector<HybridRegion>& regions, const ExchangeSlice* field,
                          const std::string& identity) {
  json domainList = json::array();
  for (const SharedExchangeDomain& d : domains) domainList.push_back(volumeGridToJson(*d));
  json regionList = json::array();
  for (const HybridRegion& r : regions) regionList.push_back(hybridRegionToJson(r));
  local["domains"] = std::move(domainList);
  local["regions"] = std::move(regionList);
  // Erased even when a new field follows, so that a call without a field cannot leave an older
  // field and identity beside new regions.
  local.erase("field");
  local.erase("identity");
  if (field) {
    local["field"] = combinedFieldToJson(*field);
    local["identity"] = identity;
  }
}

}  // namespace pelk
