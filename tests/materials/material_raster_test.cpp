/*
 * Checks how rasterizeMaterials turns the walls and furniture of a project into per-cell arrays of
 * permittivity, conductivity, plan tensor, conductor share and Debye weights. Tests lay a few
 * shapes over a small grid whose cell edges are known, then compare single cells with
 * area-weighted values worked out by hand. They cover which material wins an overlap, how
 * relaxation times share a limited set of slots, and how cells cut by a straight interface get a
 * direction-dependent tensor. The last tests exercise the parts separately: CoverageWalker against
 * coveredFraction, inPlaneTensor and interfaceMixture.
 */
#include "materials/material_raster.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <random>
#include <string>

#include "builders.hpp"
#include "materials/cell_coverage.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

// Slices are taken at the current receiver's height (1.2 m by default).
Wall wallAlongY(float x, float thickness, int32_t material, const char* id) {
  // The wall runs from y = -2 to 3, well past the 0 .. 1 m of the usual grid, so its ends do not
  // touch the cells and each row sees the same cut.
  return test::wall(id, {x, -2.0f}, {x, 3.0f}, {.thickness = thickness, .material = material});
}

// pos is the corner with the lowest x and y, not the centre. A height of 2 m makes the slice at
// receiver height pass through the box.
FurnitureObject box(PlanPoint pos, glm::vec2 size, float epsilon, float sigma = 0.0f) {
  FurnitureObject o;
  o.id = "o";
  o.pos = pos;
  o.size = size;
  o.height = 2.0f;
  o.epsilon = epsilon;
  o.sigma = sigma;
  return o;
}

// A grid of 8 x 8 cells of 0.125 m from the origin: binary-exact cell edges.
MaterialRaster raster8(const Project& p, bool interfaces = false, int32_t capacity = 8) {
  return rasterizeMaterials(p, {0.0f, 0.0f}, 0.125f, 0.125f, 8, 8, interfaces, capacity);
}

// Cells are stored row by row with x running fastest, so cell(3, 5) is 43.
int cell(int i, int j) { return j * 8 + i; }

TEST(MaterialRaster, EmptyProjectIsVacuum) {
  const MaterialRaster r = raster8(Project{}, true);
  ASSERT_EQ(r.epsilon.size(), 64u);
  for (size_t k = 0; k < 64; ++k) {
    EXPECT_EQ(r.epsilon[k], 1.0);
    EXPECT_EQ(r.tensorXX[k], 1.0);
    EXPECT_EQ(r.tensorYY[k], 1.0);
    EXPECT_EQ(r.tensorXY[k], 0.0);
    EXPECT_EQ(r.sigma[k], 0.0);
    EXPECT_EQ(r.conductor[k], 0.0);
    EXPECT_EQ(r.debyeWeights[k][0], 0.0f);
  }
  EXPECT_EQ(r.relaxationCount, 0);
  // The mask exists only when interface handling is requested. Without it the vector is empty and
  // must not be indexed.
  EXPECT_EQ(r.averagedMask.size(), 64u);
  EXPECT_TRUE(raster8(Project{}).averagedMask.empty());
}

TEST(MaterialRaster, BadArgumentsAreRefusedInOrder) {
  const Project p;
  const char* const capacity = "Raster relaxation capacity must be between one and eight";
  const char* const grid = "Invalid rectangular material grid";
  struct Case {
    const char* name;
    float dx;
    int32_t nx;
    int32_t capacity;
    const char* message;
  };
  // The first case breaks the capacity, dx and nx at once, which fixes the order: capacity is
  // checked before the grid. The last case expects an empty text, as nothing is thrown.
  const Case cases[] = {{"capacity 0 before a bad grid", 0.0f, 2049, 0, capacity},
                        {"capacity 9", 0.1f, 8, 9, capacity},
                        {"nx 2049", 0.1f, 2049, 4, grid},
                        {"nx 0", 0.1f, 0, 4, grid},
                        {"dx 0", 0.0f, 8, 4, grid},
                        {"dx NaN", NAN, 8, 4, grid},
                        {"valid", 0.1f, 8, 1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] {
                rasterizeMaterials(p, {0, 0}, c.dx, 0.1f, c.nx, 8, false, c.capacity);
              }),
              c.message);
  }
}

TEST(MaterialRaster, HalfCoveredCellGetsTheAreaWeightedMixture) {
  Project p;
  p.walls = {wallAlongY(0.5f, 0.125f, 2, "concrete")};  // covers x 0.4375 .. 0.5625
  const MaterialRaster r = raster8(p);
  // Cell 3 spans 0.375 .. 0.5 and cell 4 spans 0.5 .. 0.625, so the wall covers half of each.
  // Concrete's 5.3 then gives 1 + 4.3 * 0.5 = 3.15, and its conductivity is halved to 0.04.
  for (int i : {3, 4}) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(r.epsilon[cell(i, 5)], 1.0 + 4.3 * 0.5, 1e-6);
    EXPECT_NEAR(r.sigma[cell(i, 5)], 0.04, 1e-8);
    EXPECT_NEAR(r.tensorXX[cell(i, 5)], 3.15, 1e-6);
    EXPECT_NEAR(r.tensorYY[cell(i, 5)], 3.15, 1e-6);
    EXPECT_EQ(r.tensorXY[cell(i, 5)], 0.0);
  }
  EXPECT_EQ(r.epsilon[cell(2, 5)], 1.0);
  EXPECT_EQ(r.epsilon[cell(5, 5)], 1.0);
}

TEST(MaterialRaster, CoverageOfARotatedObjectIsItsArea) {
  // Exact coverage: the covered fractions of all cells add up to the footprint's area.
  Project p;
  // The footprint's centre is (0.45, 0.45) and its half diagonal 0.29 m, so it stays inside the 1
  // m grid at any yaw and no area is lost at the border.
  FurnitureObject o = box({0.2f, 0.3f}, {0.5f, 0.3f}, 3.0f, 0.02f);
  o.yaw = 30.0f;
  p.furniture = {o};
  const MaterialRaster r = raster8(p);
  double covered = 0.0;
  for (size_t k = 0; k < r.epsilon.size(); ++k) {
    // Inverts the mixing rule epsilon = 1 + (3 - 1) * f to recover the covered fraction of the
    // cell.
    const double f = (r.epsilon[k] - 1.0) / (3.0 - 1.0);
    EXPECT_NEAR(r.sigma[k], 0.02f * f, 1e-9);
    covered += f * 0.125 * 0.125;
  }
  // The turned corners are single precision and the clipper keeps seven decimals.
  EXPECT_NEAR(covered, 0.5 * 0.3, 5e-7);
}

TEST(MaterialRaster, OverlapsGoToTheStrongerMaterialOrTheAssembly) {
  struct Case {
    const char* name;
    float objectEpsilon;
    bool continuous;
    double overlapEpsilon;
  };
  // Cell 4 lies fully inside both shapes, and one material takes all of it instead of a mixture.
  // Concrete's 5.3 beats 2 and loses to 8, unless the wall is a continuous assembly, which wins
  // whatever the permittivities.
  const Case cases[] = {{"wall of higher static permittivity", 2.0f, false, 5.3f},
                        {"object of higher permittivity", 8.0f, false, 8.0f},
                        {"continuous assembly wins", 8.0f, true, 5.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    p.walls = {wallAlongY(0.5f, 0.25f, 2, "concrete")};  // x 0.375 .. 0.625
    p.walls[0].continuousAssembly = c.continuous;
    p.furniture = {box({0.5f, 0.0f}, {0.5f, 1.0f}, c.objectEpsilon)};  // x 0.5 .. 1.0
    const MaterialRaster r = raster8(p);
    EXPECT_NEAR(r.epsilon[cell(3, 2)], 5.3f, 1e-6);                // wall only
    EXPECT_NEAR(r.epsilon[cell(4, 2)], c.overlapEpsilon, 1e-6);    // overlap
    EXPECT_NEAR(r.epsilon[cell(6, 2)], c.objectEpsilon, 1e-6);     // object only
  }
}

TEST(MaterialRaster, AirLayersAreDroppedUnlessTheAssemblyIsContinuous) {
  for (bool continuous : {false, true}) {
    SCOPED_TRACE(continuous);
    Project p;
    Wall w = wallAlongY(0.5f, 0.375f, 2, "sandwich");  // x 0.3125 .. 0.6875
    w.layers = {test::layer(0.125f, 4.0f), test::layer(0.125f, 1.0f), test::layer(0.125f, 4.0f)};
    w.continuousAssembly = continuous;
    p.walls = {w};
    // With nothing else in the grid, dropped air and kept air look the same: cells 3 and 4 are
    // each half epsilon 4 and half vacuum, 2.5 apiece.
    const MaterialRaster bare = raster8(p);
    // The wall runs along +y, so its first layer lies on its right (+x) face.
    EXPECT_NEAR(bare.epsilon[cell(3, 4)] + bare.epsilon[cell(4, 4)], 2.0 + 2.0 * 1.5, 1e-6);
    // A box over the whole grid reveals the difference. Where the air layer is dropped the box
    // shows through and the cell becomes 0.5 * 4 + 0.5 * 2 = 3; a continuous assembly keeps its
    // air and the cell stays at 2.5.
    p.furniture = {box({0.0f, 0.0f}, {1.0f, 1.0f}, 2.0f)};
    const MaterialRaster r = raster8(p);
    // The air layer covers x 0.4375 .. 0.5625: half of cells 3 and 4.
    const double airPart = continuous ? 1.0 : 2.0;
    EXPECT_NEAR(r.epsilon[cell(3, 4)], 0.5 * 4.0 + 0.5 * airPart, 1e-6);
    EXPECT_NEAR(r.epsilon[cell(4, 4)], 0.5 * 4.0 + 0.5 * airPart, 1e-6);
    EXPECT_NEAR(r.epsilon[cell(0, 4)], 2.0, 1e-6);
  }
}

TEST(MaterialRaster, DebyeSlotsAreSharedAndCapped) {
  auto dispersiveWall = [](float x, float tau, const char* id) {
    Wall w = wallAlongY(x, 0.125f, 0, id);
    WallLayer l = test::layer(0.125f, 3.0f);
    l.debyeDelta = 2.0f;
    l.debyeTauNs = tau;
    w.layers = {l};
    return w;
  };
  Project p;
  // Walls a to d fill columns 0, 2, 4 and 6. They bring three distinct times, as a and c share 0.1
  // ns, which just fits the capacity of 3. The wall at x = 5 misses the grid, so its 0.4 ns must
  // not take a slot.
  p.walls = {dispersiveWall(0.0625f, 0.1f, "a"), dispersiveWall(0.3125f, 0.2f, "b"),
             dispersiveWall(0.5625f, 0.1f, "c"), dispersiveWall(0.8125f, 0.3f, "d"),
             dispersiveWall(5.0f, 0.4f, "outside")};
  const MaterialRaster r = raster8(p, false, 3);
  ASSERT_EQ(r.relaxationCount, 3);
  // Classes are laid down from the largest key: equal materials, larger times first.
  EXPECT_EQ(r.relaxationTimes[0], 0.3f);
  EXPECT_EQ(r.relaxationTimes[1], 0.2f);
  EXPECT_EQ(r.relaxationTimes[2], 0.1f);
  // Slots past relaxationCount stay zero.
  EXPECT_EQ(r.relaxationTimes[3], 0.0f);
  EXPECT_FLOAT_EQ(r.debyeWeights[cell(0, 3)][2], 2.0f);  // wall a, slot of 0.1 ns
  EXPECT_FLOAT_EQ(r.debyeWeights[cell(4, 3)][2], 2.0f);  // wall c shares it
  EXPECT_FLOAT_EQ(r.debyeWeights[cell(2, 3)][1], 2.0f);
  EXPECT_EQ(r.debyeWeights[cell(2, 3)][2], 0.0f);
  EXPECT_NEAR(r.epsilon[cell(2, 3)], 3.0, 1e-6);  // the isotropic value is the high-frequency one

  // Column 7 adds a fourth distinct time, one more than the capacity.
  p.walls.push_back(dispersiveWall(0.9375f, 0.5f, "e"));
  EXPECT_EQ(messageOf<MaterialCapacityError>([&] { raster8(p, false, 3); }),
            "Sampled field slice exceeds its 3 distinct Debye relaxation times.");
  // The same error must also be catchable as std::runtime_error, so MaterialCapacityError has to
  // stay derived from it.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { raster8(p, false, 3); }),
            "Sampled field slice exceeds its 3 distinct Debye relaxation times.");
  EXPECT_NO_THROW(raster8(p, false, 4));
}

TEST(MaterialRaster, DirectionalLayersGiveTheirRotatedTensor) {
  Project p;
  Wall w = wallAlongY(0.5f, 0.25f, 0, "tensor");  // x 0.375 .. 0.625
  WallLayer l = test::layer(0.25f, 2.0f);
  l.epsilonX = 6.0f;
  l.epsilonY = 2.0f;
  // The angle counts from the plan's x axis and not from the wall, which runs along y: at 90
  // degrees epsilonX = 6 lands in yy. The isotropic epsilon is still the layer's own 2.
  l.tensorAngle = 90.0f;
  w.layers = {l};
  p.walls = {w};
  const MaterialRaster r = raster8(p);
  const int k = cell(3, 2);  // fully covered
  EXPECT_NEAR(r.tensorXX[k], 2.0, 1e-9);
  EXPECT_NEAR(r.tensorYY[k], 6.0, 1e-9);
  EXPECT_NEAR(r.tensorXY[k], 0.0, 1e-9);
  EXPECT_NEAR(r.epsilon[k], 2.0, 1e-9);
}

TEST(MaterialRaster, StraightInterfaceGivesTheLaminateTensor) {
  // Material from x = 0.5625 on: the cells of column 4 are cut in half along y.
  Project p;
  p.furniture = {box({0.5625f, -1.0f}, {2.0f, 3.0f}, 4.0f)};
  const MaterialRaster r = raster8(p, true);
  for (int j = 0; j < 8; ++j) {
    SCOPED_TRACE(j);
    const int k = cell(4, j);
    // Half vacuum and half epsilon 4: 1 / (0.5 / 1 + 0.5 / 4) = 1.6 across and 0.5 * 1 + 0.5 * 4 =
    // 2.5 along. The scalar epsilon keeps the arithmetic mean.
    EXPECT_NEAR(r.tensorXX[k], 1.6, 1e-9);  // across the layers: harmonic mean
    EXPECT_NEAR(r.tensorYY[k], 2.5, 1e-9);  // along them: arithmetic mean
    EXPECT_NEAR(r.tensorXY[k], 0.0, 1e-12);
    EXPECT_NEAR(r.epsilon[k], 2.5, 1e-9);
    EXPECT_EQ(r.averagedMask[k], 0);
    EXPECT_NEAR(r.tensorXX[cell(6, j)], 4.0, 1e-12);  // inside: untouched
  }
  EXPECT_EQ(r.interfaceCells, 8);
  EXPECT_EQ(r.averagedCells, 0);

  const MaterialRaster plain = raster8(p, false);
  // Without interface handling both directions get the arithmetic mean.
  EXPECT_NEAR(plain.tensorXX[cell(4, 0)], 2.5, 1e-9);
  EXPECT_EQ(plain.interfaceCells, 0);
}

TEST(MaterialRaster, LossyCellsAndCornersKeepThePlainAverage) {
  Project lossy;
  lossy.furniture = {box({0.5625f, -1.0f}, {2.0f, 3.0f}, 4.0f, 0.01f)};
  const MaterialRaster r = raster8(lossy, true);
  // Conductivity rules out the laminate tensor, so the eight cut cells are flagged in the mask and
  // counted as averaged instead.
  EXPECT_EQ(r.interfaceCells, 0);
  EXPECT_EQ(r.averagedCells, 8);
  EXPECT_EQ(r.averagedMask[cell(4, 3)], 1);
  EXPECT_NEAR(r.tensorXX[cell(4, 3)], 2.5, 1e-9);

  Project corner;
  corner.furniture = {box({0.5625f, 0.5625f}, {2.0f, 2.0f}, 4.0f)};
  const MaterialRaster c = raster8(corner, true);
  // Cell (4, 4) holds the corner and is a quarter covered. Two edges meet in it, so it has no
  // single interface normal. The cut cells in rows 5 to 7 and columns 5 to 7 still see one
  // straight edge each.
  EXPECT_EQ(c.averagedMask[cell(4, 4)], 1);
  EXPECT_EQ(c.averagedCells, 1);
  EXPECT_EQ(c.interfaceCells, 3 + 3);  // the rest of the two edges
  EXPECT_NEAR(c.epsilon[cell(4, 4)], 1.0 + 3.0 * 0.25, 1e-9);
}

TEST(MaterialRaster, InterfaceBetweenTwoMaterialsUsesBoth) {
  // Two touching objects, epsilon 4 left and 2 right of x = 0.5625, no air in the cut cells.
  Project p;
  p.furniture = {box({-1.0f, -1.0f}, {1.5625f, 3.0f}, 4.0f), box({0.5625f, -1.0f}, {2.0f, 3.0f}, 2.0f)};
  const MaterialRaster r = raster8(p, true);
  const int k = cell(4, 2);
  // About 2.667 across and 3 along. Vacuum must not enter the mixture, since the two boxes
  // together fill the cell.
  EXPECT_NEAR(r.tensorXX[k], 1.0 / (0.5 / 4.0 + 0.5 / 2.0), 1e-9);
  EXPECT_NEAR(r.tensorYY[k], 3.0, 1e-9);
  EXPECT_EQ(r.interfaceCells, 8);
}

TEST(MaterialRaster, PerfectConductorsFillOnlyTheirOwnChannel) {
  Project p;
  FurnitureObject metal = box({0.25f, 0.25f}, {0.375f, 0.3125f}, 2.0f, 0.5f);
  metal.perfectConductor = true;
  p.furniture = {metal};
  const MaterialRaster r = raster8(p, true);
  // The box covers x 0.25 .. 0.625 and y 0.25 .. 0.5625, so cell (2, 2) lies fully inside it.
  EXPECT_EQ(r.conductor[cell(2, 2)], 1.0);
  EXPECT_NEAR(r.conductor[cell(2, 4)], 0.5, 1e-12);  // y 0.5 .. 0.5625 of 0.5 .. 0.625
  EXPECT_EQ(r.conductor[cell(1, 2)], 0.0);
  // The box has epsilon 2 and sigma 0.5, but a perfect conductor leaves neither in the other
  // arrays, and its edges are not counted as interfaces.
  for (size_t k = 0; k < r.epsilon.size(); ++k) {
    EXPECT_EQ(r.epsilon[k], 1.0);
    EXPECT_EQ(r.sigma[k], 0.0);
    EXPECT_EQ(r.tensorXX[k], 1.0);
  }
  EXPECT_EQ(r.interfaceCells + r.averagedCells, 0);
}

TEST(MaterialRaster, SquareGridIsTheRectangularOneWithEqualCounts) {
  Project p;
  p.walls = {wallAlongY(0.5f, 0.2f, 1, "brick")};
  // Different dx and dy show that only the counts are equal, not the cell sides.
  const MaterialRaster a = rasterizeSquareMaterials(p, {0.1f, -0.2f}, 0.1f, 0.05f, 12, false, 2);
  const MaterialRaster b = rasterizeMaterials(p, {0.1f, -0.2f}, 0.1f, 0.05f, 12, 12, false, 2);
  EXPECT_EQ(a.epsilon, b.epsilon);
}

TEST(CellCoverage, WalkerAgreesWithDirectClippingOfEveryCell) {
  // Random star-shaped outlines, some of them reversed (holes), on a grid they partly leave.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // The grid spans x -0.3 .. 1.31 and y 0.2 .. 1.75, while centres reach 1.5 and 1.9 and radii up
  // to 0.65, so some outlines cross its border.
  const CoverageGrid grid{-0.3, 0.2, 0.07, 0.05, 23, 31};
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    const glm::dvec2 centre{u(rng) * 1.8 - 0.3, u(rng) * 1.8 + 0.1};
    const int points = 3 + trial % 9;
    Outline outline;
    for (int k = 0; k < points; ++k) {
      // Each angle stays in the first 80 % of its own sector, so the angles strictly increase and
      // the sides do not cross.
      const double a = 6.283185307179586 * (k + 0.8 * u(rng)) / points;
      const double radius = 0.05 + 0.6 * u(rng);
      outline.push_back(centre + radius * glm::dvec2(std::cos(a), std::sin(a)));
    }
    if (trial % 3 == 0) std::reverse(outline.begin(), outline.end());
    std::vector<double> walked(grid.nx * grid.ny, 0.0);
    CoverageWalker walker(grid);
    // Fractions are summed per cell. A reversed outline must give the same sign here as in
    // coveredFraction.
    walker.walk(outline, false, [&](const CellCover& c) { walked[c.index] += c.fraction; });
    for (int j = 0; j < grid.ny; ++j) {
      for (int i = 0; i < grid.nx; ++i) {
        const double direct = coveredFraction(
            outline, {grid.x0 + i * grid.dx, grid.y0 + j * grid.dy}, grid.dx, grid.dy);
        ASSERT_NEAR(walked[j * grid.nx + i], direct, 1e-12) << i << "," << j;
      }
    }
  }
}

TEST(InPlaneTensor, RotatesThePrincipalAxes) {
  struct Case {
    double a, b, theta, xx, xy, yy;
  };
  // xx is a cos^2 + b sin^2 and xy is (a - b) sin cos. At 45 degrees 4 and 1 give 2.5 and 1.5; the
  // positive xy fixes the turn as counter-clockwise. Equal principal values are unaffected by any
  // angle.
  const Case cases[] = {{4, 1, 0, 4, 0, 1}, {4, 1, 90, 1, 0, 4}, {4, 1, 45, 2.5, 1.5, 2.5},
                        {3, 3, 17, 3, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theta);
    const PlanTensor t = inPlaneTensor(c.a, c.b, c.theta);
    EXPECT_NEAR(t.xx, c.xx, 1e-12);
    EXPECT_NEAR(t.xy, c.xy, 1e-12);
    EXPECT_NEAR(t.yy, c.yy, 1e-12);
  }
  // Principal values must be strictly positive and the angle a number.
  for (auto [a, b, theta] : {std::tuple{0.0, 1.0, 0.0}, {1.0, -1.0, 0.0}, {1.0, 1.0, NAN}}) {
    EXPECT_EQ(messageOf<std::runtime_error>([&] { inPlaneTensor(a, b, theta); }),
              "Invalid principal tensor values or orientation");
  }
}

TEST(InterfaceMixture, ObliqueLaminateIsSeriesAcrossAndParallelAlong) {
  const glm::dvec2 n = glm::normalize(glm::dvec2(1.0, 2.0));
  // The normal is passed with length 3, so the function has to normalise it. Each entry holds xx,
  // xy, yy and the fraction.
  const PlanTensor t = interfaceMixture({{6, 0, 6, 0.25}, {2, 0, 2, 0.75}}, 3.0 * n);
  const double across = n.x * n.x * t.xx + 2 * n.x * n.y * t.xy + n.y * n.y * t.yy;
  const glm::dvec2 s{-n.y, n.x};
  const double along = s.x * s.x * t.xx + 2 * s.x * s.y * t.xy + s.y * s.y * t.yy;
  // The normal and the interface direction are the principal axes of a laminate, so the tensor
  // must not mix them. The two values are 2.4 across and 3 along.
  const double coupling = n.x * s.x * t.xx + (n.x * s.y + n.y * s.x) * t.xy + n.y * s.y * t.yy;
  EXPECT_NEAR(across, 1.0 / (0.25 / 6 + 0.75 / 2), 1e-12);
  EXPECT_NEAR(along, 0.25 * 6 + 0.75 * 2, 1e-12);
  EXPECT_NEAR(coupling, 0.0, 1e-12);
}

TEST(InterfaceMixture, BadMixturesAreRefused) {
  const char* const normal = "Invalid interface normal or empty mixture";
  const char* const passive = "Invalid passive interface mixture";
  const char* const sum = "Interface fractions must sum to one";
  struct Case {
    const char* name;
    std::vector<MixtureEntry> entries;
    glm::dvec2 n;
    const char* message;
  };
  // The negative fractions still sum to one, so only the sign check can catch them. The singular
  // tensor has positive diagonal values but a determinant of 2 * 2 - 2 * 2 = 0.
  const Case cases[] = {
      {"empty", {}, {1, 0}, normal},
      {"zero normal", {{2, 0, 2, 1}}, {0, 0}, normal},
      {"NaN normal", {{2, 0, 2, 1}}, {NAN, 0}, normal},
      {"negative fraction", {{2, 0, 2, 1.5}, {1, 0, 1, -0.5}}, {1, 0}, passive},
      {"singular tensor", {{2, 2, 2, 1}}, {1, 0}, passive},
      {"non-positive xx", {{0, 0, 2, 1}}, {1, 0}, passive},
      {"fractions 0.9", {{2, 0, 2, 0.5}, {1, 0, 1, 0.4}}, {1, 0}, sum},
      {"valid", {{2, 0, 2, 0.5}, {1, 0, 1, 0.5}}, {0, 1}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { interfaceMixture(c.entries, c.n); }),
              c.message);
  }
}

}  // namespace
}  // namespace pelk
