#include "ui/widgets/item_record.hpp"

#include <unordered_set>

#include "ui/widgets/cards.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/labels.hpp"

namespace pelk {
namespace {

struct FrameRecord {
  int frame = -1;  // the library's frame the records belong to
  std::vector<RecordedItem> items;
  std::unordered_set<ImGuiID> ids;
  std::uint64_t conflicts = 0;
};

void clear(FrameRecord& record, int frame) {
  record.frame = frame;
  record.items.clear();
  record.ids.clear();
  record.conflicts = 0;
}

// The records of the library's current frame: a frame that did not start with
// startWidgetFrame still drops the records of the one before.
FrameRecord& frameRecord() {
  static FrameRecord record;
  const int frame = ImGui::GetCurrentContext() ? ImGui::GetFrameCount() : -1;
  if (record.frame != frame) clear(record, frame);
  return record;
}

// The identifier part of a label: after "###", else after "##", else nothing.
std::string_view identifierPart(std::string_view label) {
  if (const std::size_t at = label.find("###"); at != std::string_view::npos)
    return label.substr(at + 3);
  if (const std::size_t at = label.find("##"); at != std::string_view::npos)
    return label.substr(at + 2);
  return {};
}

bool labelMatches(std::string_view name, std::string_view key) {
  return name == key || visiblePart(name) == key || (!key.empty() && identifierPart(name) == key);
}

}  // namespace

const RecordedItem* findRecordedItem(const std::vector<RecordedItem>& items, std::string_view key,
                                     std::string_view window) {
  for (const RecordedItem& item : items) {
    if (!window.empty() && !labelMatches(item.window, window)) continue;
    if (labelMatches(item.label, key) || item.shown == key) return &item;
  }
  return nullptr;
}

const std::vector<RecordedItem>& recordedItems() { return frameRecord().items; }

std::uint64_t recordedIdConflicts() { return frameRecord().conflicts; }

void recordItemAt(const char* label, std::string_view shown, ImGuiID id, ImVec2 min, ImVec2 max) {
  if (windowSkipsItems()) return;
  FrameRecord& record = frameRecord();
  RecordedItem item;
  item.id = id;
  item.label = label ? label : "";
  item.shown = std::string(visiblePart(shown));
  item.window = currentWindowName();
  item.min = min;
  item.max = max;
  // An item without an identifier (a child region in its first frame) takes no clicks.
  if (item.id != 0 && !record.ids.insert(item.id).second) ++record.conflicts;
  record.items.push_back(std::move(item));
}

void recordItem(const char* label, std::string_view shown) {
  recordItemAt(label, shown, lastItemId(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

void startWidgetFrame() { clear(frameRecord(), ImGui::GetFrameCount()); }

void recoverInterfaceFrame() {
  abandonOpenCard();
  recoverFrameStacks();
}

}  // namespace pelk
