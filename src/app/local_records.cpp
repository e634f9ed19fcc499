/*
 * Carries the coupled regions, the combined field and its view between `LocalVolumeState` and the
 * workspace's "local" section. Saving first takes a snapshot, which is then turned into JSON,
 * written as compact text and parsed back, so that the last steps need only the snapshot and can
 * run on a worker. Restoring moves the read records in and compares the field's identity with the
 * project's JSON to decide whether it may still be shown.
 */
#include <nlohmann/json.hpp>
#include "app/local_records.hpp"

#include "files/json_members.hpp"
#include "files/project_json.hpp"
#include "files/workspace_limits.hpp"
#include "files/local_regions_json.hpp"
#include "platform/json_input.hpp"

namespace pelk {

using nlohmann::json;
using json_members::readMember;
using json_members::write;

void applyLocalRecords(LocalVolumeState& local, WorkspaceState& state, const json& members,
                       const Project& project) {
  local.exchangeStudy.regions = std::move(state.domains);
  local.exchangeStudy.regionKeys = std::move(state.regions);
  local.slice = std::move(state.field);
  ++local.sliceRevision;
  local.sliceIdentity = std::move(state.identity);
  // Back to defaults first, so a member missing from the section doesn't keep the previous
  // workspace's value.
  local.sliceSettings = ExchangeSliceSettings{};
  local.exchangeStudy.sourceId.clear();
  local.exchangeStudy.sourceState.clear();
  ExchangeSliceSettings& v = local.sliceSettings;
  if (members.is_object() && !members.empty()) {
    readMember(members, "sourceId", local.exchangeStudy.sourceId);
    readMember(members, "sourceState", local.exchangeStudy.sourceState);
    readMember(members, "mode", v.mode);
    readMember(members, "component", v.component);
    readMember(members, "side", v.side);
    readMember(members, "height", v.height);
    readMember(members, "width", v.width);
    readMember(members, "center", v.center);
    readMember(members, "layers", v.layers);
    readMember(members, "depth", v.depth);
    readMember(members, "animate", v.animate);
    readMember(members, "active", v.active);
    // Depends on the slice having been moved in above; without a field the saved flag is ignored
    // and the default stays.
    if (local.slice) readMember(members, "visible", v.visible);
  }
  if (!local.slice) return;
  // Compares the whole JSON text, so any difference in it hides the field, even when the section
  // said it was visible.
  if (local.sliceIdentity != projectToJson(project)) {
    v.visible = false;
    v.status = "Saved field is historical. Restore its plan or rerun the study.";
  } else {
    v.status = "Restored field cache. Rerun the coupled solve before resampling.";
  }
}

LocalRecordsSnapshot localRecordsSnapshot(const LocalVolumeState& local, const Project& project) {
  LocalRecordsSnapshot s;
  s.view = local.sliceSettings;
  s.sourceId = local.exchangeStudy.sourceId;
  s.sourceState = local.exchangeStudy.sourceState;
  s.domains = local.exchangeStudy.regions;
  s.regions = local.exchangeStudy.regionKeys;
  s.field = local.slice;
  // The project's JSON stands in only for a field with no recorded identity; a recorded one is
  // kept, so a historical field stays historical after saving. Without a field the project isn't
  // serialised at all.
  s.identity = !local.slice || !local.sliceIdentity.empty() ? local.sliceIdentity
                                                             : projectToJson(project);
  return s;
}

namespace {

json snapshotJson(const LocalRecordsSnapshot& s) {
  const ExchangeSliceSettings& v = s.view;
  json o = {{"sourceId", s.sourceId},
            {"sourceState", s.sourceState},
            {"mode", write(v.mode)},
            {"component", write(v.component)},
            {"side", v.side},
            {"height", write(v.height)},
            {"width", write(v.width)},
            {"center", write(v.center)},
            {"layers", v.layers},
            {"depth", write(v.depth)},
            {"animate", v.animate},
            {"active", v.active},
            {"visible", v.visible}};
  putSavedLocalRegions(o, s.domains, s.regions, s.field ? &*s.field : nullptr, s.identity);
  return o;
}

KeptJson keptSnapshot(const LocalRecordsSnapshot& s) {
  KeptJson kept;
  // No indentation, non-ASCII characters kept as they are; the strict handler throws on invalid
  // UTF-8 instead of replacing it.
  std::string text =
      snapshotJson(s).dump(-1, ' ', false, json::error_handler_t::strict);
  // Parsed from the text just written, so both halves describe the same section and a text that
  // breaks the section's rules fails here. It must come before the text is moved away below.
  kept.members = std::make_shared<const json>(parseJsonInput(text, keptWorkspaceRules("local")));
  kept.text = std::make_shared<const std::string>(std::move(text));
  return kept;
}

}  // namespace

LocalRecordsResult writeLocalRecords(const LocalRecordsSnapshot& snapshot) {
  LocalRecordsResult result;
  try {
    result.kept = keptSnapshot(snapshot);
  } catch (const std::exception& failure) {
    // `kept` is assigned only on success, so after a failure its pointers are still null and the
    // message tells why.
    result.failure = failure.what();
  }
  return result;
}

json localWorkspaceJson(const LocalVolumeState& local, const Project& project) {
  return snapshotJson(localRecordsSnapshot(local, project));
}

KeptJson keptLocalRecords(const LocalVolumeState& local, const Project& project) {
  return keptSnapshot(localRecordsSnapshot(local, project));
}

KeptJson withoutFrozenGrids(const KeptJson& local) {
  if (!local.text) return local;
  // Without grids to leave out, the text is shared as it is, not copied.
  bool holdsGrids = false;
  for (const auto& [name, value] : topLevelMemberTexts(*local.text))
    if ((name == "domains" || name == "regions") && value != "[]") holdsGrids = true;
  if (!holdsGrids) return local;
  KeptJson copy;
  // Only the text is shortened: `members` still shares the full section, grids included, so
  // whoever writes the recovery copy has to use `text`.
  copy.members = local.members;
  copy.text = std::make_shared<const std::string>(
      withTopLevelMembers(*local.text, {{"domains", "[]"}, {"regions", "[]"}}));
  return copy;
}

}  // namespace pelk
