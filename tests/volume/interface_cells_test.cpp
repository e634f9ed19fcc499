/*
 * Checks how planar faces of walls and objects that run through grid cells become laminate cells.
 * A typical test builds a small plan and a grid scene, lets rasterizeVolumeStructures fill the
 * cells and the scene's counters, then hands both to buildInterfaceCells, which changes them in
 * place and returns its records. That order matters, because the pass starts from what the raster
 * left. collectInterfaceCuts gives the cut geometry, so records can be matched to cuts by cell
 * index and compared with laminates computed here.
 */
#include "volume/interface_cells.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <stdexcept>

#include "builders.hpp"
#include "volume/scene_fixtures.hpp"
#include "volume/structure_raster.hpp"
#include "volume/volume_scene_build.hpp"

namespace pelk {
namespace {

constexpr float kCell = 0.05f;

VolumeScene gridScene(std::array<int32_t, 3> cells, std::array<float, 3> origin = {0, 0, 0}) {
  VolumeScene scene;
  scene.grid = makeVolumeGrid(cells, {kCell, kCell, kCell}, 1.0f, false, 2);
  scene.origin = origin;
  return scene;
}

// Concrete is lossy, so the plan raster leaves its faces averaged.
Wall wall(PlanPoint a, PlanPoint b, float thickness, float height) {
  // Thickness comes before height in this helper but after it in concreteWall, so the two floats
  // change places here; mixing them up would still compile.
  return test::concreteWall("w", a, b, height, thickness);
}

// The cut map must depend on where a face lies, not on the direction in which the wall is drawn:
// the walls along +x and -x expect the same cells and the same fraction, counted from the low
// coordinate.
TEST(InterfaceCuts, WallFacesCutTheirCellsAwayFromTheEndsBottomAndTop) {
  struct Case {
    const char* name;
    Wall wall;
    std::array<int32_t, 3> cells;
    int32_t axis;  // across the wall
  };
  // A 0.2 m wall 2.5 m high, its faces at 0.93 and 1.13 m: 0.6 of cells 18 and 22 lie below them.
  const Case cases[] = {
      {"along +x", wall({0, 1.03f}, {3, 1.03f}, 0.2f, 2.5f), {64, 32, 52}, 1},
      {"along -x", wall({3, 1.03f}, {0, 1.03f}, 0.2f, 2.5f), {64, 32, 52}, 1},
      {"along +y", wall({1.03f, 0}, {1.03f, 3}, 0.2f, 2.5f), {32, 64, 52}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project plan;
    plan.walls = {c.wall};
    const CutMap map = collectInterfaceCuts(plan, gridScene(c.cells));
    const int32_t along = 1 - c.axis;
    std::set<int32_t> across, lengthwise, layers;
    for (const auto& [index, cut] : map.cuts) {
      EXPECT_EQ(cut.axis, c.axis);
      EXPECT_FALSE(cut.conflict);
      EXPECT_NEAR(cut.fraction, 0.6, 1e-5);
      // The key is the linear cell index with x running fastest, then y, then z; the records and
      // the raster's arrays use the same number.
      EXPECT_EQ(index,
                uint64_t(cut.cell[0] + c.cells[0] * (cut.cell[1] + c.cells[1] * cut.cell[2])));
      across.insert(cut.cell[size_t(c.axis)]);
      lengthwise.insert(cut.cell[size_t(along)]);
      layers.insert(cut.cell[2]);
    }
    EXPECT_EQ(across, (std::set<int32_t>{18, 22}));
    ASSERT_FALSE(lengthwise.empty());
    // The 3 m length spans 60 cells and keeps cuts in 2 to 57; the 2.5 m height spans 50 layers
    // and keeps 2 to 47. Cells close to where a face ends are left out.
    EXPECT_EQ(*lengthwise.begin(), 2);
    EXPECT_EQ(*lengthwise.rbegin(), 57);
    EXPECT_EQ(*layers.begin(), 2);
    EXPECT_EQ(*layers.rbegin(), 47);
    // Two faces, 56 cells along and 46 layers make 5152 cuts, which also rules out gaps between
    // the extremes checked above.
    EXPECT_EQ(map.cuts.size(), size_t(2 * 56 * 46));
  }
}

TEST(InterfaceCuts, RaisedObjectFacesSpanItsOwnHeights) {
  struct Case {
    float elevation;
    // At elevation 0.52 m the faces run from 10.4 to 30.4 cells and layers 12 to 28 remain; at
    // elevation 0 they run from 0 to 20 and layers 2 to 17 remain.
    int32_t firstLayer, lastLayer;
  };
  // Faces span [elevation, elevation + 1 m] with a margin of one cell below and two above.
  const Case cases[] = {{0.0f, 2, 17}, {0.52f, 12, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elevation);
    Project plan;
    FurnitureObject table;
    table.id = "t";
    table.pos = {0.41f, 0.41f};
    table.size = {0.6f, 0.6f};
    table.elevation = c.elevation;
    table.height = 1.0f;
    plan.furniture = {table};
    const CutMap map = collectInterfaceCuts(plan, gridScene({32, 32, 40}));
    ASSERT_FALSE(map.cuts.empty());
    std::set<int32_t> layers;
    for (const auto& entry : map.cuts) layers.insert(entry.second.cell[2]);
    EXPECT_EQ(*layers.begin(), c.firstLayer);
    EXPECT_EQ(*layers.rbegin(), c.lastLayer);
  }
}

TEST(InterfaceCuts, CellCutFractionIsTheAreaOnTheLowSide) {
  const double r = std::numbers::sqrt2 / 2.0;
  struct Case {
    const char* name;
    std::array<double, 2> normal;
    double offset;
    int32_t j, i;
    double fraction;
  };
  const Case cases[] = {
      {"x face 0.3 into cell 4", {1, 0}, 4.3, 4, 7, 0.3},
      {"y face, unnormalised normal", {0, 2}, 2.0 * 7.75, 4, 7, 0.75},
      {"diagonal through the centre", {r, r}, r * 12.0, 5, 6, 0.5},
      {"diagonal cutting a corner", {r, r}, r * 11.5, 5, 6, 0.125},
      {"cell wholly on the low side", {r, r}, r * 20.0, 5, 6, 1.0},
      {"cell wholly on the high side", {-r, r}, -r * 20.0, 5, 6, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(cellCutFraction(c.normal, c.offset, c.j, c.i), c.fraction, 1e-12);
  }
  for (const auto& [normal, offset] : {std::pair<std::array<double, 2>, double>{{0, 0}, 1.0},
                                       {{NAN, 1}, 1.0},
                                       {{1, 0}, INFINITY}}) {
    try {
      cellCutFraction(normal, offset, 0, 0);
      ADD_FAILURE() << "no refusal";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Invalid planar cell cut");
    }
  }
}

struct Medium {
  double epsilon, sigma;
};

// t I + (m - t) n n^T in the plan frame: t along the face, m across it.
CellTensor uniaxial(double t, double m, std::array<double, 2> n) {
  // The normal lies in the plan, so zz stays t and the xz and yz terms vanish. With n = (1, 0)
  // this gives xx = m and yy = t; an oblique normal adds the xy term.
  return {t + (m - t) * n[0] * n[0], t + (m - t) * n[1] * n[1], t, (m - t) * n[0] * n[1], 0.0, 0.0};
}

// The laminate of the low medium (share w) and the high one: parallel along the face, in series
// across it.
CellTensor laminate(double low, double high, double w, std::array<double, 2> n) {
  // The series value is the harmonic mean weighted by the shares. Permittivities 1 and 5.3 with w
  // = 0.36 give 5.3 / (1.908 + 0.64) = 2.08 across the face and 0.36 + 3.392 = 3.752 along it. The
  // zero checks avoid 0 / 0 and let one insulating side block conduction across the face.
  const double series = low + high == 0.0 ? 0.0 : low * high / (w * high + (1.0 - w) * low);
  return uniaxial(w * low + (1.0 - w) * high, low * high == 0.0 ? 0.0 : series, n);
}

void expectTensorNear(const CellTensor& got, const CellTensor& want, double tolerance) {
  for (auto member : kTensorComponents) EXPECT_NEAR(got.*member, want.*member, tolerance);
}

TEST(InterfaceCells, FaceCellsGetTheLaminateAlongTheWallNormal) {
  const double turn = 30.0 * std::numbers::pi / 180.0;
  const float c = float(std::cos(turn)), s = float(std::sin(turn));
  struct Case {
    const char* name;
    Wall wall;
  };
  // A 0.17 m concrete wall through a 32 x 32 x 24 box, 1 m high (no horizontal face is cut).
  const Case cases[] = {
      {"along x", wall({-1, 0.803f}, {3, 0.803f}, 0.17f, 1.0f)},
      {"along y", wall({0.777f, -1}, {0.777f, 3}, 0.17f, 1.0f)},
      {"turned by 30 degrees",
       wall({0.8f - 2 * c, 0.8f - 2 * s}, {0.8f + 2 * c, 0.8f + 2 * s}, 0.17f, 1.0f)},
  };
  const Medium air{1.0, 0.0}, concrete{5.3, 0.08};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Project plan;
    plan.walls = {k.wall};
    // Starting 0.1 m below the floor puts the wall's bottom and its 1 m top on cell planes 2 and
    // 22, which leaves only vertical faces to cut cells.
    VolumeScene scene = gridScene({32, 32, 24}, {0, 0, -0.1f});
    VolumeStructureCells cells = rasterizeVolumeStructures(plan, scene, true, {}, nullptr);
    const CutMap map = collectInterfaceCuts(plan, scene);
    const std::vector<InterfaceCellRecord> records =
        buildInterfaceCells(plan, scene, cells, false, false);
    ASSERT_GT(records.size(), 100u);
    EXPECT_EQ(scene.planarInterfaceCells, records.size());
    EXPECT_EQ(scene.causalConductingCells, records.size());
    const double wx = double(k.wall.b.x) - k.wall.a.x, wy = double(k.wall.b.y) - k.wall.a.y;
    const double length = std::hypot(wx, wy);
    for (const InterfaceCellRecord& r : records) {
      // The cuts are sorted by cell index, which is what permits a binary search here.
      const auto cut = std::lower_bound(map.cuts.begin(), map.cuts.end(), r.index,
                                        [](const auto& e, uint64_t i) { return e.first < i; });
      ASSERT_TRUE(cut != map.cuts.end() && cut->first == r.index);
      // A face across a grid axis carries the number of that axis, and its normal is the unit
      // vector; a negative axis marks an oblique face with a normal of its own.
      std::array<double, 2> n{0.0, 0.0};
      if (cut->second.axis >= 0)
        n[size_t(cut->second.axis)] = 1.0;
      else
        n = cut->second.normal;
      // The low side is air where the cell lies on the face toward -n.
      const auto [x, y, z] = cut->second.cell;
      const double px = (x + 0.5) * kCell - k.wall.a.x, py = (y + 0.5) * kCell - k.wall.a.y;
      // The first quotient is the centre's signed distance from the wall's centreline; the second
      // is +1 or -1, depending on the side n points to. For the wall along x, the lower face at
      // 0.718 m cuts cell 14, whose centre at 0.725 m lies 0.078 m below the centreline: the
      // product is negative and the low side is air.
      const double across = (px * -wy + py * wx) / length * (n[0] * -wy + n[1] * wx) / length;
      const Medium& low = across < 0.0 ? air : concrete;
      const Medium& high = across < 0.0 ? concrete : air;
      const double w = cut->second.fraction;
      expectTensorNear(r.permittivity, laminate(low.epsilon, high.epsilon, w, n), 1e-5);
      expectTensorNear(r.conductivity, laminate(low.sigma, high.sigma, w, n), 1e-7);
      // Charge collects at a face between media whose ratios of permittivity to conductivity
      // differ, which adds one relaxation to the series; a boundary between equal layers has no
      // such entry.
      ASSERT_EQ(r.shared.size(), 1u);
      EXPECT_TRUE(r.local.empty());
      // The cell now holds the diagonal of its tensor and its in-plane term.
      EXPECT_FLOAT_EQ(cells.cells[r.index].epsilon[0], float(r.permittivity.xx));
      EXPECT_DOUBLE_EQ(cells.inPlane[r.index], r.permittivity.xy);
      EXPECT_EQ(cells.fallback[r.index], 0);
    }
  }
}

TEST(InterfaceCells, BoundaryBetweenEqualLayersLeavesTheirMedium) {
  // Two equal lossy layers meet 0.4 into a cell; their outer faces lie on cell planes.
  Project plan;
  // The outer faces at 0.7 and 0.9 m are cell planes 14 and 18. The layers of 0.07 and 0.13 m fill
  // the thickness, and their boundary lies inside a cell from whichever side they are counted: at
  // 15.4 or 16.6 cells.
  Wall w = wall({-1, 0.8f}, {3, 0.8f}, 0.2f, 1.0f);
  WallLayer layer;
  layer.thickness = 0.07f;
  layer.epsilon = 4.0f;
  layer.sigma = 0.03f;
  w.layers = {layer, layer};
  w.layers[1].thickness = 0.13f;
  plan.walls = {w};
  VolumeScene scene = gridScene({32, 32, 24}, {0, 0, -0.1f});
  VolumeStructureCells cells = rasterizeVolumeStructures(plan, scene, true, {}, nullptr);
  const std::vector<InterfaceCellRecord> records =
      buildInterfaceCells(plan, scene, cells, false, false);
  ASSERT_FALSE(records.empty());
  for (const InterfaceCellRecord& r : records) {
    // With 4 on both sides the parallel and series values coincide, 4 * 4 / 4 = 4, so the tensor
    // is isotropic whatever the share.
    expectTensorNear(r.permittivity, isotropicTensor(4.0), 1e-6);
    expectTensorNear(r.conductivity, isotropicTensor(0.03), 1e-9);
    EXPECT_TRUE(r.shared.empty());
    EXPECT_EQ(cells.fallback[r.index], 0);
  }
  EXPECT_EQ(scene.grid.poles, 0u);
}

TEST(InterfaceCells, CellsTheRasterAlreadyTreatedAreCountedOnce) {
  struct Case {
    const char* name;
    float sigma;
    bool rasterLaminates;
  };
  // The plan raster laminates lossless faces itself and leaves lossy ones to this pass.
  const Case cases[] = {{"lossless", 0.0f, true}, {"lossy", 0.05f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project plan;
    Wall w = wall({-1, 0.803f}, {3, 0.803f}, 0.17f, 1.0f);
    WallLayer layer;
    layer.thickness = 0.17f;
    layer.epsilon = 4.0f;
    layer.sigma = c.sigma;
    w.layers = {layer};
    plan.walls = {w};
    VolumeScene scene = gridScene({32, 32, 24}, {0, 0, -0.1f});
    VolumeStructureCells cells = rasterizeVolumeStructures(plan, scene, true, {}, nullptr);
    // Read before the pass runs, because buildInterfaceCells updates these same counters in the
    // scene.
    const uint64_t rasterPlanar = scene.planarInterfaceCells;
    const uint64_t rasterFallback = scene.fallbackInterfaceCells;
    EXPECT_EQ(rasterPlanar > 0, c.rasterLaminates);
    EXPECT_EQ(rasterFallback > 0, !c.rasterLaminates);
    const std::vector<InterfaceCellRecord> records =
        buildInterfaceCells(plan, scene, cells, false, false);
    EXPECT_EQ(records.empty(), c.rasterLaminates);
    // Every cut the raster left is taken over: its fallback count turns into planar cells.
    EXPECT_EQ(scene.fallbackInterfaceCells,
              c.rasterLaminates ? 0u : rasterFallback - records.size());
    EXPECT_EQ(scene.planarInterfaceCells, rasterPlanar + records.size());
  }
}

TEST(InterfaceCells, ConflictingCornerCellsFallBack) {
  // Two walls meet at a corner; their faces cut the shared cells at different fractions.
  Project plan;
  // Faces across x fall in cells 13 and 17 with fractions 0.92 and 0.32, faces across y in cells
  // 14 and 17 with 0.36 and 0.76, so the two directions meet in a few columns.
  plan.walls = {wall({0.2f, 0.803f}, {1.4f, 0.803f}, 0.17f, 1.0f),
                wall({0.781f, 0.2f}, {0.781f, 1.4f}, 0.17f, 1.0f)};
  plan.walls[1].id = "v";
  VolumeScene scene = gridScene({32, 32, 24}, {0, 0, -0.1f});
  VolumeStructureCells cells = rasterizeVolumeStructures(plan, scene, true, {}, nullptr);
  const CutMap map = collectInterfaceCuts(plan, scene);
  const std::vector<InterfaceCellRecord> records =
      buildInterfaceCells(plan, scene, cells, false, false);
  size_t conflicts = 0;
  for (const auto& [index, cut] : map.cuts) {
    if (!cut.conflict) continue;
    ++conflicts;
    // A cell claimed by two different cuts has no single laminate, so it stays flagged as a
    // fallback and gets no record.
    EXPECT_EQ(cells.fallback[index], 1);
    EXPECT_FALSE(std::any_of(records.begin(), records.end(),
                             [&](const InterfaceCellRecord& r) { return r.index == index; }));
  }
  EXPECT_GT(conflicts, 0u);
}

// Both scenes share the plan and the settings apart from smoothInterfaces, so comparing them
// isolates what the pass changes; with faces on cell planes that must be nothing.
TEST(InterfaceCells, WallOnCellPlanesLeavesNoInterfaceCells) {
  Project plan = boxEmitterPlan();
  plan.walls = {crossingWall()};
  VolumeStudySettings settings = boxSettings();
  const VolumeScene plain = buildVolumeScene(plan, settings);
  settings.smoothInterfaces = true;
  const VolumeScene smoothed = buildVolumeScene(plan, settings);
  EXPECT_EQ(smoothed.planarInterfaceCells, 0u);
  EXPECT_EQ(smoothed.fallbackInterfaceCells, 0u);
  EXPECT_EQ(smoothed.grid.cells, plain.grid.cells);
}

TEST(InterfaceCells, AStopRequestEndsThePass) {
  Project plan;
  plan.walls = {wall({-1, 0.803f}, {3, 0.803f}, 0.17f, 1.0f)};
  VolumeScene scene = gridScene({32, 32, 24}, {0, 0, -0.1f});
  VolumeStructureCells cells = rasterizeVolumeStructures(plan, scene, true, {}, nullptr);
  // The stop is requested before the call, so the result does not depend on timing; the pass has
  // to look at its token and leave by an exception.
  std::stop_source stop;
  stop.request_stop();
  try {
    buildInterfaceCells(plan, scene, cells, false, false, stop.get_token());
    ADD_FAILURE() << "the pass ran to its end";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Field construction cancelled.");
  }
}

}  // namespace
}  // namespace pelk
