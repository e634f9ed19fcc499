/*
 * Gives a project's emitters and receivers one index space over a main slot and a list of extras,
 * and derives counts, selections and copies from it. Index 0 is the main slot and index i the
 * extra entry i - 1. The counts depend on a presence flag that indexed access does not check, so
 * loops must run up to the count.
 */
#include "model/project.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pelk {
namespace {

// Index i > 0 names list entry i - 1; the comparison is unsigned so that negative indices fail.
template <typename Slot, typename List>
auto& slotAt(Slot& slot, List& list, int32_t i, const char* what) {
  if (i == 0) return slot;
  // Widened before the subtraction so that the lowest 32-bit index cannot overflow. Index 3 gives
  // entry 2; index -1 gives -2, which turns into a huge unsigned number and throws.
  const uint64_t entry = static_cast<uint64_t>(static_cast<int64_t>(i) - 1);
  if (entry >= list.size()) throw std::out_of_range(what);
  return list[entry];
}

}  // namespace

Source& Project::emitter(int32_t i) {
  return slotAt(primarySource, extraSources, i, "Emitter index out of range");
}

const Source& Project::emitter(int32_t i) const {
  return slotAt(primarySource, extraSources, i, "Emitter index out of range");
}

Receiver& Project::receiver(int32_t i) {
  return slotAt(currentReceiver, extraReceivers, i, "Receiver index out of range");
}

const Receiver& Project::receiver(int32_t i) const {
  return slotAt(currentReceiver, extraReceivers, i, "Receiver index out of range");
}

int32_t Project::emitterCount() const {
  // Without the flag the count is 0 even if the extra list has entries.
  return hasEmitter ? static_cast<int32_t>(extraSources.size()) + 1 : 0;
}

int32_t Project::receiverCount() const {
  return hasReceiver ? static_cast<int32_t>(extraReceivers.size()) + 1 : 0;
}

// The first match in index order wins. An unknown identifier throws, so a caller never receives a
// substitute.
const Source& Project::emitterById(const std::string& id) const {
  for (int32_t i = 0; i < emitterCount(); ++i)
    if (emitter(i).id == id) return emitter(i);
  throw std::runtime_error("Captured source is missing: remove or rebuild the group pattern");
}

Source& Project::emitterById(const std::string& id) {
  // Reuses the const search; without as_const this overload would call itself endlessly. Casting
  // const away is allowed because the object is not const here.
  return const_cast<Source&>(std::as_const(*this).emitterById(id));
}

Source& Project::selectedEmitter() { return emitter(activeEmitter); }

const Source& Project::selectedEmitter() const { return emitter(activeEmitter); }

void Project::activateReceiver(int32_t i) {
  if (i <= 0) return;
  // The former current receiver takes the freed place, so none is lost: with A current and B, C as
  // extras, index 2 leaves C current and B, A as extras. An index past the list throws.
  std::swap(currentReceiver, receiver(i));
}

float Project::waveOpacity(bool focusSelectedEmitter, int32_t i) const {
  return focusSelectedEmitter && i != activeEmitter ? 0.45f : 1.0f;
}

bool Project::coherentPolarizedPaths() const {
  return coherentPaths && polarizedAntennas && !rfClutter;
}

bool Project::hasDispersiveLayers() const {
  return std::any_of(walls.begin(), walls.end(), [](const Wall& wall) {
    return std::any_of(wall.layers.begin(), wall.layers.end(),
                       [](const WallLayer& layer) { return layer.debyeDelta > 0.0f; });
  });
}

Project blankProject() {
  Project project;
  // The slots still hold default objects; clearing the flags makes both counts 0.
  project.hasEmitter = false;
  project.hasReceiver = false;
  project.primarySource.enabled = false;
  project.primarySource.visible = false;
  return project;
}

std::vector<int32_t> transmittingEmitters(const Project& project, bool radio) {
  std::vector<int32_t> listed;
  const int32_t count = project.emitterCount();
  for (int32_t i = 0; i < count; ++i) {
    const Source& source = project.emitter(i);
    // The active emitter is considered in every view. The others join a radio run only under
    // `all`, but otherwise under any view except `activeOnly`.
    const bool takesPart =
        i == project.activeEmitter || (radio ? project.emitterView == EmitterView::all
                                             : project.emitterView != EmitterView::activeOnly);
    // Visibility matters only outside radio. A disabled emitter is left out even when active, so
    // the list may be empty; its indices ascend.
    if (takesPart && source.enabled && (radio || source.visible)) listed.push_back(i);
  }
  return listed;
}

Project singleEmitterProject(const Project& project, int32_t i) {
  // Refers into the original project, so clearing the copy's extras below leaves it valid. A bad
  // index throws before anything is copied.
  const Source& chosen = project.emitter(i);
  Project single = project;
  single.primarySource = chosen;
  single.extraSources.clear();
  // The chosen emitter now sits in slot 0, so the old active index would point at the wrong place
  // or past the end.
  single.activeEmitter = 0;
  single.emitterView = EmitterView::activeOnly;
  return single;
}

bool canAddElement(const Project& project, ElementKind kind) {
  switch (kind) {
    case ElementKind::wall:
      return project.walls.size() < static_cast<size_t>(kMaxWalls);
    case ElementKind::opening:
      return project.openings.size() < static_cast<size_t>(kMaxOpenings);
    case ElementKind::furniture:
      return project.furniture.size() < static_cast<size_t>(kMaxFurniture);
    case ElementKind::emitter:
      // Uses the count, which includes the main slot, so the limit covers it as well as the
      // extras.
      return project.emitterCount() < kMaxEmitters;
    case ElementKind::receiver:
      return project.receiverCount() < kMaxReceivers;
    // Kinds without a case above, notes and dimensions among them, are always refused.
    default:
      return false;
  }
}

// Lists kind by kind, each in stored order. Emitters and receivers go through their counts, so a
// main slot whose flag is off does not appear.
std::vector<ElementRef> elementList(const Project& project) {
  std::vector<ElementRef> refs;
  for (const Wall& wall : project.walls) refs.push_back({ElementKind::wall, wall.id});
  for (const Opening& opening : project.openings)
    refs.push_back({ElementKind::opening, opening.id});
  for (const FurnitureObject& object : project.furniture)
    refs.push_back({ElementKind::furniture, object.id});
  for (int32_t i = 0; i < project.emitterCount(); ++i)
    refs.push_back({ElementKind::emitter, project.emitter(i).id});
  for (int32_t i = 0; i < project.receiverCount(); ++i)
    refs.push_back({ElementKind::receiver, project.receiver(i).id});
  for (const PlanNote& note : project.notes) refs.push_back({ElementKind::note, note.id});
  for (const PlanDimension& dimension : project.dimensions)
    refs.push_back({ElementKind::dimension, dimension.id});
  return refs;
}

}  // namespace pelk
