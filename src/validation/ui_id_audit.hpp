#pragma once
// The identifier audit: two different controls that the interface library knows by one
// identifier share their state and steal each other's clicks. The widget layer records every
// control it submits (ui/widgets/item_record.hpp); the audit reads one frame's records.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/widgets/item_record.hpp"

namespace pelk {

struct IdCollision {
  ImGuiID id = 0;
  std::string window;  // the window of the identifier's first registration
  std::string label;   // the label last recorded for it
};

// The collisions of one frame's records, in drawing order: an identifier seen again at another
// top-left corner. The same corner is the same control submitted twice; identifier 0 is none.
std::vector<IdCollision> findIdCollisions(const std::vector<RecordedItem>& items);

// Appends one line per collision, labelled with the step, to "ui-id-audit.txt" and adds them to
// the process's total. A file that cannot be written is not reported; the total still counts.
void writeUiIdAudit(const std::vector<IdCollision>& collisions, std::int32_t step);
std::uint64_t uiIdAuditTotal();
// Throws "Duplicate UI IDs detected; see validation/ui-id-audit.txt" once any was counted.
void checkUiIdAudit();

}  // namespace pelk
