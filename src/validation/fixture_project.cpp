/*
 * Supplies ready-made projects and elements to the test runs. One function starts from the
 * apartment sample and adds what the runs need, so a furniture object, an opening, a second source
 * and a second receiver are there whatever the sample holds. Two small builders return a lone wall
 * or an opening tied to its host wall by identifier, and another function replaces the layers of
 * every wall in a project it is given. Except for that last one, the functions return new values
 * and leave their arguments alone.
 */
#include "validation/fixture_project.hpp"

#include "files/builtin_projects.hpp"
#include "materials/wall_materials.hpp"
#include "model/identifiers.hpp"

namespace pelk {

Source accessPoint2(const Project& project) {
  Source source = project.primarySource;
  // The copy would otherwise share the primary emitter's identifier; frequency and the remaining
  // settings stay those of the primary.
  source.id = newUuid();
  source.name = "Access point 2";
  source.pos = {8.0f, 4.0f};
  return source;
}

Project validationFixtureProject() {
  Project p = apartmentSample();
  // at() throws when the sample has no wall, so a changed sample stops here.
  Wall& first = p.walls.at(0);
  // Both layers of the wall's own material, so that the split keeps a passive wall.
  WallLayer layer;
  layer.epsilon = kWallMaterials.at(std::size_t(first.material)).epsilon;
  layer.sigma = kWallMaterials.at(std::size_t(first.material)).sigma;
  first.layers.assign(2, layer);
  first.layers[0].thickness = 0.05f;
  // The two layers add up to the wall's thickness: a wall of 0.2 gets 0.05 and 0.15. The wall must
  // be thicker than 0.05.
  first.layers[1].thickness = first.thickness - 0.05f;
  if (p.furniture.empty()) {
    FurnitureObject object;
    object.id = "test-furniture";
    object.name = "Meuble";
    object.pos = {3.0f, 3.0f};
    object.size = {1.0f, 1.0f};
    object.height = 1.0f;
    object.epsilon = 2.0f;
    object.sigma = 0.008f;
    object.fieldEnabled = true;
    object.perfectConductor = false;
    object.appearance = 0;
    object.yaw = 0.0f;
    p.furniture.push_back(object);
  }
  if (p.openings.empty()) {
    Opening door;
    door.id = "test-door";
    door.wall = first.id;
    door.center = 0.5f;
    door.width = 0.8f;
    door.bottom = 0.0f;
    door.height = 2.0f;
    door.window = false;
    door.open = true;
    p.openings.push_back(door);
  }
  Source source = p.primarySource;
  source.id = "test-source";
  source.pos = {8.0f, 2.0f};
  p.extraSources.push_back(source);
  Receiver receiver = p.currentReceiver;
  receiver.id = "test-receiver";
  receiver.position.x = 8.0f;
  receiver.position.y = 4.0f;
  p.extraReceivers.push_back(receiver);
  return p;
}

Wall fixtureWall(std::string id, PlanPoint a, PlanPoint b, float thickness, float height) {
  Wall w;
  w.id = std::move(id);
  w.a = a;
  w.b = b;
  w.thickness = thickness;
  w.height = height;
  return w;
}

Opening fixtureOpening(std::string id, const Wall& host, float centre, float width, float height,
                       bool window) {
  Opening o;
  o.id = std::move(id);
  o.wall = host.id;
  o.center = centre;
  o.width = width;
  o.bottom = 0.0f;
  o.height = height;
  o.window = window;
  o.open = !window;
  return o;
}

namespace {

WallLayer testLayer(float thickness, float epsilon, float sigma, float debyeDelta) {
  WallLayer layer;
  layer.thickness = thickness;
  layer.epsilon = epsilon;
  layer.sigma = sigma;
  layer.debyeDelta = debyeDelta;
  layer.debyeTauNs = 0.05f;
  return layer;
}

}  // namespace

void layerWallsForTest(Project& project) {
  const bool eightLayers = project.primarySource.frequency == 6.0f;
  for (Wall& wall : project.walls) {
    const float t = wall.thickness;
    // Emptied first, so a second call does not stack new layers on the old ones.
    wall.layers.clear();
    if (eightLayers) {
      // Even layers have epsilon 3 and odd ones epsilon 1, so the assembly starts with the denser
      // material and ends with the lighter one.
      for (int i = 0; i < 8; ++i)
        wall.layers.push_back(i % 2 == 0 ? testLayer(t / 8.0f, 3.0f, 0.01f, 0.0f)
                                         : testLayer(t / 8.0f, 1.0f, 0.0f, 0.0f));
    } else {
      wall.layers = {testLayer(0.2f * t, 2.94f, 0.01f, 1.0f), testLayer(0.6f * t, 1.0f, 0.0f, 0.0f),
                     testLayer(0.2f * t, 4.0f, 0.02f, 0.0f)};
    }
  }
}

}  // namespace pelk
