/*
 * Moves, duplicates or removes a set of elements on a copy of the project, leaving the source
 * untouched. editedSelection reduces the selection to a set of identifiers and passes it to one
 * worker per mode. Moving and duplicating read the original geometry from the source while writing
 * to the result, so earlier changes do not disturb later lookups. The other functions find a place
 * for the copy of a single opening or wall, and keep captured emitter groups consistent when
 * emitters are copied or removed.
 */
#include "model/selection_edit.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "model/identifiers.hpp"
#include "model/picking.hpp"
#include "model/plan_math.hpp"
#include "model/validation.hpp"

namespace pelk {
namespace {

constexpr float kSharedEndToleranceM = 0.001f;
constexpr double kOpeningClearanceM = 0.05;
constexpr float kMinWallCopyGapM = 0.5f;
constexpr float kWallCopyClearanceM = 0.2f;

using IdSet = std::unordered_set<std::string>;

template <typename List, typename Pred>
void eraseWhere(List& list, Pred pred) {
  list.erase(std::remove_if(list.begin(), list.end(), pred), list.end());
}

void removeSelected(Project& result, const IdSet& selected) {
  const auto in = [&](const std::string& id) { return selected.count(id) > 0; };
  eraseWhere(result.walls, [&](const Wall& w) { return in(w.id); });
  // An opening goes with its wall even when it is not selected itself, so no opening is left
  // naming an erased wall.
  eraseWhere(result.openings, [&](const Opening& o) { return in(o.id) || in(o.wall); });
  eraseWhere(result.furniture, [&](const FurnitureObject& f) { return in(f.id); });
  eraseWhere(result.notes, [&](const PlanNote& n) { return in(n.id); });
  eraseWhere(result.dimensions, [&](const PlanDimension& d) { return in(d.id); });

  // Owners are noted by identifier first because each release replaces the whole project, which
  // would invalidate references held into it.
  std::vector<std::string> owners;
  for (int32_t i = 0; i < result.emitterCount(); ++i)
    for (const std::string& id : selected)
      if (regionHasMember(result.emitter(i), id)) {
        owners.push_back(result.emitter(i).id);
        break;
      }
  // Must run before the emitters are filtered: the release looks up the owner and its members by
  // identifier and throws when one is gone.
  for (const std::string& owner : owners) releaseCapturedGroup(result, owner);

  std::vector<Source> emitters;
  int32_t active = 0;
  for (int32_t i = 0; i < result.emitterCount(); ++i) {
    if (in(result.emitter(i).id)) continue;
    // The active index follows its emitter to the new position: with A, B and C, C active at 2,
    // removing A makes it 1. If the active emitter is removed, the first remaining one becomes
    // active.
    if (i == result.activeEmitter) active = static_cast<int32_t>(emitters.size());
    emitters.push_back(result.emitter(i));
  }
  result.extraSources.clear();
  result.activeEmitter = 0;
  // The placeholder must be neither enabled nor visible, or validateEmitterList rejects the
  // project.
  if (emitters.empty()) {
    result.hasEmitter = false;
    result.primarySource = Source{};
    result.primarySource.enabled = false;
    result.primarySource.visible = false;
  } else {
    result.primarySource = emitters.front();
    result.extraSources.assign(emitters.begin() + 1, emitters.end());
    result.activeEmitter = active;
  }

  // The remaining receivers close up in order, so the next one moves into the current slot when
  // the first is removed.
  std::vector<Receiver> receivers;
  for (int32_t i = 0; i < result.receiverCount(); ++i)
    if (!in(result.receiver(i).id)) receivers.push_back(result.receiver(i));
  result.extraReceivers.clear();
  if (receivers.empty()) {
    result.hasReceiver = false;
    result.currentReceiver = Receiver{};
  } else {
    result.currentReceiver = receivers.front();
    result.extraReceivers.assign(receivers.begin() + 1, receivers.end());
  }
}

bool moveSelected(const Project& source, Project& result, const IdSet& selected, PlanPoint d) {
  const auto in = [&](const std::string& id) { return selected.count(id) > 0; };
  // Ends are taken from the source, before anything moves, so the comparison does not depend on
  // the order of the walls.
  std::vector<PlanPoint> ends;
  for (const Wall& wall : source.walls)
    if (in(wall.id)) ends.insert(ends.end(), {wall.a, wall.b});
  const auto collected = [&](PlanPoint p) {
    return std::any_of(ends.begin(), ends.end(), [&](PlanPoint e) {
      return glm::length(p - e) <= kSharedEndToleranceM;
    });
  };
  // One loop serves both cases. A selected wall matches its own ends and moves whole, while an
  // unselected wall moves only the end within 1 mm of a selected one, and so stretches or turns.
  // Each end moves at most once, however many selected walls meet there.
  for (Wall& wall : result.walls) {
    if (collected(wall.a)) wall.a += d;
    if (collected(wall.b)) wall.b += d;
  }
  for (size_t i = 0; i < result.openings.size(); ++i) {
    Opening& opening = result.openings[i];
    // The centre is a fraction of the host wall, so an opening on a selected wall travels with it
    // and needs no change.
    if (!in(opening.id) || in(opening.wall)) continue;
    const int32_t host = hostWallIndex(source, source.openings[i]);
    if (host < 0) return false;
    const Wall& before = source.walls[host];
    const Wall& after = result.walls[host];
    // The old centre is taken in plan coordinates, shifted, then expressed along the wall as it is
    // now, since one of its ends may have followed a selected neighbour. On an unmoved wall from
    // (0,0) to (4,0), centre 0.5 shifted by (1,0) is the point (3,0), or 0.75.
    const PlanPoint centre = before.a + opening.center * (before.b - before.a) + d;
    opening.center = segmentParameter(centre, after.a, after.b);
  }
  for (FurnitureObject& object : result.furniture)
    if (in(object.id)) object.pos += d;
  for (int32_t i = 0; i < result.emitterCount(); ++i)
    if (in(result.emitter(i).id)) result.emitter(i).pos += d;
  for (int32_t i = 0; i < result.receiverCount(); ++i) {
    Receiver& receiver = result.receiver(i);
    if (!in(receiver.id)) continue;
    receiver.position.x += d.x;
    receiver.position.y += d.y;
  }
  for (PlanNote& note : result.notes)
    if (in(note.id)) note.pos += d;
  for (PlanDimension& dimension : result.dimensions) {
    if (!in(dimension.id)) continue;
    dimension.a += d;
    dimension.b += d;
  }
  return true;
}

bool duplicateSelected(const Project& source, Project& result, const IdSet& selected,
                       PlanPoint d, std::vector<ElementRef>& created) {
  const auto in = [&](const std::string& id) { return selected.count(id) > 0; };
  const auto add = [&](ElementKind kind, const std::string& id) { created.push_back({kind, id}); };
  // Maps each original wall to its copy. Walls are therefore copied before openings, whose copies
  // need the new identifier.
  std::unordered_map<std::string, std::string> wallCopies;
  for (const Wall& wall : source.walls) {
    if (!in(wall.id)) continue;
    Wall copy = wall;
    copy.id = newUuid();
    copy.a += d;
    copy.b += d;
    wallCopies.emplace(wall.id, copy.id);
    add(ElementKind::wall, copy.id);
    result.walls.push_back(std::move(copy));
  }
  for (const Opening& opening : source.openings) {
    if (!in(opening.id) && !in(opening.wall)) continue;
    Opening copy = opening;
    copy.id = newUuid();
    const auto hostCopy = wallCopies.find(opening.wall);
    if (hostCopy != wallCopies.end()) {
      // The wall copy has the same length, so the fraction in `center` is kept.
      copy.wall = hostCopy->second;
    } else {
      const int32_t host = hostWallIndex(source, opening);
      // A failure drops the result, but `created` keeps the references already appended.
      if (host < 0) return false;
      const PlanPoint u = source.walls[host].b - source.walls[host].a;
      // Adds the part of the offset that runs along the wall, as a fraction of its length. For a
      // wall of 4 m along x and an offset of (1,5) this is 4 / 16 = 0.25. The sum is not limited
      // to 0..1; validateOpening rejects a centre beyond the wall.
      copy.center += (u.x * d.x + u.y * d.y) / (u.x * u.x + u.y * u.y);
    }
    add(ElementKind::opening, copy.id);
    result.openings.push_back(std::move(copy));
  }
  for (const FurnitureObject& object : source.furniture) {
    if (!in(object.id)) continue;
    FurnitureObject copy = object;
    copy.id = newUuid();
    copy.pos += d;
    add(ElementKind::furniture, copy.id);
    result.furniture.push_back(std::move(copy));
  }
  for (int32_t i = 0; i < source.emitterCount(); ++i) {
    if (!in(source.emitter(i).id)) continue;
    Source copy = copiedEmitter(source.emitter(i), newUuid());
    copy.pos += d;
    add(ElementKind::emitter, copy.id);
    result.extraSources.push_back(std::move(copy));
  }
  for (int32_t i = 0; i < source.receiverCount(); ++i) {
    if (!in(source.receiver(i).id)) continue;
    Receiver copy = source.receiver(i);
    copy.id = newUuid();
    copy.position.x += d.x;
    copy.position.y += d.y;
    add(ElementKind::receiver, copy.id);
    result.extraReceivers.push_back(std::move(copy));
  }
  for (const PlanNote& note : source.notes) {
    if (!in(note.id)) continue;
    PlanNote copy = note;
    copy.id = newUuid();
    copy.pos += d;
    add(ElementKind::note, copy.id);
    result.notes.push_back(std::move(copy));
  }
  for (const PlanDimension& dimension : source.dimensions) {
    if (!in(dimension.id)) continue;
    PlanDimension copy = dimension;
    copy.id = newUuid();
    copy.a += d;
    copy.b += d;
    add(ElementKind::dimension, copy.id);
    result.dimensions.push_back(std::move(copy));
  }
  return true;
}

// A coordinate that is not a number fails both comparisons and counts as off the plan.
bool onPlan(PlanPoint p) {
  return std::fabs(p.x) <= kCoordinateLimitM && std::fabs(p.y) <= kCoordinateLimitM;
}

}  // namespace

std::optional<Project> editedSelection(const Project& source,
                                       const std::vector<ElementRef>& selection, PlanPoint offset,
                                       SelectionEditMode mode, std::vector<ElementRef>& created) {
  IdSet selected;
  for (const ElementRef& ref : selection) selected.insert(ref.id);
  Project result = source;
  switch (mode) {
    case SelectionEditMode::remove:
      removeSelected(result, selected);
      return result;
    case SelectionEditMode::move:
      if (!moveSelected(source, result, selected, offset)) return std::nullopt;
      return result;
    case SelectionEditMode::duplicate:
      if (!duplicateSelected(source, result, selected, offset, created)) return std::nullopt;
      return result;
  }
  // Reached only when `mode` holds a number outside the enumeration.
  return std::nullopt;
}

std::optional<float> openingCopyCenter(const Project& project, const Opening& opening) {
  const Wall& wall = project.walls[hostWallIndex(project, opening)];
  const double length = glm::length(wall.b - wall.a);
  struct Span {
    double start, end;
  };
  std::vector<Span> spans;
  // The original is among the spans too, so its copy cannot be placed on top of it.
  for (const Opening& other : project.openings)
    if (other.wall == opening.wall)
      spans.push_back({length * other.center - other.width / 2.0,
                       length * other.center + other.width / 2.0});
  std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) {
    return x.start != y.start ? x.start < y.start : x.end < y.end;
  });

  const double width = opening.width;
  const double half = width / 2.0;
  const double wanted = length * opening.center;
  std::optional<double> best;
  // Equal distances in metres can differ in their last bits; the earlier gap wins such ties.
  constexpr double kTieM = 1e-9;
  // The width test comes first because std::clamp needs its lower bound not to exceed its upper
  // one.
  const auto tryGap = [&](double g0, double g1) {
    if (g1 - g0 < width) return;
    const double candidate = std::clamp(wanted, g0 + half, g1 - half);
    if (!best || std::fabs(candidate - wanted) < std::fabs(*best - wanted) - kTieM)
      best = candidate;
  };
  // Sweeps the wall from its start, which relies on the sorted spans. A lone opening 1 m wide at
  // the middle of a 4 m wall leaves gaps 0 to 1.45 and 2.55 to 4. The candidates 0.95 and 3.05 are
  // equally far from 2, so the first wins and the result is 0.2375.
  double gapStart = 0.0;
  for (const Span& span : spans) {
    tryGap(gapStart, span.start - kOpeningClearanceM);
    // The maximum keeps the gap start from moving back when a short span lies inside a longer one.
    gapStart = std::max(gapStart, span.end + kOpeningClearanceM);
  }
  tryGap(gapStart, length);
  if (!best) return std::nullopt;
  return static_cast<float>(*best / length);
}

std::optional<PlanPoint> wallCopyShift(const Wall& wall) {
  const PlanPoint ab = wall.b - wall.a;
  // The left side of the wall in the direction from a to b: a wall along +x gives (0,1). A wall of
  // zero length has no normal, so the ends must differ.
  const PlanPoint normal = PlanPoint{-ab.y, ab.x} / glm::length(ab);
  // Distance between the two centre lines. A wall 0.1 m thick is shifted by the minimum of 0.5 m;
  // one 0.4 m thick by 0.6 m, which leaves 0.2 m between the faces.
  const PlanPoint shift =
      normal * std::max(wall.thickness + kWallCopyClearanceM, kMinWallCopyGapM);
  for (PlanPoint candidate : {shift, -shift})
    if (onPlan(wall.a + candidate) && onPlan(wall.b + candidate)) return candidate;
  return std::nullopt;
}

Source copiedEmitter(const Source& emitter, std::string id) {
  Source copy = emitter;
  copy.id = std::move(id);
  // A pattern without a local region is kept; only one that came with a region is dropped along
  // with it.
  if (copy.localRegion) {
    copy.localRegion.reset();
    copy.radiationPattern.reset();
  }
  return copy;
}

bool regionHasMember(const Source& emitter, std::string_view id) {
  if (!emitter.localRegion) return false;
  const auto& members = emitter.localRegion->sourceMembers;
  return std::find(members.begin(), members.end(), id) != members.end();
}

void releaseCapturedGroup(Project& project, const std::string& ownerId) {
  Project released = project;  // a missing member leaves the project as it was
  Source& owner = released.emitterById(ownerId);
  // The owner may be listed among its own members; its enabled flag is then left as it is. The
  // region is reset only after this loop, which is still reading its member list.
  if (owner.localRegion)
    for (const std::string& id : owner.localRegion->sourceMembers)
      if (id != ownerId) released.emitterById(id).enabled = true;
  owner.radiationPattern.reset();
  owner.localRegion.reset();
  project = std::move(released);
}

}  // namespace pelk
