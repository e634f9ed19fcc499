/*
 * Writes the building, the contents of a box and the settings of emitters as compact JSON texts,
 * and compares stored texts with freshly built ones to tell whether a captured pattern still fits
 * its project. describeLocalRegion gathers the structures inside a box, and validateLocalRegion
 * runs it again on the stored box. The comparison is plain string equality, so element order,
 * number formatting and optional entries all matter. The validators return nothing and throw at
 * the first broken rule.
 */
#include "studies/building_feedback.hpp"

#include <glm/common.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "field2d/wall_openings.hpp"
#include "materials/material_polygons.hpp"
#include "model/antenna_pattern.hpp"
#include "model/furniture_geometry.hpp"
#include "model/json_numbers.hpp"
#include "model/volume_material_json.hpp"

namespace pelk {

using nlohmann::json;
using json_numbers::writeFloat;

namespace {

// How far a coupled source may sit from the phase centre of its captured pattern, in m.
constexpr double kCoupledSourceToleranceM = 1e-5;

constexpr const char* kCrossingStructure =
    "A structure crosses the local radiation region; enlarge the study or move it";

// Axis-aligned extent of a structure in world coordinates (x, y plan, z height).
struct Extent {
  // Starts inverted, so the first point added sets both ends. An extent without points passes
  // strictlyInside, so callers must establish an overlap first.
  glm::dvec3 min{std::numeric_limits<double>::infinity()};
  glm::dvec3 max{-std::numeric_limits<double>::infinity()};

  // Adds one plan point over a height range. z0 must not exceed z1, because only z0 reaches the
  // minimum and only z1 the maximum.
  void add(double x, double y, double z0, double z1) {
    min = glm::min(min, glm::dvec3(x, y, z0));
    max = glm::max(max, glm::dvec3(x, y, z1));
  }
  // Touching a face counts as outside: with low at 0, a structure that starts at exactly 0 fails.
  bool strictlyInside(const glm::dvec3& low, const glm::dvec3& high) const {
    for (int k = 0; k < 3; ++k)
      if (!(low[k] < min[k] && max[k] < high[k])) return false;
    return true;
  }
};

// Layers keep their stored order, so swapping two layers changes the text. A wall without layers
// gives an empty array.
json layersText(const Wall& wall) {
  json layers = json::array();
  for (const WallLayer& l : wall.layers)
    layers.push_back(json::array({writeFloat(l.thickness), writeFloat(l.epsilon),
                                  writeFloat(l.sigma), writeFloat(l.debyeDelta),
                                  writeFloat(l.debyeTauNs), writeFloat(l.epsilonX),
                                  writeFloat(l.epsilonY), writeFloat(l.tensorAngle)}));
  return layers;
}

// The direction counts: exchanging a and b changes the text even though the wall spans the same
// line.
json endPoints(const Wall& wall) {
  return json::array(
      {writeFloat(wall.a.x), writeFloat(wall.a.y), writeFloat(wall.b.x), writeFloat(wall.b.y)});
}

// Holds no yaw; both callers append it separately when it is not zero.
json footprintText(const FurnitureObject& object) {
  return json::array({writeFloat(object.pos.x), writeFloat(object.pos.y),
                      writeFloat(object.size.x), writeFloat(object.size.y)});
}

// Openings are listed in project order, so reordering them changes this text, unlike the
// fingerprint, which keys them by id.
json wallElement(const Project& project, const Wall& wall) {
  json openings = json::array();
  for (const Opening& o : project.openings)
    if (o.wall == wall.id)
      openings.push_back(json::array({o.id, writeFloat(o.center), writeFloat(o.width),
                                      writeFloat(o.bottom), writeFloat(o.height), o.window,
                                      o.open}));
  json element = json::array({"wall", wall.id, endPoints(wall), writeFloat(wall.thickness),
                              writeFloat(wall.height), wall.material, wall.continuousAssembly,
                              wall.rfOpaqueScreen, layersText(wall), std::move(openings)});
  // Written only for a continuous assembly whose priority differs from 1; other walls keep the
  // plain ten-element form. Adding it unconditionally would make texts already stored in projects
  // stop matching.
  if (wall.continuousAssembly && wall.assemblyPriority != 1)
    element.push_back(json::array({"assemblyPriority", wall.assemblyPriority}));
  return element;
}

json objectElement(const FurnitureObject& object) {
  json element = json::array({"object", object.id, footprintText(object),
                              writeFloat(object.height), writeFloat(object.elevation),
                              writeFloat(object.epsilon), writeFloat(object.sigma),
                              object.perfectConductor});
  // The optional parts come last, each as an object with its own key, so a yaw cannot be mistaken
  // for a material and an unrotated object without a volume material keeps the short form.
  if (object.yaw != 0.0f) element.push_back(json{{"yaw", writeFloat(object.yaw)}});
  if (object.volumeMaterial)
    element.push_back(json{{"volumeMaterial", volumeMaterialToJson(*object.volumeMaterial)}});
  return element;
}

// Whether the wall overlaps the box; an overlapping wall must lie strictly inside it.
bool wallInRegion(const Project& project, const Wall& wall, const glm::dvec3& low,
                  const glm::dvec3& high) {
  // Neighbouring heights bound one slice of the wall, which is sampled at its middle. Breaks at 0,
  // 0.9, 2.1 and 2.7 give slices sampled at 0.45, 1.5 and 2.4.
  const std::vector<double> heights = wallSectionBreaks(project, 0.0, wall.height);
  Extent extent;
  bool overlaps = false;
  for (std::size_t i = 0; i + 1 < heights.size(); ++i) {
    const double z0 = heights[i];
    const double z1 = heights[i + 1];
    for (const MaterialPolygon& quad :
         wallMaterialPolygons(project, wall, static_cast<float>((z0 + z1) / 2.0))) {
      // Strict height comparisons: a slice that only touches the top or bottom of the box does not
      // overlap it.
      overlaps = overlaps || (z1 > low.z && high.z > z0 &&
                              quadOverlapsBox(quad.corners, low.x, low.y, high.x, high.y));
      // Grows with every piece of the wall, also those outside the box, so a wall with one piece
      // inside and another beyond is caught below.
      for (const glm::dvec2& corner : quad.corners) extent.add(corner.x, corner.y, z0, z1);
    }
  }
  // Decided after the loop, because only then does the extent cover the whole wall.
  if (overlaps && !extent.strictlyInside(low, high)) throw std::runtime_error(kCrossingStructure);
  return overlaps;
}

bool objectInRegion(const FurnitureObject& object, const glm::dvec3& low,
                    const glm::dvec3& high) {
  Extent extent;
  const double bottom = object.elevation;
  // Both terms are widened before the addition, so the sum is not rounded to float.
  const double top = double(object.elevation) + double(object.height);
  for (const PlanPoint& corner : footprint(object)) extent.add(corner.x, corner.y, bottom, top);
  // Overlap is judged on the axis-aligned extent, not on the rotated footprint. A yawed object
  // whose extent meets the box therefore counts as overlapping and must fit inside entirely.
  for (int k = 0; k < 3; ++k)
    if (!(low[k] < extent.max[k] && extent.min[k] < high[k])) return false;
  if (!extent.strictlyInside(low, high)) throw std::runtime_error(kCrossingStructure);
  return true;
}

// Requires finite coordinates within the limit on both sides of zero and a positive size along
// each axis; low equal to high is rejected.
bool validBox(const glm::dvec3& low, const glm::dvec3& high) {
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(low[k]) || !std::isfinite(high[k]) || !(low[k] < high[k]) ||
        std::fabs(low[k]) > kMaxLocalRegionCoordinateM ||
        std::fabs(high[k]) > kMaxLocalRegionCoordinateM)
      return false;
  }
  return true;
}

// The source's height serves as its z coordinate, and a source on a face is not inside.
bool strictlyInsideBox(const Source& source, const HybridRegion& region) {
  const glm::dvec3 p(source.pos.x, source.pos.y, source.height);
  for (int k = 0; k < 3; ++k)
    if (!(region.low[k] < p[k] && p[k] < region.high[k])) return false;
  return true;
}

}  // namespace

// The geometry text lists walls first, then objects, each in project order. An empty box yields
// "[]", which is still a valid state to compare.
HybridRegion describeLocalRegion(const Project& project, const glm::dvec3& low,
                                 const glm::dvec3& high) {
  if (!validBox(low, high)) throw std::invalid_argument("Invalid local radiation region");
  HybridRegion region;
  json geometry = json::array();
  for (const Wall& wall : project.walls) {
    // Walls stand on z = 0, so this skips those wholly above or below the box before the polygon
    // work. A 2.5 m wall is skipped for a box that starts at 2.5.
    if (!(double(wall.height) > low.z && high.z > 0.0)) continue;
    if (!wallInRegion(project, wall, low, high)) continue;
    region.walls.push_back(wall.id);
    geometry.push_back(wallElement(project, wall));
  }
  for (const FurnitureObject& object : project.furniture) {
    // The flag is tested first, so an object without field effect may cross the box without
    // raising the error.
    if (!object.fieldEnabled || !objectInRegion(object, low, high)) continue;
    region.furniture.push_back(object.id);
    geometry.push_back(objectElement(object));
  }
  // Only a box that overlaps the surfaces in plan is tested, and here touching already counts.
  // With surfaceHeight 2.7, a box from 0.1 to 2.6 passes, while one that reaches 2.7 throws.
  if (project.horizontalSurfaces && low.x < project.surfaceMax.x &&
      high.x > project.surfaceMin.x && low.y < project.surfaceMax.y &&
      high.y > project.surfaceMin.y && (low.z <= 0.0 || high.z >= project.surfaceHeight))
    throw std::runtime_error("A floor or ceiling crosses the local radiation region");
  region.low = low;
  region.high = high;
  region.geometryState = geometry.dump();
  return region;
}

// Walls, openings and objects are keyed by id, and the JSON library writes object keys sorted, so
// their order in the project does not affect the text. Renaming an id does.
std::string feedbackFingerprint(const Project& project) {
  json walls = json::object();
  for (const Wall& w : project.walls) {
    json entry = endPoints(w);
    // Each value is appended as a single element, so the layers stay a nested array behind the
    // flat end points and scalars.
    for (json value : {writeFloat(w.thickness), writeFloat(w.height), json(w.material),
                       json(w.continuousAssembly), json(w.assemblyPriority),
                       json(w.rfOpaqueScreen), layersText(w)})
      entry.push_back(std::move(value));
    walls[w.id] = std::move(entry);
  }
  json openings = json::object();
  for (const Opening& o : project.openings)
    openings[o.id] = json::array({o.wall, writeFloat(o.center), writeFloat(o.width),
                                  writeFloat(o.bottom), writeFloat(o.height), o.window, o.open});
  json objects = json::object();
  for (const FurnitureObject& f : project.furniture) {
    json entry = footprintText(f);
    for (json value : {writeFloat(f.height), writeFloat(f.elevation), writeFloat(f.epsilon),
                       writeFloat(f.sigma), json(f.fieldEnabled), json(f.perfectConductor)})
      entry.push_back(std::move(value));
    // As in objectElement, yaw is left out at zero, so unrotated objects keep the shorter entry.
    if (f.yaw != 0.0f) entry.push_back(json{{"yaw", writeFloat(f.yaw)}});
    if (f.volumeMaterial) entry.push_back(volumeMaterialToJson(*f.volumeMaterial));
    objects[f.id] = std::move(entry);
  }
  // A list made up entirely of pairs that begin with a string becomes a JSON object; the explicit
  // array calls keep the other lists arrays.
  const json fingerprint{
      {"@model", "Pelk specular feedback v1"},
      {"clutter", project.rfClutter},
      {"horizontal",
       json::array({project.horizontalSurfaces, writeFloat(project.surfaceMin.x),
                    writeFloat(project.surfaceMin.y), writeFloat(project.surfaceMax.x),
                    writeFloat(project.surfaceMax.y), writeFloat(project.surfaceHeight),
                    project.floorMaterial, project.ceilingMaterial})},
      {"objects", std::move(objects)},
      {"openings", std::move(openings)},
      {"reflections", project.reflections},
      {"walls", std::move(walls)}};
  return fingerprint.dump();
}

// The order of members is part of the text, so the same emitters in another order do not match.
// The enabled flag is left out, so disabling a member does not invalidate the capture.
std::string sourceStateText(const Project& project, const std::vector<std::string>& members) {
  json state = json::array();
  for (const std::string& id : members) {
    const Source& s = project.emitterById(id);
    state.push_back(json::array({s.id, writeFloat(s.pos.x), writeFloat(s.pos.y),
                                 writeFloat(s.height), writeFloat(s.frequency),
                                 writeFloat(s.fieldPhase), writeFloat(s.fieldPulseCycles),
                                 writeFloat(s.antennaAzimuth), writeFloat(s.antennaElevation)}));
  }
  return state.dump();
}

void validateCapturedGroups(const Project& project) {
  // Shared by all owners, so an id is caught whether it repeats within one group or appears in
  // two.
  std::vector<std::string> seen;
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& owner = project.emitter(i);
    if (!owner.localRegion) continue;
    const HybridRegion& region = *owner.localRegion;
    const std::vector<std::string>& members = region.sourceMembers;
    // A region without members is a capture without a source group; it may not carry a source text
    // either.
    if (members.empty()) {
      if (!region.sourceState.empty()) throw std::runtime_error("Invalid captured source binding");
      continue;
    }
    // The owner must list itself exactly once, and it counts towards the member limit.
    if (members.size() > kMaxCapturedGroupMembers ||
        std::count(members.begin(), members.end(), owner.id) != 1)
      throw std::runtime_error("Invalid captured source group");
    for (const std::string& id : members) {
      if (std::find(seen.begin(), seen.end(), id) != seen.end())
        throw std::runtime_error("Captured source groups must not overlap");
      seen.push_back(id);
      const Source& member = project.emitterById(id);
      if (!strictlyInsideBox(member, region))
        throw std::runtime_error("Captured group member lies outside its local region");
      // Frequencies are compared exactly, without tolerance, and zero pulse cycles stands for a
      // continuous carrier.
      if (member.frequency != owner.frequency || member.fieldPulseCycles != 0.0f)
        throw std::runtime_error("Captured group requires one continuous carrier");
      // The owner is exempt because it carries the pattern for the whole group; a second active
      // member would count its radiation twice.
      if (id != owner.id && (member.enabled || member.radiationPattern || member.localRegion))
        throw std::runtime_error(
            "Group members must stay disabled: remove the owner's captured pattern first");
    }
    // Checked last, so a broken group rule is reported by its own message before the general
    // mismatch.
    if (sourceStateText(project, members) != region.sourceState)
      throw std::runtime_error("Local sources changed: remove or rebuild the captured group pattern");
  }
}

// Dereferences both the local region and the radiation pattern, so the caller must make sure that
// the source has them.
void validateLocalRegion(const Project& project, const Source& source) {
  const HybridRegion& region = *source.localRegion;
  // An empty stored text means that no building state was captured, and the comparison is skipped.
  if (!region.environmentState.empty() && region.environmentState != feedbackFingerprint(project))
    throw std::runtime_error(
        "Building geometry or materials changed: remove or rebuild the feedback RF pattern");
  HybridRegion now;
  try {
    now = describeLocalRegion(project, region.low, region.high);
  } catch (const std::invalid_argument& error) {
    throw std::runtime_error(error.what());  // project rules fail with runtime errors only
  }
  if (now.geometryState != region.geometryState || now.walls != region.walls ||
      now.furniture != region.furniture)
    throw std::runtime_error("Local geometry changed: remove or rebuild the captured RF pattern");
  const AntennaPattern& pattern = *source.radiationPattern;
  const glm::dvec3 center = pattern.data.phaseCenter;
  double reach = 0.0;
  // Sums the squared distance to the farther face on each axis, which gives the distance to the
  // farthest corner. For a box from (0, 0, 0) to (2, 2, 1) and a centre at (0.5, 1, 0.5), that is
  // sqrt(2.25 + 1 + 0.25), about 1.87 m, which minimumDistance must reach.
  for (int k = 0; k < 3; ++k) {
    if (!(region.low[k] < center[k] && center[k] < region.high[k]))
      throw std::runtime_error("Captured source phase center must be inside its local region");
    const double farthest = std::max(region.high[k] - center[k], center[k] - region.low[k]);
    reach += farthest * farthest;
  }
  if (std::sqrt(reach) > pattern.minimumDistance)
    throw std::runtime_error("Pattern launch range must enclose its local structures");
  // The tolerance applies to each axis separately and absorbs rounding between the float position
  // and the double phase centre.
  const glm::dvec3 position(source.pos.x, source.pos.y, source.height);
  for (int k = 0; k < 3; ++k)
    if (std::fabs(position[k] - center[k]) > kCoupledSourceToleranceM)
      throw std::runtime_error("A coupled local source must stay at its captured phase center");
}

}  // namespace pelk
