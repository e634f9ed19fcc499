/*
 * Builds the projects that the smoke test's cases run on, each chosen by a case number k. The
 * helpers at the top change one aspect of a project in place, and the public functions combine
 * them on a walled room, on a few bare walls or on a project the caller passes in. The order of
 * the helpers matters where one overwrites or copies what another has set.
 */
#include "validation/smoke_fixtures.hpp"

#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "studies/building_feedback.hpp"
#include "validation/fixture_project.hpp"

namespace pelk {
namespace {

enum Material : int32_t { plaster = 0, brick = 1, concrete = 2, wood = 4, idealMetal = 5 };

Wall wallOf(std::string id, PlanPoint a, PlanPoint b, int32_t material, float thickness,
            float height) {
  Wall w = fixtureWall(std::move(id), a, b, thickness, height);
  w.material = material;
  return w;
}

// Antennas tilted away from each other, so that the polarisation of each path counts.
void tiltAntennas(Project& p) {
  p.primarySource.antennaAzimuth = 20.0f;
  p.primarySource.antennaElevation = 60.0f;
  p.primarySource.halfWaveDipole = true;
  p.currentReceiver.azimuth = 30.0f;
  p.currentReceiver.elevation = 45.0f;
}

// Everything but the id, name and position comes along, including a shared radiation pattern, so a
// caller whose copy needs its own pattern must replace it.
Source copyOf(const Source& source, std::string id, PlanPoint at) {
  Source copy = source;
  copy.id = id;
  copy.name = std::move(id);
  copy.pos = at;
  return copy;
}

// A 9 x 7 m room of four materials with an inner wall that holds a door, and a closed window.
Project walledRoom() {
  Project p;
  p.name = "Walled room";
  p.primarySource.pos = {3.0f, 2.5f};
  p.primarySource.height = 1.4f;
  p.currentReceiver.position = {7.0f, 5.0f, 1.1f};
  p.walls = {wallOf("south", {0.5f, 0.5f}, {9.5f, 0.5f}, concrete, 0.2f, 2.7f),
             wallOf("east", {9.5f, 0.5f}, {9.5f, 7.5f}, brick, 0.2f, 2.7f),
             wallOf("north", {9.5f, 7.5f}, {0.5f, 7.5f}, plaster, 0.12f, 2.7f),
             wallOf("west", {0.5f, 7.5f}, {0.5f, 0.5f}, wood, 0.1f, 2.7f),
             wallOf("inner", {5.0f, 0.5f}, {5.0f, 5.0f}, plaster, 0.1f, 2.7f)};
  // The openings take their walls by position in the list above, 4 for the inner wall and 2 for
  // the north one; reordering the walls would move them.
  Opening door = fixtureOpening("door", p.walls[4], 0.4f, 0.9f, 2.05f, false);
  door.open = false;
  Opening window = fixtureOpening("window", p.walls[2], 0.5f, 2.0f, 1.2f, true);
  window.bottom = 0.9f;
  p.openings = {door, window};
  return p;
}

// The rectangle and height repeat the wall lines and the 2.7 m wall height of walledRoom and have
// to change with them.
void roomSurfaces(Project& p, int32_t floor, int32_t ceiling) {
  p.horizontalSurfaces = true;
  p.surfaceMin = {0.5f, 0.5f};
  p.surfaceMax = {9.5f, 7.5f};
  p.surfaceHeight = 2.7f;
  p.floorMaterial = floor;
  p.ceilingMaterial = ceiling;
}

// The reference points into p.walls, so adding a wall may invalidate it. An unknown id throws.
Wall& wallNamed(Project& p, const char* id) {
  for (Wall& w : p.walls)
    if (w.id == id) return w;
  throw std::logic_error("No fixture wall of that name");
}

void screenInnerWall(Project& p) {
  Wall& inner = wallNamed(p, "inner");
  inner.rfOpaqueScreen = true;
  // Drops layers given to the wall earlier, which is why callers that use layerWallsForTest run it
  // first.
  inner.layers.clear();
}

void addLowScreen(Project& p) {
  // The top lies between the room's emitter at 1.4 m and its receiver at 1.1 m. A straight line
  // between those heights is below 1.15 m only in its last sixth (0.05 of 0.30 m), so the screen
  // cuts just the lines that end close behind it.
  Wall low = wallOf("low screen", {1.5f, 4.5f}, {4.5f, 5.5f}, brick, 0.05f, 1.15f);
  low.rfOpaqueScreen = true;
  p.walls.push_back(low);
}

void addEmitters(Project& p, int count) {
  // Two places, so count may be at most 2.
  const PlanPoint places[] = {{8.0f, 6.0f}, {7.5f, 2.0f}};
  for (int i = 0; i < count; ++i) {
    Source s = copyOf(p.primarySource, fmt::format("coherent-emitter-{}", i + 2), places[i]);
    // The first added emitter is at 5.2 GHz and the second shares the primary's frequency. The
    // copy is taken now, so later changes to the primary do not reach it.
    s.frequency = i == 0 ? 5.2f : p.primarySource.frequency;
    s.power = 14.0f;
    s.antennaAzimuth = 110.0f;
    p.extraSources.push_back(s);
  }
  p.emitterView = EmitterView::all;
}

void openAll(Project& p, bool open) {
  for (Opening& o : p.openings) o.open = open;
}

}  // namespace

// Odd k turns reflections on, and k of 2 or more swaps the order of the walls in the list while
// the geometry stays the same. Cases 0 to 3 cover the four combinations.
Project orderedTransmissionCase(int k) {
  Project p;
  p.name = "Ordered polarized transmission";
  p.polarizedAntennas = true;
  p.reflections = k % 2 == 1;
  tiltAntennas(p);
  // A low emitter under a high slice: steep legs, whose planes of incidence at the two walls
  // differ, so the walls' polarisations do not commute; some legs pass over the lower wall.
  p.primarySource.pos = {2.0f, 4.0f};
  p.primarySource.height = 0.25f;
  p.currentReceiver.position = {7.0f, 5.0f, 2.4f};
  const Wall first = wallOf("first", {2.5f, 0.5f}, {3.5f, 7.5f}, brick, 0.2f, 2.7f);
  // A leg rising from 0.25 to 2.4 m reaches this wall's 2.0 m top after 1.75 / 2.15, about 81 % of
  // its length; it passes over the wall if it crosses it later than that.
  Wall second = wallOf("second", {3.8f, 7.5f}, {6.0f, 0.5f}, concrete, 0.12f, 2.0f);
  WallLayer board;
  board.thickness = 0.03f;
  board.epsilon = 2.5f;
  board.sigma = 0.015f;
  WallLayer core = board;
  core.thickness = 0.06f;
  core.epsilon = 6.0f;
  core.sigma = 0.05f;
  // The layers add up to the wall's own thickness: 0.03 + 0.06 + 0.03 = 0.12 m.
  second.layers = {board, core, board};
  p.walls = k < 2 ? std::vector<Wall>{first, second} : std::vector<Wall>{second, first};
  Opening leaf = fixtureOpening("leaf", first, 0.45f, 1.2f, 2.0f, false);
  leaf.open = false;
  p.openings = {leaf};
  return p;
}

std::shared_ptr<const AntennaPattern> measuredStylePattern(const Source& source,
                                                           double minimumDistanceM) {
  AntennaPatternData data;
  data.polarIntervals = 48;
  data.azimuthSamples = 96;
  data.frequencyGHz = source.frequency;
  // The phase centre is tied to the source's position, so a pattern made for one source does not
  // fit a copy placed elsewhere.
  data.phaseCenter = {source.pos.x, source.pos.y, source.height};
  data.kind = "measured";
  data.label = "Smoke test pattern";
  using complex = std::complex<double>;
  // The samples are pushed in the order patternDirections gives them, and that order is the only
  // link between a field and its direction.
  for (const glm::dvec3& d : patternDirections(data.polarIntervals, data.azimuthSamples)) {
    const double sinTheta = std::hypot(d.x, d.y);
    const double cosTheta = d.z;
    const double phi = std::atan2(d.y, d.x);
    const glm::dvec3 thetaHat{cosTheta * std::cos(phi), cosTheta * std::sin(phi), -sinTheta};
    const glm::dvec3 phiHat{-std::sin(phi), std::cos(phi), 0.0};
    // Both components vanish at the poles, where every azimuth is one direction; the phases
    // turn with azimuth and the side lobes ripple with elevation, as a measured antenna's do.
    const double ripple = 0.1 * std::cos(3.0 * std::acos(cosTheta));
    // On the horizon the ripple is zero, so the magnitude is 1.35 at phi = 0 and 0.65 at phi = pi:
    // the pattern is deliberately lopsided.
    const complex eTheta = sinTheta * (1.0 + 0.35 * std::cos(phi) + ripple) *
                           std::polar(1.0, 0.8 * std::cos(phi));
    // The imaginary factor sets this component a quarter turn from the other before their own
    // phases are added, which makes the polarisation elliptical in general.
    const complex ePhi = complex(0.0, 0.45) * sinTheta *
                         (std::cos(phi) + 0.3 * std::sin(2.0 * phi)) *
                         std::polar(1.0, 0.5 * std::sin(phi));
    // Only the two transverse unit vectors are summed, so the field has no part along the
    // direction of travel.
    data.fields.push_back({eTheta * thetaHat.x + ePhi * phiHat.x,
                           eTheta * thetaHat.y + ePhi * phiHat.y,
                           eTheta * thetaHat.z + ePhi * phiHat.z});
  }
  return std::make_shared<const AntennaPattern>(std::move(data), minimumDistanceM);
}

// Odd k uses coherent paths without clutter, even k the reverse. From 2 on there is a second
// emitter, and from 4 on also a local region with its own wall and object. Case 5 thus has
// coherent paths, two emitters and the region.
Project complexPatternCase(const Project& base, int k) {
  Project p = base;
  const bool region = k >= 4;
  // A box of 1.4 x 1.4 x 2.3 m around the primary emitter; its pattern is launched from its
  // farthest corner on.
  const Source& primary = p.primarySource;
  const glm::dvec3 low{primary.pos.x - 0.7, primary.pos.y - 0.7, -0.1};
  const glm::dvec3 high{primary.pos.x + 0.7, primary.pos.y + 0.7, 2.2};
  if (region) {
    p.walls.push_back(wallOf("local-pattern-wall", {primary.pos.x - 0.4f, primary.pos.y + 0.5f},
                             {primary.pos.x + 0.4f, primary.pos.y + 0.5f}, brick, 0.1f, 1.8f));
    FurnitureObject object;
    object.id = "local-pattern-object";
    object.name = "Local object";
    object.pos = {primary.pos.x - 0.5f, primary.pos.y - 0.5f};
    object.size = {0.4f, 0.3f};
    object.height = 0.6f;
    object.epsilon = 3.0f;
    object.sigma = 0.02f;
    p.furniture.push_back(object);
  }
  // Comes after the local wall is added, so that this wall is among those it works on.
  layerWallsForTest(p);
  p.polarizedAntennas = true;
  p.coherentPaths = k % 2 == 1;
  p.rfClutter = !p.coherentPaths;
  p.currentReceiver.azimuth = 30.0f;
  p.currentReceiver.elevation = 45.0f;
  const glm::dvec3 at{primary.pos.x, primary.pos.y, primary.height};
  // Takes the larger distance on each axis. For an emitter at 1.4 m these are 0.7, 0.7 and 1.5,
  // which gives a reach of about 1.80 m and a pattern that starts at about 1.85 m.
  const double reach = glm::length(glm::max(high - at, at - low));
  p.primarySource.radiationPattern =
      measuredStylePattern(p.primarySource, region ? reach + 0.05 : 0.5);
  if (k >= 2) {
    Source second = copyOf(p.primarySource, "pattern-secondary", {8.0f, 2.0f});
    // Replaces the copied pattern, whose phase centre is still at the primary emitter.
    second.radiationPattern = measuredStylePattern(second, 0.5);
    p.extraSources.push_back(second);
    p.emitterView = EmitterView::all;
  }
  // Set last: the description is taken from the finished project, and the second emitter, copied
  // above, does not receive this region.
  if (region)
    p.primarySource.localRegion =
        std::make_shared<const HybridRegion>(describeLocalRegion(p, low, high));
  return p;
}

// Cases 0 to 12 vary one or a few aspects of the room; 13 and any other value take the default,
// which combines layers, both screens, a second emitter and metal.
Project coherentPathCase(int k) {
  Project p = walledRoom();
  p.polarizedAntennas = true;
  p.coherentPaths = true;
  p.rfClutter = false;
  tiltAntennas(p);
  switch (k) {
    case 0:
      p.reflections = false;
      break;
    case 1:
      roomSurfaces(p, concrete, plaster);
      break;
    case 2:
      roomSurfaces(p, idealMetal, plaster);
      break;
    case 3:
      roomSurfaces(p, concrete, idealMetal);
      break;
    case 4:
      layerWallsForTest(p);
      break;
    case 5:
      p.primarySource.frequency = 6.0f;
      layerWallsForTest(p);
      break;
    case 6:
      openAll(p, true);
      break;
    case 7:
      openAll(p, false);
      roomSurfaces(p, wood, plaster);
      break;
    case 8:
      addEmitters(p, 1);
      break;
    case 9:
      addEmitters(p, 2);
      // The disabled emitter stays in the list, so the case covers a project whose list is longer
      // than its set of active emitters.
      p.extraSources[1].enabled = false;
      roomSurfaces(p, concrete, plaster);
      break;
    case 10:
      screenInnerWall(p);
      break;
    case 11:
      addLowScreen(p);
      break;
    case 12:
      // The inner wall holds the door, so this case has an open door in an opaque screen between a
      // metal floor and ceiling.
      screenInnerWall(p);
      openAll(p, true);
      roomSurfaces(p, idealMetal, idealMetal);
      break;
    default:
      // Set before addEmitters, so the primary and the added emitter both work at 5.2 GHz.
      p.primarySource.frequency = 5.2f;
      layerWallsForTest(p);
      screenInnerWall(p);
      addLowScreen(p);
      addEmitters(p, 1);
      roomSurfaces(p, idealMetal, plaster);
      break;
  }
  return p;
}

Project rfClutterCase(int k) {
  Project p = walledRoom();
  p.rfClutter = true;
  FurnitureObject obstacle;
  obstacle.id = "rf-obstacle";
  obstacle.name = "RF obstacle";
  obstacle.pos = {3.4f, 3.6f};
  obstacle.size = {1.4f, 0.5f};
  obstacle.height = 1.6f;
  obstacle.epsilon = 4.5f;
  obstacle.sigma = 0.05f;
  // Case 3 takes the default here, because its furniture is replaced below; case 0 keeps the plain
  // obstacle.
  switch (k) {
    case 1:
      obstacle.perfectConductor = true;
      break;
    case 2:
      obstacle.fieldEnabled = false;
      break;
    case 4:
      obstacle.yaw = 30.0f;
      break;
    case 5:
      obstacle.yaw = 73.0f;
      break;
    case 6:
      obstacle.yaw = 90.0f;
      break;
    default:
      break;
  }
  p.furniture = {obstacle};
  if (k == 3) {
    // 16 x 16 small objects over the room: turned, raised, some of them conductors.
    p.furniture.clear();
    for (int i = 0; i < kMaxFurniture; ++i) {
      FurnitureObject f;
      f.id = fmt::format("dense-clutter-{}", i);
      f.name = "Dense clutter";
      // The last object, i = 255, lies at (8.75, 6.65), still inside the room. The pitch of 0.53
      // by 0.39 m exceeds the object's 0.27 m diagonal, so turned neighbours do not overlap.
      f.pos = {0.8f + 0.53f * float(i % 16), 0.8f + 0.39f * float(i / 16)};
      f.size = {0.22f, 0.16f};
      // The different divisors here and below keep the properties from repeating together. Heights
      // run from 0.4 to 1.6 m, and every 17th object, 16 of the 256, is a conductor.
      f.height = 0.4f + 0.1f * float(i % 13);
      f.elevation = i % 5 == 0 ? 0.3f : 0.0f;
      f.yaw = i % 3 == 0 ? float(i % 90) : 0.0f;
      f.epsilon = 2.0f + float(i % 4);
      f.sigma = 0.01f * float(i % 3);
      f.perfectConductor = i % 17 == 0;
      p.furniture.push_back(f);
    }
  }
  return p;
}

// k packs four choices: odd for a door, k / 2 modulo 6 for the heights, k / 12 for coherent paths
// and k / 24 for polarised antennas, 48 cases in all. For k = 29 there is a door, the heights are
// {2.0, 1.0, 1.2}, paths are not coherent and antennas are polarised.
Project screenCase(int k) {
  struct Heights {
    float emitter, slice, door;
  };
  // All heights stay below the screen's 2.2 m top. The line to the receiver meets the screen 3/7
  // of the way: {1.0, 2.0, 1.6} crosses at 1.43 m, under the door's top, and {2.0, 1.0, 1.2} at
  // 1.57 m, above it.
  constexpr Heights kHeights[] = {{1.0f, 1.0f, 2.0f}, {1.0f, 2.0f, 1.6f}, {2.0f, 1.0f, 1.2f},
                                  {1.6f, 1.6f, 2.0f}, {0.6f, 1.9f, 1.8f}, {2.1f, 0.5f, 1.4f}};
  const Heights& h = kHeights[(k / 2) % 6];
  Project p;
  p.name = "RF screen";
  p.primarySource.pos = {2.0f, 4.0f};
  p.primarySource.height = h.emitter;
  p.primarySource.power = 25.0f;
  p.currentReceiver.position = {9.0f, 4.0f, h.slice};
  p.coherentPaths = (k / 12) % 2 == 1;
  p.polarizedAntennas = k / 24 == 1;
  if (p.polarizedAntennas) tiltAntennas(p);
  // Long enough that the plan holds the fronts of 40 ns (12 m) on both sides.
  Wall screen = wallOf("screen", {5.0f, -4.0f}, {5.0f, 12.0f}, plaster, 0.03f, 2.2f);
  screen.rfOpaqueScreen = true;
  p.walls = {screen};
  if (k % 2 == 1) p.openings = {fixtureOpening("door", screen, 0.5f, 1.0f, h.door, false)};
  return p;
}

}  // namespace pelk
