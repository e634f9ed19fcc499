/*
 * Turns the exploration state into a JSON object and back, with one set of limits for both
 * directions. The writer repairs or drops values that break a limit, while the reader refuses them
 * by throwing. Saving builds the settings first and then adds the coverage maps. Loading runs in a
 * fixed order: members into a fresh state, limit checks, maps, then the results computed from
 * those maps. Rooms, comparison, route samples and envelope are not written, because loading
 * recomputes them.
 */
#include "app/exploration_json.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "files/coverage_snapshot_json.hpp"
#include "files/json_members.hpp"
#include "files/workspace_limits.hpp"
#include "radio/material_scenarios.hpp"
#include "radio/room_coverage.hpp"

namespace pelk {

using nlohmann::json;
using json_members::readMember;
using json_members::write;
using json_numbers::readPoint;
using json_numbers::requireArray;
using json_numbers::writePoint;

namespace {

// The reader's limits on the "explore" object.
constexpr std::size_t kMaxStudyPoints = 64;        // route, targets, scored targets, locations
constexpr std::size_t kMaxCandidates = 65;         // candidates and ranking: 64 and the router
constexpr std::size_t kMaxReceiverEntries = 256;   // identifier lists and receiver levels
// Bounds x and y separately, so installation points lie in a square from -100 to 100 on both axes.
// Routes, targets and candidates are not held to it.
constexpr float kMaxLocationM = 100.0f;
constexpr float kMaxAllowedLossDb = 6.0f;
constexpr float kMinRoomHeightM = 0.05f;
constexpr float kMaxRoomHeightM = 20.0f;
constexpr float kMinRoomThresholdDbm = -95.0f;
constexpr float kMaxRoomThresholdDbm = -40.0f;
// These three maxima serve as the upper end both when saving and when loading. An enumerator added
// after one of them would be clamped back on save and refused on load until the constant moves
// too.
constexpr ExplorationTab kMaxTab = ExplorationTab::rooms;
constexpr ComparisonMap kMaxMapMode = ComparisonMap::after;
constexpr ScenarioMap kMaxUncertaintyMode = ScenarioMap::spread;
constexpr int32_t kMinCandidateSide = 2;
constexpr int32_t kMaxCandidateSide = 7;
// The list limits are shared by writer and reader. Lowering one makes workspaces already saved
// with longer lists fail to load.
constexpr std::size_t kMaxWalkSources = 8;
constexpr std::size_t kMaxScenarioMaps = 20;
constexpr int32_t kRouteSamples = 256;

void require(bool rule, const char* sentence) {
  if (!rule) throw std::runtime_error(sentence);
}

// Both ends are included. NaN fails both comparisons, so a check built on this refuses it without
// a separate test.
bool within(float v, float low, float high) { return v >= low && v <= high; }
// A read enumeration names one of its values, the first (0) up to `last`.
template <typename E>
  requires std::is_enum_v<E>
bool within(E v, E last) {
  return v >= E{} && v <= last;
}

// ---- Writing within the reader's limits ----

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
// The finite test has to come first, because std::clamp hands NaN back unchanged. Infinity also
// takes the fallback rather than the nearer end: with the range 0 to 6 and fallback 0, 9 becomes 6
// but infinity becomes 0.
float clampedOr(float v, float low, float high, float fallback) {
  return std::isfinite(v) ? std::clamp(v, low, high) : fallback;
}
bool finitePoint(PlanPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }
// One bad coordinate replaces the whole point, so (NaN, 3) is written as (0, 0) and not as (0, 3).
json safePoint(PlanPoint p) { return writePoint(finitePoint(p) ? p : PlanPoint{0.0f, 0.0f}); }

// At most `limit` points, those that are not finite or lie beyond `bound` left out.
json pointsToJson(const std::vector<PlanPoint>& points, std::size_t limit,
                  float bound = std::numeric_limits<float>::max()) {
  // Starting from json::array() keeps an empty result as [] where a default json value would be
  // null, and the reader asks for an array.
  json list = json::array();
  for (PlanPoint p : points) {
    // The limit counts points written, not points visited. With a limit of 64 and 70 points of
    // which the first 3 are not finite, points 4 to 67 are kept.
    if (list.size() == limit) break;
    if (finitePoint(p) && std::fabs(p.x) <= bound && std::fabs(p.y) <= bound)
      list.push_back(writePoint(p));
  }
  return list;
}

// Texts over the limit are left out whole rather than shortened, since a cut identifier would no
// longer match its receiver. The size is in bytes, so non-ASCII text reaches the limit with fewer
// characters.
json textsToJson(const std::vector<std::string>& texts, std::size_t limit) {
  json list = json::array();
  for (const std::string& t : texts) {
    if (list.size() == limit) break;
    if (t.size() <= kMaxWorkspaceTextBytes) list.push_back(t);
  }
  return list;
}

json targetReceptionToJson(const TargetReception& r) {
  return {{"point", safePoint(r.point)},
          {"worst", write(finiteOr(r.worst, kNoSignalDbm))},
          {"mean", write(finiteOr(r.mean, kNoSignalDbm))},
          {"covered", write(finiteOr(r.covered, 0.0f))},
          {"valid", r.valid},
          {"total", r.total}};
}

TargetReception targetReceptionFromJson(const json& value) {
  const json& o = json_members::requireObject(value);
  TargetReception r;
  readMember(o, "point", r.point);
  readMember(o, "worst", r.worst);
  readMember(o, "mean", r.mean);
  readMember(o, "covered", r.covered);
  readMember(o, "valid", r.valid);
  readMember(o, "total", r.total);
  return r;
}

// The position is split into a plan point and a separate height. A power that is not finite also
// turns "valid" off, so the substituted level is not taken for a real reading after loading.
json receiverSignalToJson(const ReceiverSignal& s) {
  return {{"id", s.id},
          {"name", s.name},
          {"position", safePoint({s.x, s.y})},
          {"height", write(finiteOr(s.z, 0.0f))},
          {"dbm", write(finiteOr(s.powerDbm, kNoSignalDbm))},
          {"valid", s.available && std::isfinite(s.powerDbm)}};
}

ReceiverSignal receiverSignalFromJson(const json& value) {
  const json& o = json_members::requireObject(value);
  ReceiverSignal s;
  s.powerDbm = 0.0f;  // the record's default in a saved list
  readMember(o, "id", s.id);
  readMember(o, "name", s.name);
  // x and y were saved together as one point, so they are read through a temporary that starts at
  // the origin and then copied into the separate fields.
  glm::vec2 position{0.0f, 0.0f};
  readMember(o, "position", position);
  s.x = position.x;
  s.y = position.y;
  readMember(o, "height", s.z);
  readMember(o, "dbm", s.powerDbm);
  readMember(o, "valid", s.available);
  return s;
}

json receiversToJson(const std::vector<ReceiverSignal>& rows) {
  json list = json::array();
  for (const ReceiverSignal& row : rows) {
    if (list.size() == kMaxReceiverEntries) break;
    list.push_back(receiverSignalToJson(row));
  }
  return list;
}

// ---- Reading ----

template <typename T, typename Read>
void readList(const json& object, const char* key, std::vector<T>& out, Read read) {
  // A missing key leaves the list as it was, while a present but empty array clears it. If an
  // entry throws, the list stays partly filled, which does no harm here because the state being
  // read is then discarded.
  const auto found = object.find(key);
  if (found == object.end()) return;
  const json& list = requireArray(*found);
  out.clear();
  out.reserve(list.size());
  for (const json& entry : list) out.push_back(read(entry));
}

void readPoints(const json& object, const char* key, std::vector<PlanPoint>& out) {
  readList(object, key, out, [](const json& v) { return readPoint(v); });
}

void readTexts(const json& object, const char* key, std::vector<std::string>& out) {
  readList(object, key, out, [](const json& v) { return v.get<std::string>(); });
}

// Copies values without judging them: enumerations, counts and ranges may still be out of bounds
// afterwards. checkLimits has to run before anything relies on them.
void readMembers(const json& o, ExplorationState& s) {
  readMember(o, "visible", s.visible);
  readMember(o, "placementSettings", s.placementSettings);
  readMember(o, "uncertaintySettings", s.uncertaintySettings);
  readMember(o, "limitRoom", s.limitRoom);
  readMember(o, "placementRoomPoint", s.placementRoomPoint);
  readPoints(o, "installationPoints", s.installationPoints);
  // The saved object replaces the priorities instead of merging with them. Numbers are cast
  // straight to the enumeration here, and checkLimits later refuses those outside normal to
  // essential.
  if (const auto found = o.find("receiverPriority"); found != o.end()) {
    s.receiverPriority.clear();
    for (const auto& [id, priority] : json_members::requireObject(*found).items())
      s.receiverPriority[id] = ReceiverPriority(json_numbers::readInt32(priority));
  }
  readTexts(o, "protectedReceivers", s.protectedReceivers);
  readMember(o, "allowedLoss", s.allowedLoss);
  readMember(o, "roomThreshold", s.roomThreshold);
  readMember(o, "roomHeight", s.roomHeight);
  readTexts(o, "targetReceiverIds", s.targetReceiverIds);
  readList(o, "beforeReceivers", s.beforeReceivers, receiverSignalFromJson);
  readList(o, "afterReceivers", s.afterReceivers, receiverSignalFromJson);
  readList(o, "reportReceivers", s.reportReceivers, receiverSignalFromJson);
  readMember(o, "tab", s.tab);
  readMember(o, "mapMode", s.mapMode);
  readMember(o, "uncertaintyMode", s.uncertaintyMode);
  readMember(o, "wall", s.wall);
  readMember(o, "candidateSide", s.candidateSide);
  readMember(o, "selectedCandidate", s.selectedCandidate);
  readMember(o, "variation", s.variation);
  readMember(o, "threshold", s.threshold);
  readMember(o, "walkDistance", s.walkDistance);
  readMember(o, "walkSpeed", s.walkSpeed);
  readMember(o, "searchLow", s.searchLow);
  readMember(o, "searchHigh", s.searchHigh);
  // The state's own size decides how many entries are read. A shorter saved array makes at()
  // throw, and extra entries are ignored.
  if (const auto found = o.find("presets"); found != o.end())
    for (std::size_t i = 0; i < s.presets.size(); ++i) s.presets[i] = found->at(i).get<bool>();
  readPoints(o, "route", s.route);
  readPoints(o, "targets", s.targets);
  readPoints(o, "scoredTargets", s.scoredTargets);
  readPoints(o, "candidates", s.candidates);
  readList(o, "ranking", s.ranking, targetReceptionFromJson);
  if (const auto found = o.find("originalScore"); found != o.end())
    s.originalScore = targetReceptionFromJson(*found);
  readMember(o, "placementIdentity", s.placementIdentity);
  readMember(o, "walkAllSources", s.walkAllSources);
}

// The first broken rule decides the sentence that is thrown, so the order of the checks is visible
// to the user. A limit changed here must also change in explorationToJson, or saved workspaces may
// stop loading.
void checkLimits(const ExplorationState& s) {
  require(s.installationPoints.size() <= kMaxStudyPoints &&
              s.protectedReceivers.size() <= kMaxReceiverEntries &&
              s.receiverPriority.size() <= kMaxReceiverEntries &&
              within(s.allowedLoss, 0.0f, kMaxAllowedLossDb),
          "Invalid placement constraints");
  // The coordinates are compared so that NaN fails as well; testing for "greater than the limit"
  // would let it through.
  for (PlanPoint p : s.installationPoints)
    require(std::fabs(p.x) <= kMaxLocationM && std::fabs(p.y) <= kMaxLocationM,
            "Invalid placement location");
  for (const auto& entry : s.receiverPriority)
    require(entry.second >= ReceiverPriority::normal && entry.second <= ReceiverPriority::essential,
            "Invalid receiver priority");
  require(s.route.size() <= kMaxStudyPoints && s.targets.size() <= kMaxStudyPoints &&
              s.scoredTargets.size() <= kMaxStudyPoints &&
              s.candidates.size() <= kMaxCandidates && s.ranking.size() <= kMaxCandidates &&
              within(s.tab, kMaxTab) && within(s.mapMode, kMaxMapMode) &&
              within(s.uncertaintyMode, kMaxUncertaintyMode) &&
              s.candidateSide >= kMinCandidateSide && s.candidateSide <= kMaxCandidateSide &&
              within(s.variation, 0.0f, 1.0f) && s.walkSpeed > 0.0f,
          "Invalid saved study settings.");
  require(within(s.roomHeight, kMinRoomHeightM, kMaxRoomHeightM) &&
              within(s.roomThreshold, kMinRoomThresholdDbm, kMaxRoomThresholdDbm) &&
              s.targetReceiverIds.size() <= kMaxReceiverEntries &&
              s.beforeReceivers.size() <= kMaxReceiverEntries &&
              s.afterReceivers.size() <= kMaxReceiverEntries &&
              s.reportReceivers.size() <= kMaxReceiverEntries,
          "Invalid saved coverage report settings.");
}

// A map whose texts the workspace reader would refuse cannot be saved.
bool writable(const CoverageSnapshot& s) {
  return s.identity.size() <= kMaxWorkspaceTextBytes && s.label.size() <= kMaxWorkspaceTextBytes;
}

// Returns a copy, so the state being saved keeps its map even when that map is left out of the
// output.
std::optional<CoverageSnapshot> writableOrNothing(const std::optional<CoverageSnapshot>& s) {
  return s && writable(*s) ? s : std::nullopt;
}

json mapsToJson(const std::vector<CoverageSnapshot>& maps, std::size_t limit) {
  json list = json::array();
  for (const CoverageSnapshot& map : maps) {
    // Refused maps do not use up a place: with a limit of 8, ten maps of which two have too long a
    // text still give eight entries.
    if (list.size() == limit) break;
    if (writable(map)) list.push_back(savedCoverageToJson(map));
  }
  return list;
}

}  // namespace

json explorationToJson(const ExplorationState& s) {
  // Supplies the fallbacks for unusable numbers, the same values the reader starts from when it
  // builds its state.
  const ExplorationState defaults;
  // An explicit object makes an empty priority map come out as {} rather than null, which the
  // reader's object check needs.
  json priorities = json::object();
  for (const auto& [id, priority] : s.receiverPriority) {
    if (priorities.size() == kMaxReceiverEntries) break;
    if (id.size() <= kMaxWorkspaceTextBytes)
      priorities[id] =
          write(std::clamp(priority, ReceiverPriority::normal, ReceiverPriority::essential));
  }
  json presets = json::array();
  for (bool p : s.presets) presets.push_back(p);
  json ranking = json::array();
  for (const TargetReception& r : s.ranking) {
    if (ranking.size() == kMaxCandidates) break;
    ranking.push_back(targetReceptionToJson(r));
  }
  // Enumerations are passed through as int32_t so they are stored as plain numbers. For the
  // candidate side, 9 is written as 7 and 1 as 2, both of which checkLimits accepts.
  const auto clampedInt = [](int32_t v, int32_t low, int32_t high) {
    return std::clamp(v, low, high);
  };
  return {
      {"visible", s.visible},
      {"placementSettings", s.placementSettings},
      {"uncertaintySettings", s.uncertaintySettings},
      {"limitRoom", s.limitRoom},
      {"placementRoomPoint", safePoint(s.placementRoomPoint)},
      {"installationPoints", pointsToJson(s.installationPoints, kMaxStudyPoints, kMaxLocationM)},
      {"receiverPriority", std::move(priorities)},
      {"protectedReceivers", textsToJson(s.protectedReceivers, kMaxReceiverEntries)},
      {"allowedLoss", write(clampedOr(s.allowedLoss, 0.0f, kMaxAllowedLossDb, 0.0f))},
      {"roomThreshold", write(clampedOr(s.roomThreshold, kMinRoomThresholdDbm,
                                        kMaxRoomThresholdDbm, defaults.roomThreshold))},
      {"roomHeight",
       write(clampedOr(s.roomHeight, kMinRoomHeightM, kMaxRoomHeightM, defaults.roomHeight))},
      {"targetReceiverIds", textsToJson(s.targetReceiverIds, kMaxReceiverEntries)},
      {"beforeReceivers", receiversToJson(s.beforeReceivers)},
      {"afterReceivers", receiversToJson(s.afterReceivers)},
      {"reportReceivers", receiversToJson(s.reportReceivers)},
      {"tab", clampedInt(int32_t(s.tab), 0, int32_t(kMaxTab))},
      {"mapMode", clampedInt(int32_t(s.mapMode), 0, int32_t(kMaxMapMode))},
      {"uncertaintyMode", clampedInt(int32_t(s.uncertaintyMode), 0, int32_t(kMaxUncertaintyMode))},
      {"wall", s.wall},
      {"candidateSide", clampedInt(s.candidateSide, kMinCandidateSide, kMaxCandidateSide)},
      {"selectedCandidate", s.selectedCandidate},
      {"variation", write(clampedOr(s.variation, 0.0f, 1.0f, defaults.variation))},
      {"threshold", write(finiteOr(s.threshold, defaults.threshold))},
      {"walkDistance", write(finiteOr(s.walkDistance, 0.0f))},
      {"walkSpeed",
       write(std::isfinite(s.walkSpeed) && s.walkSpeed > 0.0f ? s.walkSpeed : defaults.walkSpeed)},
      {"searchLow", safePoint(s.searchLow)},
      {"searchHigh", safePoint(s.searchHigh)},
      {"presets", std::move(presets)},
      {"route", pointsToJson(s.route, kMaxStudyPoints)},
      {"targets", pointsToJson(s.targets, kMaxStudyPoints)},
      {"scoredTargets", pointsToJson(s.scoredTargets, kMaxStudyPoints)},
      {"candidates", pointsToJson(s.candidates, kMaxCandidates)},
      {"ranking", std::move(ranking)},
      {"originalScore", targetReceptionToJson(s.originalScore)},
      {"placementIdentity",
       s.placementIdentity.size() <= kMaxWorkspaceTextBytes ? s.placementIdentity : std::string()},
      {"walkAllSources", s.walkAllSources}};
}

json exploreWorkspaceJson(const ExplorationState& s) {
  json explore = explorationToJson(s);
  // The filtered copy, not s.before, decides whether "after" is written. If the Before map's label
  // is too long, both maps are left out, because the reader throws on an After map without a
  // baseline.
  const std::optional<CoverageSnapshot> before = writableOrNothing(s.before);
  putOptionalCoverage(explore, "roomsMap", writableOrNothing(s.roomsMap));
  putOptionalCoverage(explore, "before", before);
  // An After map is only ever read beside its Before map.
  if (before) putOptionalCoverage(explore, "after", writableOrNothing(s.after));
  putOptionalCoverage(explore, "walk", writableOrNothing(s.walk));
  explore["walkSources"] = mapsToJson(s.walkSources, kMaxWalkSources);
  putOptionalCoverage(explore, "placementMap", writableOrNothing(s.placementMap));
  // Written even when empty, since the reader fetches "uncertainty" with at(), which throws if the
  // key is missing.
  explore["uncertainty"] = mapsToJson(s.uncertainty, kMaxScenarioMaps);
  return explore;
}

// Works on a local state that is returned only after the last step, so a throw hands the caller no
// half-read result.
ExplorationState explorationFromJson(const json& value) {
  const json& o = json_members::requireObject(value);
  ExplorationState s;
  readMembers(o, s);
  // Must come before the maps: roomThreshold feeds roomCoverage just below, and a workspace with
  // bad settings is refused before its maps are read.
  checkLimits(s);

  readOptionalSavedCoverage(o, "roomsMap", s.roomsMap);
  if (s.roomsMap) s.rooms = roomCoverage(*s.roomsMap, s.roomThreshold);
  readOptionalSavedCoverage(o, "before", s.before);
  readOptionalSavedCoverage(o, "after", s.after);
  readOptionalSavedCoverage(o, "walk", s.walk);
  // Optional, unlike "uncertainty" below. The count is checked before the first map is converted,
  // so an overlong list costs no conversion.
  if (const auto found = o.find("walkSources"); found != o.end()) {
    require(found->is_array() && found->size() <= kMaxWalkSources, "Invalid walkthrough sources.");
    for (const json& map : *found) s.walkSources.push_back(savedCoverageFromJson(map));
  }
  readOptionalSavedCoverage(o, "placementMap", s.placementMap);
  const json& scenarios = requireArray(o.at("uncertainty"));
  require(scenarios.size() <= kMaxScenarioMaps, "Too many saved material scenarios.");
  for (const json& map : scenarios) s.uncertainty.push_back(savedCoverageFromJson(map));

  // Has to stand before the comparison, which dereferences s.before; doing that on an empty
  // optional is undefined behaviour.
  require(s.before || !s.after, "Saved comparison has no baseline.");
  if (s.after) s.difference = compareCoverage(*s.before, *s.after);
  // A route redrawn too short after its walk was sampled has no samples; the file still opens.
  if (s.walk && s.route.size() >= 2 && polylineLength(s.route) >= kMinRouteLengthM) {
    // Without per-source maps the single walk map is sampled at 256 points; otherwise the source
    // maps give the reception along the route. The walk map must be present in both cases.
    s.routeSamples = s.walkSources.empty() ? sampleRouteCoverage(*s.walk, s.route, kRouteSamples)
                                           : routeReception(s.walkSources, s.route);
  }
  if (!s.uncertainty.empty()) s.envelope = coverageEnvelope(s.uncertainty);
  // The ranking may be shorter than the saved index expects: with 5 rows, 9 becomes 4. The size is
  // cast to a signed type before subtracting, so an empty ranking gives -1 and not a huge number,
  // and std::max lifts that to 0 to keep the clamp's range valid. Index 0 then names no row, so
  // users of it must still check that the ranking has entries.
  s.selectedCandidate =
      std::clamp(s.selectedCandidate, 0, std::max(0, int32_t(s.ranking.size()) - 1));
  return s;
}

}  // namespace pelk
