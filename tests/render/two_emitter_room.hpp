#pragma once
// A room for the GPU tests of the wave displays against their CPU formulas.
#include "builders.hpp"
#include "model/project.hpp"

namespace pelk {

// Two emitters in a room with floor and ceiling, an outer wall with a window, a partition with a
// door, a low screen between the emitters and a piece of clutter. No coordinate is round, so that
// no path grazes a wall end or an opening edge, where single precision decides either way.
inline Project twoEmitterRoom() {
  Project p;
  p.horizontalSurfaces = true;
  p.surfaceMin = {0.0f, 0.0f};
  p.surfaceMax = {10.0f, 8.0f};
  p.surfaceHeight = 2.7f;
  p.walls.push_back(test::concreteWall("south", {0.0f, 0.0f}, {10.0f, 0.0f}, 2.7f, 0.2f));
  p.walls.push_back(test::concreteWall("east", {10.0f, 0.0f}, {10.0f, 8.0f}, 2.7f, 0.2f));
  p.walls.push_back(test::concreteWall("partition", {0.0f, 6.03f}, {7.07f, 5.98f}, 2.7f, 0.1f));
  Wall screen = test::concreteWall("screen", {5.02f, 0.63f}, {4.97f, 2.41f}, 1.6f, 0.05f);
  screen.rfOpaqueScreen = true;
  p.walls.push_back(screen);
  Opening window;
  window.id = "window";
  window.wall = "east";
  window.center = 0.5f;
  window.width = 1.2f;
  window.bottom = 0.9f;
  window.height = 1.2f;
  window.window = true;
  p.openings.push_back(window);
  Opening door;
  door.id = "door";
  door.wall = "partition";
  door.center = 0.3f;
  door.width = 0.9f;
  door.bottom = 0.0f;
  door.height = 2.1f;
  door.open = true;
  p.openings.push_back(door);
  FurnitureObject table;
  table.id = "table";
  table.name = "Table";
  table.pos = {1.93f, 3.87f};
  table.size = {1.2f, 0.8f};
  table.height = 0.75f;
  p.furniture.push_back(table);
  p.rfClutter = true;
  p.primarySource.pos = {3.07f, 2.93f};
  p.primarySource.height = 1.23f;
  Source second;
  second.id = "second";
  second.name = "Router 2";
  second.pos = {6.43f, 4.61f};
  second.height = 1.47f;
  second.color = 3;
  p.extraSources.push_back(second);
  p.emitterView = EmitterView::allWaves;
  p.currentReceiver.position = {7.0f, 2.0f, 1.2f};
  return p;
}

}  // namespace pelk
