#include <gtest/gtest.h>

#include <cmath>

#include "volume/scene_fixtures.hpp"
#include "volume/volume_scene_build.hpp"

namespace pelk {
namespace {

double largestOffDiagonal(const CellTensor& t) {
  return std::max({std::fabs(t.xy), std::fabs(t.xz), std::fabs(t.yz)});
}

TEST(CutCellTensors, InterfaceCellsReachTheGridsTensorListsWhenTheyNeedThem) {
  struct Case {
    const char* name;
    PlanPoint a, b;
    float thickness;
    bool localPoles;
    bool tensors, ownTerms;
  };
  // Concrete walls 1.5 m high through the box; their faces cut cells. A turned face is checked
  // over five cells across, so its wall is thicker.
  const Case cases[] = {
      {"along x", {-1.0f, 1.23f}, {3.0f, 1.23f}, 0.3f, false, false, false},
      {"turned", {-1.0f, -0.6f}, {3.0f, 2.4f}, 0.8f, false, true, false},
      {"turned, own terms beyond the grid's times",
       {-1.0f, -0.6f},
       {3.0f, 2.4f},
       0.8f,
       true,
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = boxEmitterPlan();
    Wall wall = crossingWall();
    wall.a = c.a;
    wall.b = c.b;
    wall.thickness = c.thickness;
    project.walls = {wall};
    VolumeStudySettings settings = boxSettings();
    settings.smoothInterfaces = true;
    settings.localInterfacePoles = c.localPoles;
    const VolumeScene scene = buildVolumeScene(project, settings);
    const VolumeGrid& g = scene.grid;
    EXPECT_GT(scene.planarInterfaceCells, 0u);
    // Concrete against air relaxes at the interface.
    EXPECT_GT(g.poles, 0u);
    EXPECT_TRUE(g.cpml);
    ASSERT_EQ(g.tensors.size(), c.tensors ? g.cells.size() : 0u);
    EXPECT_EQ(g.conductivity.size(), c.tensors ? g.cells.size() : 0u);
    EXPECT_EQ(g.local.empty(), !c.ownTerms);
    EXPECT_EQ(scene.localRelaxationCells, g.local.size());
    if (!c.tensors) continue;
    // A turned face couples x and y in the cells it cuts.
    double coupling = 0.0;
    for (const CellTensor& t : g.conductivity) coupling = std::max(coupling, largestOffDiagonal(t));
    EXPECT_GT(coupling, 1e-4);
    for (const LocalRelaxationCell& cell : g.local) {
      EXPECT_GT(largestOffDiagonal(g.tensors[cell.index]), 1e-3);
      for (const LocalRelaxationPole& pole : cell.poles) EXPECT_GT(pole.tauNs, 0.0);
    }
  }
}

}  // namespace
}  // namespace pelk
