/*
 * Reports interface identifiers recorded at more than one position and keeps a running total that
 * the final check requires to be zero, so each step's findings must pass through writeUiIdAudit
 * before checkUiIdAudit runs.
 */
#include "validation/ui_id_audit.hpp"

#include <fmt/format.h>

#include <unordered_map>

#include "validation/validation_run.hpp"

namespace pelk {
namespace {

std::uint64_t total = 0;

// An identifier's first registration, which the entry keeps.
struct FirstSeen {
  ImVec2 min;
  std::string window;
};

}  // namespace

std::vector<IdCollision> findIdCollisions(const std::vector<RecordedItem>& items) {
  std::vector<IdCollision> collisions;
  std::unordered_map<ImGuiID, FirstSeen> seen;
  for (const RecordedItem& item : items) {
    if (item.id == 0) continue;
    const auto [at, inserted] = seen.try_emplace(item.id, FirstSeen{item.min, item.window});
    if (inserted) continue;
    // Compares only the min corner with that of the first registration, which is never replaced:
    // one identifier at (10,20), (10,20), (10,50) and (10,50) yields two collisions, one for each
    // item away from (10,20).
    if (at->second.min.x == item.min.x && at->second.min.y == item.min.y) continue;
    collisions.push_back({item.id, at->second.window, {}});
  }
  // Every line names the label last recorded for its identifier.
  std::unordered_map<ImGuiID, std::string> lastLabel;
  for (const RecordedItem& item : items) lastLabel[item.id] = item.label;
  for (IdCollision& collision : collisions) collision.label = lastLabel[collision.id];
  return collisions;
}

void writeUiIdAudit(const std::vector<IdCollision>& collisions, std::int32_t step) {
  // Counted before anything is written, so checkUiIdAudit still fails when the append throws and
  // the exception is swallowed below.
  total += collisions.size();
  std::string text;
  for (const IdCollision& collision : collisions)
    text += fmt::format("step {} | window {} | id {:08X} | label {}\n", step, collision.window,
                        collision.id, collision.label);
  if (text.empty()) return;
  try {
    appendResultLine("ui-id-audit.txt", text);
  } catch (const std::exception&) {
  }
}

std::uint64_t uiIdAuditTotal() { return total; }

void checkUiIdAudit() {
  expect(total == 0, "Duplicate UI IDs detected; see validation/ui-id-audit.txt");
}

}  // namespace pelk
