#include <fmt/format.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/element_geometry.hpp"
#include "i18n/translation.hpp"

namespace pelk {
namespace {

using nlohmann::json;

void clearSelectionAfterSwap(App& app) {
  app.document.modified = true;
  app.coverage.fieldDirty = true;
  app.selection.selectedWall = -1;
  app.selection.selectedOpening = -1;
  app.selection.selectedFurniture = -1;
  app.selection.selectedNote = -1;
  app.selection.selectedId.clear();
  app.selection.multiSelection.clear();
}

// Moves the current project onto `to` and installs the newest entry of `from`.
void swapHistory(App& app, std::vector<Project>& from, std::vector<Project>& to) {
  app.commitEdit();
  if (from.empty()) return;
  to.push_back(std::move(app.document.project));
  app.document.project = std::move(from.back());
  from.pop_back();
  app.document.project.refreshAutomaticNames(translate);
  app.discardEdit();
  clearSelectionAfterSwap(app);
}

std::string counted(const char* text, size_t count) {
  return fmt::format("{}: {}", translate(text), count);
}

}  // namespace

void App::undo() { swapHistory(*this, document.undoStack, document.redoStack); }

void App::redo() { swapHistory(*this, document.redoStack, document.undoStack); }

std::string App::describeEdit(const Project& before, const Project& after) {
  if (before.lockedElements != after.lockedElements)
    return translate(before.lockedElements.size() < after.lockedElements.size()
                         ? "Locked positions"
                         : "Unlocked positions");
  const json beforeMap = elementGeometryMap(before);
  const json afterMap = elementGeometryMap(after);
  size_t added = 0, deleted = 0, moved = 0;
  for (const auto& [id, value] : afterMap.items()) {
    const auto was = beforeMap.find(id);
    if (was == beforeMap.end())
      ++added;
    else if (!sameGeometry(*was, value))
      ++moved;
  }
  for (const auto& [id, value] : beforeMap.items())
    if (!afterMap.contains(id)) ++deleted;
  if (added > 0) return counted("Added elements", added);
  if (deleted > 0) return counted("Deleted elements", deleted);
  if (moved > 0) return counted("Moved / resized elements", moved);
  if (before.name != after.name) return translate("Renamed project");
  if (before.notes.size() == after.notes.size())
    for (size_t i = 0; i < before.notes.size(); ++i)
      if (before.notes[i].text != after.notes[i].text) return translate("Renamed room / note");
  // Furniture is compared by index, so a reordering reads as renaming.
  for (size_t i = 0; i < std::min(before.furniture.size(), after.furniture.size()); ++i)
    if (before.furniture[i].name != after.furniture[i].name) return translate("Renamed furniture");
  // Only present emitters and receivers take part: the counts are 0 without them.
  for (int32_t i = 0; i < before.emitterCount(); ++i)
    for (int32_t j = 0; j < after.emitterCount(); ++j)
      if (before.emitter(i).id == after.emitter(j).id &&
          before.emitter(i).name != after.emitter(j).name)
        return translate("Renamed emitter");
  for (int32_t i = 0; i < before.receiverCount(); ++i)
    for (int32_t j = 0; j < after.receiverCount(); ++j)
      if (before.receiver(i).id == after.receiver(j).id &&
          before.receiver(i).name != after.receiver(j).name)
        return translate("Renamed receiver");
  return translate("Updated scene settings");
}

}  // namespace pelk
