/*
 * Builds ready-made projects in code: a furnished apartment and a set of wave experiments chosen
 * by index. Small helpers each fill one element and leave the fields they do not set at the type's
 * defaults. Openings refer to their wall by identifier, so a wall has to exist before its openings
 * are made. The experiments start from a common emitter and receiver placement, which each case
 * then adjusts. Identifiers are drawn anew on each call, so two builds of one scene differ in
 * them.
 */
#include "files/builtin_projects.hpp"

#include <string>

#include "model/identifiers.hpp"
#include "model/physical_constants.hpp"

namespace pelk {
namespace {

// These numbers go straight into Wall::material, which the project file also stores as a number.
constexpr int32_t kPlasterboard = 0;
constexpr int32_t kBrick = 1;
constexpr int32_t kConcrete = 2;

Wall makeWall(PlanPoint a, PlanPoint b, float thickness, float height, int32_t material) {
  Wall wall;
  wall.id = newUuid();
  wall.a = a;
  wall.b = b;
  wall.thickness = thickness;
  wall.height = height;
  wall.material = material;
  return wall;
}

// Copies the host's identifier, so the host must already carry its final one. A wall made again by
// makeWall gets another identifier, and the opening would no longer name it.
Opening makeOpening(const Wall& host, float center, float width, float bottom, float height,
                    bool window, bool open) {
  Opening opening;
  opening.id = newUuid();
  opening.wall = host.id;
  opening.center = center;
  opening.width = width;
  opening.bottom = bottom;
  opening.height = height;
  opening.window = window;
  opening.open = open;
  return opening;
}

FurnitureObject makeFurniture(const char* name, PlanPoint corner, glm::vec2 size, float height) {
  FurnitureObject object;
  object.id = newUuid();
  object.name = name;
  object.pos = corner;
  object.size = size;
  object.height = height;
  return object;
}

WallLayer makeLayer(float thickness, float epsilon, float sigma) {
  WallLayer layer;
  layer.thickness = thickness;
  layer.epsilon = epsilon;
  layer.sigma = sigma;
  return layer;
}

// The second emitter is copied after the first is placed, so it shares every setting except the
// identifier, name, position and color replaced below. With the receiver at (9, 4) from
// experimentProject, both emitters are equally far from it in plan: 6 m across and 1.5 m to the
// side, about 6.18 m.
Project twoEmitterScene(Project project) {
  project.name = "Two emitters experiment";
  project.primarySource.pos = {3.0f, 2.5f};
  Source second = project.primarySource;
  second.id = newUuid();
  second.name = "Emitter 2";
  second.pos = {3.0f, 5.5f};
  second.color = 3;
  project.extraSources.push_back(second);
  return project;
}

}  // namespace

void addSampleWall(Project& project, PlanPoint a, PlanPoint b, int32_t material) {
  project.walls.push_back(makeWall(a, b, 0.18f, 2.7f, material));
}

// The first four walls close a 10 by 8 m rectangle, each starting where the previous one ends. The
// last two divide it at x = 6 and, right of that, at y = 4.
Project apartmentSample() {
  Project project;
  project.name = "Apartment study";
  addSampleWall(project, {0, 0}, {10, 0}, kConcrete);
  addSampleWall(project, {10, 0}, {10, 8}, kConcrete);
  addSampleWall(project, {10, 8}, {0, 8}, kConcrete);
  addSampleWall(project, {0, 8}, {0, 0}, kConcrete);
  addSampleWall(project, {6, 0}, {6, 8}, kPlasterboard);
  addSampleWall(project, {6, 4}, {10, 4}, kPlasterboard);
  // Hosts are picked by position in the list: 4 is the partition at x = 6, 5 the one at y = 4, and
  // 0 the outer wall along y = 0. Inserting or reordering walls above would move the openings to
  // other hosts.
  const auto& walls = project.walls;
  project.openings = {
      makeOpening(walls[4], 0.3f, 1.0f, 0.0f, 2.05f, false, true),
      makeOpening(walls[5], 0.5f, 0.9f, 0.0f, 2.05f, false, true),
      makeOpening(walls[0], 0.3f, 2.0f, 0.9f, 1.3f, true, false),
  };
  project.furniture = {
      makeFurniture("Sofa", {1.0f, 5.6f}, {2.8f, 1.0f}, 0.8f),
      makeFurniture("Table", {2.2f, 3.6f}, {1.4f, 0.8f}, 0.7f),
      makeFurniture("Bed", {7.0f, 5.4f}, {1.6f, 2.0f}, 0.55f),
      makeFurniture("Desk", {7.4f, 1.0f}, {1.8f, 0.7f}, 0.75f),
  };
  return project;
}

// The common placement puts emitter and receiver 7 m apart on the line y = 4, so a wall at x = 5
// stands between them, 3 m from one and 4 m from the other. Only x and y of the receiver are set
// here; z keeps its default unless a case changes it.
Project experimentProject(int32_t index) {
  Project project;
  project.primarySource.pos = {2.0f, 4.0f};
  project.primarySource.name = "Emitter 1";
  project.currentReceiver.position.x = 9.0f;
  project.currentReceiver.position.y = 4.0f;
  project.emitterView = EmitterView::allWaves;

  switch (index) {
    case 0:
      project.name = "Single wall experiment";
      project.walls.push_back(makeWall({5, 0}, {5, 8}, 0.3f, 2.7f, kBrick));
      return project;
    case 1:
      project.name = "Doorway experiment";
      project.walls.push_back(makeWall({5, 0}, {5, 8}, 0.3f, 2.7f, kBrick));
      // The wall must be in the list before this line, which takes its identifier from there.
      project.openings.push_back(makeOpening(project.walls[0], 0.5f, 1.5f, 0.0f, 2.1f, false, true));
      return project;
    case 3: {
      project.name = "Layered wall experiment";
      // This wall runs from y = 8 down to 0, the reverse of the other walls at x = 5. Its three
      // layers of 0.25 m add up to the 0.75 m thickness, so change them together.
      Wall wall = makeWall({5, 8}, {5, 0}, 0.75f, 2.7f, kBrick);
      wall.layers = {makeLayer(0.25f, 2.5f, 0.002f), makeLayer(0.25f, 1.0f, 0.0f),
                     makeLayer(0.25f, 6.3f, 0.002f)};
      project.walls.push_back(std::move(wall));
      return project;
    }
    case 4: {
      project.name = "Over a low opaque screen";
      project.primarySource.height = 1.0f;
      project.primarySource.power = 25.0f;
      project.currentReceiver.position.z = 1.0f;
      // Emitter and receiver are both at 1.0 m and the screen is 1.65 m high, so the straight line
      // between them meets it 0.65 m below its top.
      Wall screen = makeWall({5, 0}, {5, 8}, 0.03f, 1.65f, kPlasterboard);
      screen.rfOpaqueScreen = true;
      project.walls.push_back(std::move(screen));
      return project;
    }
    case 5:
      project.name = "Coherent RF interference";
      project.primarySource.pos = {2.0f, 3.0f};
      project.primarySource.height = 1.0f;
      project.primarySource.frequency = 0.8f;
      project.currentReceiver.position.z = 1.3f;
      project.polarizedAntennas = true;
      project.coherentPaths = true;
      // Clutter would sum the paths as powers and hide the fringes the scene is about.
      project.rfClutter = false;
      project.horizontalSurfaces = true;
      project.surfaceMin = {0.0f, 0.0f};
      project.surfaceMax = {10.0f, 8.0f};
      project.surfaceHeight = 3.0f;
      // This wall gives a second path. In plan, the direct one from (2, 3) to (9, 4) is about 7.07
      // m, and the one reflected at the line y = 0 about 9.90 m. Its 3.0 m height equals
      // surfaceHeight.
      project.walls.push_back(makeWall({0, 0}, {10, 0}, 0.2f, 3.0f, kBrick));
      return project;
    case 6: {
      // Lengths in wavelengths of the 1 GHz carrier.
      constexpr float kWavelength = kSpeedOfLightMPerNsF;
      project.name = "Around a finite dielectric wall";
      project.primarySource.frequency = 1.0f;
      project.primarySource.name = "Local field emitter";
      project.primarySource.pos = {0.0f, 0.14989623f};
      project.primarySource.height = kWavelength;
      project.currentReceiver.position = {0.0f, -0.14989623f, kWavelength};
      // The wall is two wavelengths long, two high and a fifth thick, with emitter and receiver
      // half a wavelength either side of its center line and at half its height. The single layer
      // below repeats the wall's thickness.
      Wall wall = makeWall({-kWavelength, 0}, {kWavelength, 0}, 0.0599585f, 0.5995849f,
                           kPlasterboard);
      wall.layers = {makeLayer(0.0599585f, 4.0f, 0.0333564f)};
      project.walls.push_back(std::move(wall));
      return project;
    }
    // Index 2 has no case of its own and lands here with the out-of-range values. The common
    // receiver and emitter name are kept, but the emitter is moved.
    default:
      return twoEmitterScene(std::move(project));
  }
}

}  // namespace pelk
