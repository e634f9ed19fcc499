#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/plan_analysis.hpp"

namespace pelk {

// One row of the per-room coverage table of a frozen coverage map.
struct RoomCoverage {
  PlanRoom room;
  std::string name;  // first room note inside, else "Room " and the 1-based index (English)
  int32_t cells = 0;  // valid cells whose centre lies in the room
  int32_t coveredCells = 0;  // of them, at or above the threshold
  float weakestDbm = 0.0f;
  float meanDbm = 0.0f;
  PlanPoint weakestPosition{0.0f, 0.0f};
};

// The row's name, with the stored English default "Room N" of this index shown translated.
std::string roomDisplayName(const RoomCoverage& row, int32_t index, TranslateFn translate);

// The room's name (its first room note, else the translated default), a line break and its area
// in m2, or in ft2 for an imperial project.
std::string roomLabel(const Project& project, const PlanRoom& room, int32_t index,
                      TranslateFn translate);

// The elements that belong to room `index` of the geometry: walls bordering it (with
// `includeShared` also those it shares with another room), their openings, and the objects,
// emitters, receivers, notes and dimensions standing in it. Empty for an index outside the rooms.
std::vector<ElementRef> roomElements(const Project& project, const PlanGeometry& geometry,
                                     int32_t index, bool includeShared);

// A room chosen as a whole for locking, renaming, duplicating or deleting its contents.
struct RoomSelection {
  std::vector<ElementRef> elements;
  std::string label;  // the room's name
  std::optional<Project> snapshot;  // the project when the room was selected
};

// Brings the cache up to date, then selects the room's own elements (shared walls left out).
// False when the room has no elements or does not exist: the element list is then empty, and
// the label and snapshot of an earlier selection stay.
bool selectRoom(RoomSelection& selection, PlanGeometryCache& cache, const Project& project,
                int32_t index, TranslateFn translate);

}  // namespace pelk
