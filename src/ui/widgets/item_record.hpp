#pragma once
#include <imgui.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelk {

// One control drawn by the widget layer in the current frame. The validation runs and the
// interface tests find controls through these records, by identifier or by label.
struct RecordedItem {
  ImGuiID id = 0;
  std::string label;   // as the code wrote it, in English, with its "##" part
  std::string shown;   // the visible text in the interface language; empty for identifiers only
  std::string window;  // the window it was drawn in
  ImVec2 min{0.0f, 0.0f};
  ImVec2 max{0.0f, 0.0f};
};

// The items of the library's current frame so far, in drawing order.
const std::vector<RecordedItem>& recordedItems();
// Identifiers recorded more than once in the frame: two controls the library cannot tell apart.
std::uint64_t recordedIdConflicts();

// The first item whose label (with or without its "##" part), shown text or identifier part
// after "##"/"###" is `key`; a non-empty `window` narrows it to the window of that title.
const RecordedItem* findRecordedItem(const std::vector<RecordedItem>& items, std::string_view key,
                                     std::string_view window = {});

// Records the last item; `shown` is the label as handed to the library. Nothing is recorded
// while the window draws nothing.
void recordItem(const char* label, std::string_view shown);
// The same for an item whose identifier and rectangle the caller knows.
void recordItemAt(const char* label, std::string_view shown, ImGuiID id, ImVec2 min, ImVec2 max);

// The widget layer's part of a frame start, right after the library's: the records begin anew.
void startWidgetFrame();
// After an exception left the frame: an open card and everything begun are ended, so that the
// frame can end and its message be shown.
void recoverInterfaceFrame();

}  // namespace pelk
