#pragma once
#include <nlohmann/json_fwd.hpp>

#include "app/local_volume_state.hpp"
#include "app/workspace_state.hpp"
#include "model/project.hpp"

// The workspace's "local" section on the App's side: the saved coupled regions, the combined
// field and its view, between the read WorkspaceState and LocalVolumeState.
namespace pelk {

// Moves the read regions, their keys, the field and its identity into `local`, and takes the
// combined-field view and the coupled study's emitter from `members` (the section's read
// members; null or empty keeps the defaults). A restored field is current only while its
// identity is the project's JSON; otherwise it is hidden and marked historical.
void applyLocalRecords(LocalVolumeState& local, WorkspaceState& state,
                       const nlohmann::json& members, const Project& project);

// What the "local" section is written from, taken on the interface thread: the regions are
// shared, never copied, so a worker can write the section while the App goes on.
struct LocalRecordsSnapshot {
  ExchangeSliceSettings view;
  std::string sourceId;
  std::string sourceState;
  std::vector<SharedExchangeDomain> domains;
  std::vector<HybridRegion> regions;
  std::optional<ExchangeSlice> field;
  std::string identity;  // the project's JSON when the field has none recorded
};
LocalRecordsSnapshot localRecordsSnapshot(const LocalVolumeState& local, const Project& project);

// The section written from a snapshot, as `keptLocalRecords` would (what failed, if anything).
struct LocalRecordsResult {
  KeptJson kept;
  std::string failure;
};
LocalRecordsResult writeLocalRecords(const LocalRecordsSnapshot& snapshot);

// The whole "local" section of these records: every view member, "domains", "regions" and,
// with a field, "field" and "identity" (the project's JSON when the field has none recorded).
nlohmann::json localWorkspaceJson(const LocalVolumeState& local, const Project& project);

// The same as the App keeps a section it writes back: its compact text and its read members.
KeptJson keptLocalRecords(const LocalVolumeState& local, const Project& project);

// The section as a recovery copy keeps it: without the frozen grids of the saved regions and
// their descriptions (empty lists), which hold a value per cell and are built again from the
// plan; the combined field, its view and every other member stay as they were.
KeptJson withoutFrozenGrids(const KeptJson& local);

}  // namespace pelk
