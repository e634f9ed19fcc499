/*
 * Turns a project's workspace into JSON text and back. Reading builds a fresh state section by
 * section: the readers fill in values, then the check functions throw on the first rule that is
 * broken, so a caller receives a complete state or an exception. The guide and local sections are
 * also kept as their text, which saving writes back unchanged; the other sections are written from
 * the live records. Names, bounds and defaults therefore have to agree between the writers, the
 * readers and the checks.
 */
#include "app/workspace_json.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/app_workspace.hpp"
#include "files/json_members.hpp"
#include "files/settings_json.hpp"
#include "files/workspace_limits.hpp"
#include "volume/volume_grid_budget.hpp"
#include "app/exploration_json.hpp"
#include "app/view_settings_json.hpp"
#include "files/local_regions_json.hpp"

namespace pelk {

using nlohmann::json;
using json_members::readMember;
using json_members::requireObject;
using json_members::write;

namespace {

constexpr float kMaxPanM = 100000.0f;

// Both ends count as inside. NaN and the infinities fail whatever the bounds are.
bool finiteWithin(float v, float low, float high) {
  return std::isfinite(v) && v >= low && v <= high;
}
bool panValid(glm::vec3 pan) {
  for (int i = 0; i < 3; ++i)
    if (!finiteWithin(pan[i], -kMaxPanM, kMaxPanM)) return false;
  return true;
}
// The sentence becomes the exception's text, and the first broken rule ends the reading.
void require(bool rule, const char* sentence) {
  if (!rule) throw std::runtime_error(sentence);
}

// The number 1, written as an integer or a float; a text or a flag is no version.
bool isVersionOne(const json& version) {
  // The type is tested first because get<double>() throws on a text. This way such a version gets
  // the caller's own sentence, not the library's type error. Both 1 and 1.0 pass.
  return version.is_number() && version.get<double>() == kWorkspaceVersion;
}

void checkTracing(const TracingLayer& t) {
  // Opacity may be exactly 0 or 1, while width must be above 0 and at most 10000. The origin only
  // has to be finite.
  const bool valid = finiteWithin(t.opacity, 0.0f, 1.0f) && std::isfinite(t.width) &&
                     t.width > 0.0f && t.width <= 10000.0f && std::isfinite(t.origin.x) &&
                     std::isfinite(t.origin.y) && t.pixelsX != 0 && t.pixelsY != 0;
  require(valid, "The saved tracing image is invalid.");
  decodeHex(t.encoded);  // throws the same sentence; the bytes are decoded again when applied
}

// Judges a view that viewStateFromJson has already filled, so members left at their defaults are
// checked as well. Where a range is tested by plain comparison, NaN is refused too, because a
// comparison with NaN is false.
void checkView(const WorkspaceView& v) {
  require(tourAndCutawayValid(v), kInvalid3DView);
  // Only these four sides pass: 300, for example, is refused, not rounded to 256.
  require((v.coverageSide == 0 || v.coverageSide == 256 || v.coverageSide == 512 ||
           v.coverageSide == 1024) &&
              panValid(v.cameraPan),
          "Invalid camera pan or coverage resolution");
  require(v.volumeOpacity >= 0.0f && v.volumeOpacity <= 1.0f && v.volumeIntensity > 0.0f &&
              v.volumeIntensity <= 10000.0f && v.volumeQuality >= 0 && v.volumeQuality <= 2 &&
              v.volumeComponent >= 0 && v.volumeComponent <= 3,
          "Invalid volumetric display settings");
  const ViewSettings& s = v.style;
  require(finiteWithin(s.particleSize, kMinParticleSize, kMaxParticleSize),
          "Invalid particle size");
  require(s.sliceHeight >= kMinSavedSliceHeightM && s.sliceHeight <= kMaxSavedSliceHeightM,
          "Invalid saved slice height.");
  // Enums are checked as a range between two enumerators, here and for the view and density below.
  // A value added outside that range would be refused on opening until the bound is moved.
  require(s.scenePalette >= ScenePalette::neutral && s.scenePalette <= ScenePalette::cool,
          "Invalid scene palette.");
  require(s.radioMapSettings.isValid(), "Invalid saved radio map settings");
  require(s.pulseIntervalNs >= 0.0f && s.pulseIntervalNs <= kMaxPulseIntervalNs,
          "Invalid pulse interval");
  require(finiteWithin(s.volumeWaveSpacing, kMinWaveSpacingM, kMaxWaveSpacingM) &&
              finiteWithin(s.architecturalOpacity, 0.0f, 1.0f) && s.architecturalDetail >= 0 &&
              s.architecturalDetail <= kMaxArchitecturalDetail,
          "Invalid architectural field settings");
  const FieldSettings& f = s.fieldSettings;
  // The coverage limits must differ: a low equal to the high is refused, as is a reversed pair.
  // Zoom must be above 0, while a playback speed of 0 is accepted.
  require(v.view >= ViewMode::plan && v.view <= ViewMode::split && v.scale >= 0.01f &&
              v.scale <= 10000.0f && v.zoom > 0.0f && v.zoom <= 10000.0f &&
              v.playbackSpeed >= 0.0f && v.playbackSpeed <= 100000.0f &&
              f.resolution >= kMinSavedFieldResolution &&
              f.resolution <= kMaxSavedFieldResolution && f.wavelength > 0.0f &&
              f.sourceRadius > 0.0f && f.physicalSpan > 0.0f && f.pmlFraction >= 0.0f &&
              f.pmlFraction < kMaxPmlFraction && s.coverageLowDbm < s.coverageHighDbm &&
              s.density >= ParticleDensity::low && s.density <= ParticleDensity::high,
          "Invalid saved view or wave settings.");
}

void checkVolumeSettings(const VolumeStudySettings& s) {
  planVolumeGrid(s);
  require(s.resolution >= kMinVolumeResolution && s.resolution <= kMaxVolumeResolution &&
              s.span > 0.0f && s.radius > 0.0f,
          "Invalid local solver setup.");
  // Tested axis by axis on the magnitude, so the limit holds on both sides of zero. A NaN
  // coordinate fails the comparison and is refused as well.
  for (int i = 0; i < 3; ++i)
    require(std::fabs(s.center[i]) <= kMaxVolumeCenterM, "Invalid volume centre");
}

// Reads member `key` of `object` as T; a missing member or a wrong type throws the library's
// error.
template <typename T>
T requiredMember(const json& object, const char* key) {
  T value{};
  json_members::read(object.at(key), value);
  return value;
}

// The guide and the combined-field view are kept as JSON; these are the members the App reads.
void checkGuideAndLocal(const json& guide, const json& local) {
  requireObject(guide);
  // Reads whose result is dropped are type checks: a missing or wrongly typed member throws here,
  // while the project is being opened, and not later when the kept JSON is used.
  requiredMember<glm::vec2>(guide, "low");
  requiredMember<glm::vec2>(guide, "high");
  requiredMember<int32_t>(guide, "emitter");
  const auto quality = requiredMember<int32_t>(guide, "quality");
  const auto resultView = requiredMember<int32_t>(guide, "resultView");
  requiredMember<float>(guide, "base");
  requiredMember<float>(guide, "depth");
  requiredMember<bool>(guide, "hasArea");
  requiredMember<bool>(guide, "saved");

  requireObject(local);
  const auto mode = requiredMember<int32_t>(local, "mode");
  const auto component = requiredMember<int32_t>(local, "component");
  const auto side = requiredMember<int32_t>(local, "side");
  const auto layers = requiredMember<int32_t>(local, "layers");
  requiredMember<float>(local, "height");
  const auto width = requiredMember<float>(local, "width");
  const auto depth = requiredMember<float>(local, "depth");
  requiredMember<glm::vec2>(local, "center");
  requiredMember<std::string>(local, "sourceId");
  requiredMember<std::string>(local, "sourceState");
  requiredMember<bool>(local, "animate");
  requiredMember<bool>(local, "active");
  requiredMember<bool>(local, "visible");
  // The width and depth tested here belong to the local view. The guide's own depth and base are
  // checked for type alone, and only its quality and resultView have ranges.
  require(mode >= 0 && mode <= 2 && component >= 0 && component <= 2 && side >= 2 &&
              side <= 96 && layers >= 1 && layers <= 64 && width > 0.0f && depth > 0.0f &&
              quality >= 0 && quality <= 2 && resultView >= 0 && resultView <= 2,
          "Invalid local view settings.");
}

// The kept member `name`: as the project reader captured it, else from its value in the tree;
// nothing when neither holds it.
std::optional<KeptJson> keptMember(const json& workspace, JsonCaptures& kept,
                                   const std::string& name) {
  KeptJson member;
  // A captured member is moved out of the captures, leaving an emptied entry behind, so each name
  // may be asked for once per set of captures.
  if (const auto captured = kept.find(name); captured != kept.end()) {
    member.members = std::make_shared<const json>(std::move(captured->second.value));
    member.text = std::make_shared<const std::string>(std::move(captured->second.text));
    return member;
  }
  // The caller asks for kept members before it has required an object, so another kind of value is
  // answered with nothing here and refused there.
  if (!workspace.is_object()) return std::nullopt;
  const auto value = workspace.find(name);
  if (value == workspace.end()) return std::nullopt;
  // Compact text without indentation; the strict handler throws on text that is not valid UTF-8
  // instead of replacing bytes.
  std::string text = value->dump(-1, ' ', false, json::error_handler_t::strict);
  // The text is parsed again under the rules for this name, so a member taken from the tree meets
  // those bounds too. The parse has to come before the next line moves the text away.
  member.members = std::make_shared<const json>(parseJsonInput(text, keptWorkspaceRules(name)));
  member.text = std::make_shared<const std::string>(std::move(text));
  return member;
}

// The saved regions and the combined field of the kept "local" text, each record member read
// under its own bounds and released once its records are built. The section's other members (of
// a later version, say) are skipped as text, never parsed again.
SavedLocalRegions readSavedRegions(const KeptJson& local) {
  json records = json::object();
  for (const auto& [name, text] : topLevelMemberTexts(*local.text)) {
    // A name outside the record list is passed over before any parsing, so its size and depth do
    // not count against the rules below.
    if (std::find(std::begin(kSavedLocalRecordMembers), std::end(kSavedLocalRecordMembers),
                  name) == std::end(kSavedLocalRecordMembers))
      continue;
    // The rules depend on this member's length and on the host memory available now, asked anew
    // for each member because the records parsed before it already occupy some.
    JsonInputRules rules = savedLocalInputRules(text.size(), availableHostBytes());
    rules.maxDepth -= 1;  // a member lies one level below the section
    records[name] = parseJsonInput(text, rules);
  }
  // Asked again: the grids must fit beside the parsed records, which hold memory until each grid
  // is built.
  return savedLocalRegionsFromJson(records, availableHostBytes());
}

}  // namespace

// The name limit counts bytes, not characters, so accented letters use it up faster. Pitch and
// zoom include their ends: a pitch of 1.5 passes and 0.1 does not. Yaw must stay strictly below
// 100000 in magnitude.
bool viewpointValid(const Viewpoint& p) {
  return p.name.size() <= kMaxViewpointNameBytes && std::isfinite(p.yaw) &&
         std::fabs(p.yaw) < 100000.0f && finiteWithin(p.pitch, 0.12f, 1.5f) &&
         finiteWithin(p.zoom, 0.04f, 10000.0f) && panValid(p.pan);
}

// Answers with a flag instead of throwing; checkView turns a false into the single sentence for
// the 3D view. The count is tested before the loop, so an oversized tour is refused without
// looking at its viewpoints.
bool tourAndCutawayValid(const WorkspaceView& v) {
  if (v.viewpoints.size() > kMaxViewpoints) return false;
  for (const Viewpoint& p : v.viewpoints)
    if (!viewpointValid(p)) return false;
  const RenderingSettings& r = v.style.rendering;
  return finiteWithin(v.tourSeconds, 2.0f, 120.0f) &&
         (r.style == WaveStyle::clarity || r.style == WaveStyle::presentation) &&
         r.section >= SceneSection::off && r.section <= SceneSection::verticalY &&
         finiteWithin(r.depth, 0.0f, 1.0f) && finiteWithin(r.sectionPosition, 0.0f, 1.0f);
}

json viewpointToJson(const Viewpoint& p) {
  return {{"name", p.name},
          {"yaw", write(p.yaw)},
          {"pitch", write(p.pitch)},
          {"zoom", write(p.zoom)},
          {"pan", write(p.pan)}};
}

// Takes the values as they are, without range checks. For a workspace those follow in checkView,
// once the whole view has been read; another caller has to apply viewpointValid itself.
Viewpoint viewpointFromJson(const json& value) {
  const json& o = requireObject(value);
  Viewpoint p;
  readMember(o, "name", p.name);
  readMember(o, "yaw", p.yaw);
  readMember(o, "pitch", p.pitch);
  readMember(o, "zoom", p.zoom);
  readMember(o, "pan", p.pan);
  return p;
}

// The member names pair with those in viewStateFromJson. A member named in only one of the two
// does not survive saving and opening, so a new one needs a line in both.
json viewStateToJson(const WorkspaceView& v) {
  json viewpoints = json::array();
  for (const Viewpoint& p : v.viewpoints) viewpoints.push_back(viewpointToJson(p));
  return {{"viewpoints", std::move(viewpoints)},
          {"tourSeconds", write(v.tourSeconds)},
          {"view", write(v.view)},
          {"selectedPath", v.selectedPath},
          {"coverageSide", v.coverageSide},
          {"cameraPan", write(v.cameraPan)},
          {"volumetric", v.volumetric},
          {"volumeOpacity", write(v.volumeOpacity)},
          {"volumeIntensity", write(v.volumeIntensity)},
          {"volumeQuality", v.volumeQuality},
          {"volumeComponent", v.volumeComponent},
          {"walls", v.walls},
          {"furnishings", v.furnishings},
          {"furnitureLabels", v.furnitureLabels},
          {"coverage", v.coverage},
          {"grid", v.grid},
          {"roomTags", v.roomTags},
          {"animateAllPaths", v.animateAllPaths},
          {"resolutionOverlay", v.resolutionOverlay},
          {"fieldLoop", v.fieldLoop},
          {"advanced", v.advanced},
          {"scale", write(v.scale)},
          {"yaw", write(v.yaw)},
          {"pitch", write(v.pitch)},
          {"zoom", write(v.zoom)},
          {"playbackSpeed", write(v.playbackSpeed)},
          {"loopStart", write(v.loopStart)},
          {"loopEnd", write(v.loopEnd)},
          {"pan", write(v.pan)},
          {"style", viewSettingsToJson(v.style)}};
}

// Starts from a default view and overwrites it member by member. Apart from the viewpoint count,
// ranges are left to checkView, which has to run before the result is used.
WorkspaceView viewStateFromJson(const json& value) {
  const json& o = requireObject(value);
  WorkspaceView v;
  if (const auto it = o.find("viewpoints"); it != o.end()) {
    const json& list = json_numbers::requireArray(*it);
    // Refused before anything is allocated for an oversized list.
    require(list.size() <= kMaxViewpoints, kInvalid3DView);
    v.viewpoints.reserve(list.size());
    for (const json& entry : list) v.viewpoints.push_back(viewpointFromJson(entry));
  }
  readMember(o, "tourSeconds", v.tourSeconds);
  readMember(o, "view", v.view);
  readMember(o, "selectedPath", v.selectedPath);
  readMember(o, "coverageSide", v.coverageSide);
  readMember(o, "cameraPan", v.cameraPan);
  readMember(o, "volumetric", v.volumetric);
  readMember(o, "volumeOpacity", v.volumeOpacity);
  readMember(o, "volumeIntensity", v.volumeIntensity);
  readMember(o, "volumeQuality", v.volumeQuality);
  readMember(o, "volumeComponent", v.volumeComponent);
  readMember(o, "walls", v.walls);
  readMember(o, "furnishings", v.furnishings);
  readMember(o, "furnitureLabels", v.furnitureLabels);
  readMember(o, "coverage", v.coverage);
  readMember(o, "grid", v.grid);
  readMember(o, "roomTags", v.roomTags);
  readMember(o, "animateAllPaths", v.animateAllPaths);
  readMember(o, "resolutionOverlay", v.resolutionOverlay);
  readMember(o, "fieldLoop", v.fieldLoop);
  readMember(o, "advanced", v.advanced);
  readMember(o, "scale", v.scale);
  readMember(o, "yaw", v.yaw);
  readMember(o, "pitch", v.pitch);
  readMember(o, "zoom", v.zoom);
  readMember(o, "playbackSpeed", v.playbackSpeed);
  readMember(o, "loopStart", v.loopStart);
  readMember(o, "loopEnd", v.loopEnd);
  readMember(o, "pan", v.pan);
  // A view without a style keeps the default style.
  if (const auto it = o.find("style"); it != o.end()) v.style = viewSettingsFromJson(*it);
  return v;
}

// Reads into its own state and its own copy of the captures, so an exception at any step leaves
// the caller's project as it was. The checks follow directly after the section they judge, except
// for the local section, whose saved regions are read before its remaining members are checked.
WorkspaceState workspaceFromJson(const json& value, JsonCaptures kept) {
  WorkspaceState state;
  // A null value means no saved workspace and gives the defaults, with no version asked for.
  if (value.is_null()) return state;
  validateWorkspaceJson(value);
  // Both kept members are taken out first, since they may be in the captures and not in the tree.
  // Their absence is reported further down, after the version and the other sections.
  std::optional<KeptJson> guide = keptMember(value, kept, "guide");
  std::optional<KeptJson> local = keptMember(value, kept, "local");
  requireObject(value);
  const auto version = value.find("version");
  require(version != value.end() && isVersionOne(*version),
          "Unsupported workspace version; the current project was not changed.");
  // Tracing may be missing and then stays at its default. The view, explore and volumeSettings
  // sections are read with at(), which throws when they are absent.
  if (const auto it = value.find("tracing"); it != value.end()) {
    state.tracing = tracingLayerFromJson(*it);
    checkTracing(state.tracing);
  }
  state.view = viewStateFromJson(value.at("view"));
  checkView(state.view);

  ExplorationState explore = explorationFromJson(value.at("explore"));

  state.volumeSettings = volumeStudySettingsFromJson(value.at("volumeSettings"));
  checkVolumeSettings(state.volumeSettings);

  // A missing member fails as the library's own error for it.
  if (!guide) value.at("guide");
  // keptMember returns nothing only for a name that the tree lacks too, so at() is certain to
  // throw here. Past this line both optionals hold a value and can be dereferenced.
  if (!local) value.at("local");
  // Tested before readSavedRegions, which splits the text into members and so needs an object.
  requireObject(keptMembers(*local));
  SavedLocalRegions saved = readSavedRegions(*local);
  checkGuideAndLocal(keptMembers(*guide), keptMembers(*local));
  checkSavedRegionBounds(saved);

  // The parts are moved into the state after the last check has passed. Guide and local keep their
  // text along with their members, which is what workspaceText writes on the next save.
  state.domains = std::move(saved.domains);
  state.regions = std::move(saved.regions);
  state.field = std::move(saved.field);
  state.identity = std::move(saved.identity);
  state.explore = std::move(explore);
  state.guide = std::move(*guide);
  state.local = std::move(*local);
  return state;
}

// Without members the result is a shared null value that lives as long as the program. Otherwise
// the reference points into the kept record and is valid only while something still holds those
// members.
const json& keptMembers(const KeptJson& kept) {
  static const json none;
  return kept.members ? *kept.members : none;
}

// Parses the full text on each call, so a large local section costs time and memory each time. The
// default is built only when there is no text.
json keptValue(const KeptJson& kept, json (*makeDefault)()) {
  if (!kept.text) return makeDefault();
  // Whole, within the bounds its reader gave it (the saved regions' are the widest).
  return parseJsonInput(*kept.text,
                        savedLocalInputRules(kept.text->size(), availableHostBytes()));
}

// The writing counterpart of workspaceFromJson. Guide and local go out as the text they were read
// from, so members this code does not know survive a save; the remaining sections are written anew
// from the records passed in.
WorkspaceText workspaceText(const WorkspaceView& view, const ExplorationState& explore,
                            const VolumeStudySettings& volumeSettings, const TracingLayer& tracing,
                            const KeptJson& guide, const KeptJson& local) {
  using Text = std::shared_ptr<const std::string>;
  // Refused before anything is written: a value that is not finite would be written as null,
  // a text over the limit would make the file impossible to open.
  auto dumped = [](const json& member) -> Text {
    validateWorkspaceJson(member, 1);
    return std::make_shared<const std::string>(
        member.dump(-1, ' ', false, json::error_handler_t::strict));
  };
  auto keptText = [&](const KeptJson& kept, json (*makeDefault)()) -> Text {
    // Kept text is shared, not copied, and is not validated again; a default passes through the
    // same checks as the other sections.
    return kept.text ? kept.text : dumped(makeDefault());
  };
  // These names are the ones workspaceFromJson looks up. It requires all of them but tracing, so
  // leaving one out would give a project that cannot be opened.
  return jsonObjectText({{"version", dumped(kWorkspaceVersion)},
                         {"view", dumped(viewStateToJson(view))},
                         {"explore", dumped(exploreWorkspaceJson(explore))},
                         {"volumeSettings", dumped(volumeStudySettingsToJson(volumeSettings))},
                         {"tracing", dumped(tracingLayerToJson(tracing))},
                         {"guide", keptText(guide, defaultGuideJson)},
                         {"local", keptText(local, defaultLocalJson)}});
}

// Holds each member that checkGuideAndLocal requires of the guide, with values inside its ranges:
// quality 0 and resultView 2 both lie within 0 to 2. A member newly required there needs a default
// here, or a project saved with the defaults would fail to open.
json defaultGuideJson() {
  return {{"hasArea", false},       {"saved", false},
          {"low", json::array({0.0, 0.0})}, {"high", json::array({0.0, 0.0})},
          {"emitter", 0},           {"quality", 0},
          {"resultView", 2},        {"base", write(0.1f)},
          {"depth", write(0.2f)}};
}

// Has to pass the same check as a saved section: side 32 lies within 2 to 96, one layer within 1
// to 64, and width 1 and depth 0.4 are above 0. The empty domain and region lists stand for a
// project without saved regions.
json defaultLocalJson() {
  return {{"domains", json::array()},
          {"regions", json::array()},
          {"sourceId", ""},
          {"sourceState", ""},
          {"mode", 0},
          {"component", 2},
          {"side", 32},
          {"height", write(1.0f)},
          {"width", write(1.0f)},
          {"center", json::array({0.0, 0.0})},
          {"layers", 1},
          {"depth", write(0.4f)},
          {"animate", true},
          {"active", false},
          {"visible", false}};
}

}  // namespace pelk
