#include "field2d/thin_structures.hpp"

#include <gtest/gtest.h>

#include "model/project.hpp"

namespace pelk {
namespace {

// One 4 m wall along x at y = 5, and the current receiver at 1.2 m.
Project oneWall(float thickness, float height = 2.7f) {
  Project p;
  Wall wall;
  wall.id = "w";
  wall.a = {3.0f, 5.0f};
  wall.b = {7.0f, 5.0f};
  wall.thickness = thickness;
  wall.height = height;
  p.walls = {wall};
  return p;
}

ThinStructureGrid grid(int32_t cells, float cell) {
  ThinStructureGrid g;
  g.cells = cells;
  g.dx = g.dy = cell;
  return g;
}

TEST(ThinStructures, LayerThicknessSetsTheCellsPerSide) {
  // 3 x 200 x 0.05 / 0.12, less the slack: 250 cells per side.
  EXPECT_EQ(thinStructureRequirement(oneWall(0.12f), grid(200, 0.05f), 32.0), 250.0);
  // The requirement only grows.
  EXPECT_EQ(thinStructureRequirement(oneWall(0.12f), grid(200, 0.05f), 400.0), 400.0);
  // A wall below the slice counts for nothing.
  EXPECT_EQ(thinStructureRequirement(oneWall(0.12f, 1.0f), grid(200, 0.05f), 32.0), 32.0);
}

TEST(ThinStructures, CountsWhatTheGridDoesNotResolve) {
  struct Case {
    const char* name;
    Project project;
    ThinStructureGrid grid;
    int32_t unresolved;
  };
  Project door = oneWall(0.3f);
  Opening narrow;
  narrow.id = "o";
  narrow.wall = "w";
  narrow.center = 0.5f;
  narrow.width = 0.1f;  // a 0.1 m open gap in a wall sampled at 0.05 m
  door.openings = {narrow};
  Project object = oneWall(0.3f);
  FurnitureObject rod;
  rod.id = "f";
  rod.pos = {1.0f, 1.0f};
  rod.size = {0.1f, 1.0f};
  rod.height = 2.0f;
  object.furniture = {rod};
  Project turned = object;
  turned.furniture[0].yaw = 90.0f;  // the narrow side now lies along y, sampled at dy
  ThinStructureGrid fineAlongY = grid(100, 0.05f);
  fineAlongY.dy = 0.01f;
  Project ghost = object;
  ghost.furniture[0].fieldEnabled = false;
  ThinStructureGrid away = grid(100, 0.05f);
  away.regionMin = {0.0f, 0.0f};
  away.regionMax = {2.0f, 2.0f};  // holds the rod only

  const Case cases[] = {
      {"exactly three cells", oneWall(0.15f), grid(100, 0.05f), 0},
      {"under three cells", oneWall(0.14f), grid(100, 0.05f), 1},
      {"wall below the receiver", oneWall(0.05f, 1.0f), grid(100, 0.05f), 0},
      {"no cells", oneWall(0.05f), grid(0, 0.05f), 0},
      {"narrow door gap", door, grid(100, 0.05f), 1},
      {"thin object", object, grid(100, 0.05f), 1},
      {"turned thin object on a fine y grid", turned, fineAlongY, 0},
      {"object out of the field", ghost, grid(100, 0.05f), 0},
      {"region around the object only", object, away, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(countUnresolvedThinStructures(c.project, c.grid), c.unresolved);
  }
}

}  // namespace
}  // namespace pelk
