#include "app/local_records.hpp"

#include "files/json_members.hpp"
#include "files/project_json.hpp"
#include "files/workspace_limits.hpp"

namespace pelk {

using nlohmann::json;
using json_members::readMember;
using json_members::write;

void applyLocalRecords(LocalVolumeState& local, WorkspaceState& state, const json& members,
                       const Project& project) {
  local.exchangeRegions = std::move(state.domains);
  local.exchangeRegionKeys = std::move(state.regions);
  local.slice = std::move(state.field);
  local.sliceIdentity = std::move(state.identity);
  local.sliceSettings = ExchangeSliceSettings{};
  local.exchangeSourceId.clear();
  local.exchangeSourceState.clear();
  ExchangeSliceSettings& v = local.sliceSettings;
  if (members.is_object() && !members.empty()) {
    readMember(members, "sourceId", local.exchangeSourceId);
    readMember(members, "sourceState", local.exchangeSourceState);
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
    if (local.slice) readMember(members, "visible", v.visible);
  }
  if (!local.slice) return;
  if (local.sliceIdentity != projectToJson(project)) {
    v.visible = false;
    v.status = "Saved field is historical. Restore its plan or rerun the study.";
  } else {
    v.status = "Restored field cache. Rerun the coupled solve before resampling.";
  }
}

json localWorkspaceJson(const LocalVolumeState& local, const Project& project) {
  const ExchangeSliceSettings& v = local.sliceSettings;
  json o = {{"sourceId", local.exchangeSourceId},
            {"sourceState", local.exchangeSourceState},
            {"mode", v.mode},
            {"component", v.component},
            {"side", v.side},
            {"height", write(v.height)},
            {"width", write(v.width)},
            {"center", write(v.center)},
            {"layers", v.layers},
            {"depth", write(v.depth)},
            {"animate", v.animate},
            {"active", v.active},
            {"visible", v.visible}};
  const std::string identity = !local.slice || !local.sliceIdentity.empty()
                                   ? local.sliceIdentity
                                   : projectToJson(project);
  putSavedLocalRegions(o, local.exchangeRegions, local.exchangeRegionKeys,
                       local.slice ? &*local.slice : nullptr, identity);
  return o;
}

KeptJson keptLocalRecords(const LocalVolumeState& local, const Project& project) {
  KeptJson kept;
  std::string text = localWorkspaceJson(local, project).dump(-1, ' ', false,
                                                              json::error_handler_t::strict);
  kept.members = parseJsonInput(text, keptWorkspaceRules("local"));
  kept.text = std::make_shared<const std::string>(std::move(text));
  return kept;
}

}  // namespace pelk
