/*
 * Decides which plan elements belong to a room, and what name and area the room is shown with.
 * Walls are matched by probing points just beyond both faces against the plan geometry, openings
 * follow the walls taken, and the remaining elements are placed by one point, or by both ends for
 * a dimension. selectRoom brings the geometry cache up to date before it uses the index, then
 * stores the elements, a copy of the project and the room's name in the selection.
 */
#include "model/rooms.hpp"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <algorithm>

namespace pelk {
namespace {

// Serves both as the start of the default name and as the translation key. Stored default names
// are recognised by comparing with this exact text, so changing it would leave older ones
// untranslated.
constexpr const char* kRoomPrefix = "Room ";
constexpr double kSquareFeetPerSquareMetre = 10.7639104167;
constexpr float kMinRoomWallLengthM = 0.001f;  // shorter walls bound no room
constexpr float kMinSpanM = 0.01f;          // wall pieces shorter than this are not probed
constexpr float kProbeClearanceM = 0.025f;  // beyond the wall face

std::string defaultRoomName(int32_t index, const char* prefix) {
  return fmt::format("{}{}", prefix, index + 1);
}

// Probes both faces of each piece of the wall between the rooms' vertices along it.
void wallContacts(const Wall& wall, const PlanGeometry& geometry, int32_t index,
                  bool& touchesThis, bool& touchesOther) {
  // The wall must have a length above zero because the code divides by it; roomElements skips
  // shorter walls first. The two flags are only ever set here, so the caller starts them at false.
  const PlanPoint ab = wall.b - wall.a;
  const float length = glm::length(ab);
  std::vector<float> cuts{0.0f, 1.0f};
  const auto addCuts = [&](const std::vector<PlanPoint>& polygon) {
    for (PlanPoint v : polygon) {
      // Position of the vertex along the wall as a fraction: for a wall from (0,0) to (4,0), a
      // vertex at (1,3) gives 0.25. Its distance from the wall is not checked, so distant vertices
      // cut the wall too.
      const float t = glm::dot(v - wall.a, ab) / (length * length);
      if (t > 0.0f && t < 1.0f) cuts.push_back(t);
    }
  };
  for (const PlanRoom& room : geometry.rooms) {
    addCuts(room.outline);
    for (const auto& hole : room.holes) addCuts(hole);
  }
  std::sort(cuts.begin(), cuts.end());

  const PlanPoint u = ab / length;
  const PlanPoint n{-u.y, u.x};
  // Measured from the wall's centre line: a wall 0.2 m thick is probed at 0.125 m on either side.
  const float offset = wall.thickness / 2.0f + kProbeClearanceM;
  for (size_t i = 1; i < cuts.size(); ++i) {
    // Adjoining rooms often repeat a vertex, which gives equal cuts and pieces of no length; they
    // are dropped here.
    if ((cuts[i] - cuts[i - 1]) * length <= kMinSpanM) continue;
    const PlanPoint middle = wall.a + (cuts[i - 1] + cuts[i]) / 2.0f * ab;
    for (float side : {-1.0f, 1.0f}) {
      const int32_t room = geometry.roomAt(middle + side * offset * n);
      if (room == index) touchesThis = true;
      else if (room >= 0) touchesOther = true;
    }
  }
}

}  // namespace

std::string roomDisplayName(const RoomCoverage& row, int32_t index, TranslateFn translate) {
  // At index 2 only the exact text "Room 3" is translated; "Room 4" in that row is shown as it
  // stands.
  if (row.name == defaultRoomName(index, kRoomPrefix))
    return defaultRoomName(index, translate(kRoomPrefix));
  return row.name;
}

std::string roomLabel(const Project& project, const PlanRoom& room, int32_t index,
                      TranslateFn translate) {
  std::string name = defaultRoomName(index, translate(kRoomPrefix));
  const auto note = std::find_if(project.notes.begin(), project.notes.end(), [&](const PlanNote& n) {
    return n.room && room.contains(n.pos);
  });
  // With several room notes inside the room, the first in the project's list wins.
  if (note != project.notes.end()) name = note->text;
  if (project.imperial)
    return name + fmt::format("\n{:.2f} {}", room.area * kSquareFeetPerSquareMetre, "ft2");
  return name + fmt::format("\n{:.2f} {}", room.area, "m2");
}

std::vector<ElementRef> roomElements(const Project& project, const PlanGeometry& geometry,
                                     int32_t index, bool includeShared) {
  std::vector<ElementRef> elements;
  if (index < 0 || index >= static_cast<int32_t>(geometry.rooms.size())) return elements;
  const auto inRoom = [&](PlanPoint p) { return geometry.roomAt(p) == index; };

  std::vector<const std::string*> takenWalls;
  for (const Wall& wall : project.walls) {
    if (glm::length(wall.b - wall.a) < kMinRoomWallLengthM) continue;
    bool touchesThis = false;
    bool touchesOther = false;
    wallContacts(wall, geometry, index, touchesThis, touchesOther);
    // A wall with another room on any probed piece counts as shared, even if the rest of it
    // borders this room alone.
    if (touchesThis && (includeShared || !touchesOther)) {
      elements.push_back({ElementKind::wall, wall.id});
      // Points into the project's own walls, which do not change during this call.
      takenWalls.push_back(&wall.id);
    }
  }
  for (const Opening& opening : project.openings) {
    if (std::any_of(takenWalls.begin(), takenWalls.end(),
                    [&](const std::string* id) { return *id == opening.wall; }))
      elements.push_back({ElementKind::opening, opening.id});
  }
  for (const FurnitureObject& object : project.furniture)
    if (inRoom(object.pos + object.size / 2.0f))
      elements.push_back({ElementKind::furniture, object.id});
  for (int32_t i = 0; i < project.emitterCount(); ++i)
    if (inRoom(project.emitter(i).pos))
      elements.push_back({ElementKind::emitter, project.emitter(i).id});
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& receiver = project.receiver(i);
    if (inRoom({receiver.position.x, receiver.position.y}))
      elements.push_back({ElementKind::receiver, receiver.id});
  }
  for (const PlanNote& note : project.notes)
    if (inRoom(note.pos)) elements.push_back({ElementKind::note, note.id});
  for (const PlanDimension& dimension : project.dimensions)
    if (inRoom(dimension.a) && inRoom(dimension.b))
      elements.push_back({ElementKind::dimension, dimension.id});
  return elements;
}

bool selectRoom(RoomSelection& selection, PlanGeometryCache& cache, const Project& project,
                int32_t index, TranslateFn translate) {
  const PlanGeometry& geometry = refreshPlanGeometry(cache, project);
  selection.elements = roomElements(project, geometry, index, false);
  if (selection.elements.empty()) return false;
  selection.snapshot = project;
  // Indexing is allowed only after the empty check: an index outside the rooms gives no elements
  // and has already returned.
  const std::string label = roomLabel(project, geometry.rooms[index], index, translate);
  // Keeps the text before the first line break, which drops the area and also any further lines of
  // a room note.
  selection.label = label.substr(0, label.find('\n'));
  return true;
}

}  // namespace pelk
