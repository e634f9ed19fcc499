/*
 * Checks how flat horizontal faces inside a cell layer become layered materials, and where the
 * relaxation terms this creates are stored. The order matters: rasterizeVolumeStructures first
 * fills the cells with averages, then smoothHorizontalInterfaces changes those same cells and the
 * scene's counters and returns records for cells that keep terms of their own. The later tests
 * call fitInterfaceResponse directly, which places terms in the grid's shared times or with the
 * cell, and dispersiveInterfaceTensor, which yields a material only when a pair of media needs
 * such terms.
 */
#include "volume/horizontal_interfaces.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "volume/interface_response.hpp"
#include "volume/structure_raster.hpp"

namespace pelk {
namespace {

// 12 cells of 0.125 m from (-0.25, -0.25, -0.5): cell layer 8 spans heights 0.5 to 0.625 m.
constexpr int32_t kCells = 12;
constexpr int32_t kCutLayer = 8;

VolumeScene slabScene() {
  VolumeScene scene;
  scene.grid = makeVolumeGrid({kCells, kCells, kCells}, {0.125f, 0.125f, 0.125f}, 1.0f, false, 2);
  scene.origin = {-0.25f, -0.25f, -0.5f};
  return scene;
}

// A slab over the whole box from `bottom` to `top`.
Project slabPlan(float bottom, float top, float epsilon, float sigma) {
  // The slab reaches from -1.0 to 2.5 m while the box ends at 1.25 m, so its sides cut no cell;
  // only its top and bottom can.
  Project plan;
  FurnitureObject slab;
  slab.id = "slab";
  slab.pos = {-1.0f, -1.0f};
  slab.size = {3.5f, 3.5f};
  slab.elevation = bottom;
  slab.height = top - bottom;
  slab.epsilon = epsilon;
  slab.sigma = sigma;
  plan.furniture = {slab};
  return plan;
}

// x runs fastest: cell (5, 4, 8) is 5 + 12 x (4 + 12 x 8) = 1205.
size_t cellIndex(int32_t i, int32_t j, int32_t k) {
  return size_t(i) + size_t(kCells) * (size_t(j) + size_t(kCells) * size_t(k));
}

TEST(HorizontalInterfaces, SlabTopInsideALayerGivesItsInteriorCellsTheLaminate) {
  struct Case {
    const char* name;
    float bottom, top, epsilon, sigma;
    bool fullGridTimes, localPoles;
    uint64_t planar, fallback, capacity, ownTermCells;
    // With a fill of 0.3 the in-plane value mixes in parallel and the vertical one in series. For
    // epsilon 4 that is 0.3 x 4 + 0.7 = 1.9 and 1 / (0.3 / 4 + 0.7) = 4 / 3.1. Conductivity is 0.3
    // x 0.05 = 0.015 in the plane and 0 vertically, because the air part blocks the current.
    double xx, zz, sigmaXX;  // expected laminate of the interior cells; 0: keep the average
  };
  // The slab's top lies 0.3 of a cell above the bottom of layer 8, air above it.
  const float top = 0.5375f;
  // The count of 100 is the 10 x 10 cells left when the rim of the 12 x 12 layer is taken off. In
  // the last two rows the slab is thinner than one cell, so its cells keep the average and are not
  // counted as fallbacks.
  const Case cases[] = {
      {"dielectric", 0.0f, top, 2.0f, 0.0f, false, false, 100, 0, 0, 0, 1.3, 1.0 / 0.85, 0.0},
      {"lossy", 0.0f, top, 4.0f, 0.05f, false, false, 100, 0, 0, 0, 1.9, 4.0 / 3.1, 0.015},
      {"lossy, grid times full", 0.0f, top, 4.0f, 0.05f, true, false, 0, 100, 100, 0, 0, 0, 0},
      {"lossy, own terms", 0.0f, top, 4.0f, 0.05f, true, true, 100, 0, 0, 100, 1.9, 4.0 / 3.1,
       0.015},
      {"slab thinner than a cell", 0.51f, top, 2.0f, 0.0f, false, false, 0, 0, 0, 0, 0, 0, 0},
      {"bottom in the layer below", 0.45f, top, 2.0f, 0.0f, false, false, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Project plan = slabPlan(c.bottom, c.top, c.epsilon, c.sigma);
    VolumeScene scene = slabScene();
    // All eight times are taken, so the relaxation of a lossy slab against air finds no free slot:
    // the cells fall back unless they may keep own terms.
    if (c.fullGridTimes) {
      scene.grid.poles = 8;
      scene.grid.tau = {1, 2, 3, 4, 5, 6, 7, 8};
    }
    VolumeStructureCells cells = rasterizeVolumeStructures(plan, scene, true, {}, nullptr);
    const VolumeStructureCells raster = cells;
    // Rasterizing may already have counted interfaces, so the checks below use the increase.
    const uint64_t rasterPlanar = scene.planarInterfaceCells;
    const uint64_t rasterFallback = scene.fallbackInterfaceCells;
    VolumeStudySettings settings;
    settings.localInterfacePoles = c.localPoles;
    const std::vector<InterfaceCellRecord> own =
        smoothHorizontalInterfaces(plan, scene, cells, settings, {});
    EXPECT_EQ(scene.planarInterfaceCells - rasterPlanar, c.planar);
    EXPECT_EQ(scene.fallbackInterfaceCells - rasterFallback, c.fallback);
    EXPECT_EQ(scene.relaxationCapacityFallbacks, c.capacity);
    EXPECT_EQ(own.size(), c.ownTermCells);
    for (int32_t k = 0; k < kCells; ++k)
      for (int32_t j = 0; j < kCells; ++j)
        for (int32_t i = 0; i < kCells; ++i) {
          const size_t e = cellIndex(i, j, k);
          // Rim cells lack a lateral neighbour on at least one side and must keep their raster
          // average.
          const bool interior =
              k == kCutLayer && i > 0 && j > 0 && i + 1 < kCells && j + 1 < kCells;
          if (!interior || c.xx == 0.0) {
            EXPECT_EQ(cells.cells[e], raster.cells[e]) << i << " " << j << " " << k;
            continue;
          }
          const VolumeCellMaterial& m = cells.cells[e];
          EXPECT_NEAR(m.epsilon[0], c.xx, 1e-6);
          EXPECT_NEAR(m.epsilon[1], c.xx, 1e-6);
          EXPECT_NEAR(m.epsilon[2], c.zz, 1e-6);
          EXPECT_NEAR(m.sigma[0], c.sigmaXX, 1e-8);
          EXPECT_NEAR(m.sigma[2], 0.0, 1e-8);
          EXPECT_EQ(cells.inPlane[e], 0.0);
        }
    for (const InterfaceCellRecord& r : own) {
      EXPECT_EQ(r.index / size_t(kCells * kCells), size_t(kCutLayer));
      ASSERT_EQ(r.local.size(), 1u);
      EXPECT_TRUE(r.shared.empty());
    }
  }
}

TEST(HorizontalInterfaces, CellsBesideAWallOnTheSlabFallBack) {
  Project plan = slabPlan(0.0f, 0.5375f, 2.0f, 0.0f);
  Wall wall;
  wall.id = "w";
  wall.a = {-1.0f, 0.5f};
  wall.b = {2.0f, 0.5f};
  wall.thickness = 0.25f;
  wall.height = 1.2f;
  wall.material = 3;
  plan.walls = {wall};
  VolumeScene scene = slabScene();
  VolumeStructureCells cells = rasterizeVolumeStructures(plan, scene, true, {}, nullptr);
  const uint64_t rasterFallback = scene.fallbackInterfaceCells;
  smoothHorizontalInterfaces(plan, scene, cells, VolumeStudySettings{}, {});
  // The wall fills rows 5 and 6 above and below the slab's top, so they hold no interface; rows 4
  // and 7 see it in their lateral neighbourhood.
  for (int32_t j = 1; j + 1 < kCells; ++j) {
    const bool beside = j == 4 || j == 7;
    EXPECT_EQ(cells.fallback[cellIndex(5, j, kCutLayer)], beside ? 1 : 0) << j;
  }
  // Two rows of 10 interior columns each.
  EXPECT_EQ(scene.fallbackInterfaceCells - rasterFallback, 20u);
}

CausalMaterial oneTerm(double tauNs, double strength = 0.5) {
  CausalMaterial m;
  m.permittivity = isotropicTensor(2.0);
  m.susceptibility[0] = isotropicTensor(strength);
  m.tauNs[0] = tauNs;
  m.poleCount = 1;
  return m;
}

// A term uses a grid time that matches it, or else takes a free slot. With the grid full, local
// keeps the term with the cell, bounded tries a refit on the existing times, and with neither the
// fit is refused with status 1. Status 2 marks a time that cannot be used.
TEST(InterfaceFit, TermsJoinTheGridTimesOrStayWithTheCell) {
  struct Case {
    const char* name;
    CausalMaterial medium;
    uint32_t gridTimes;  // the grid holds 1, 2, ... ns
    bool bounded, local;
    bool accepted;
    int32_t status;
    uint32_t polesAfter;
    int32_t used;
    size_t ownTerms;
    bool refit;
  };
  CausalMaterial twoAtOneTime = oneTerm(0.05);
  // Terms that share a time are merged into one slot with their strengths summed, here 0.5 + 0.25
  // = 0.75.
  twoAtOneTime.susceptibility[1] = isotropicTensor(0.25);
  twoAtOneTime.tauNs[1] = 0.05;
  twoAtOneTime.poleCount = 2;
  // 1e-50 becomes zero as a float, so it cannot join the grid's times, but an own term holds its
  // time in double and keeps it. A negative time is refused even there.
  const Case cases[] = {
      {"time on the grid", oneTerm(3.0), 4, false, false, true, 0, 4, 1, 0, false},
      {"new time with room", oneTerm(0.05), 4, false, false, true, 0, 5, 1, 0, false},
      {"two terms of one time", twoAtOneTime, 0, false, false, true, 0, 1, 1, 0, false},
      {"grid full", oneTerm(0.05), 8, false, false, false, 1, 8, 0, 0, false},
      {"grid full, own terms", oneTerm(0.05), 8, false, true, true, 0, 8, 0, 1, false},
      {"grid full, refit near a grid time", oneTerm(3.0005, 0.01), 8, true, false, true, 0, 8, 8, 0,
       true},
      {"grid full, refit far from the times", oneTerm(0.001, 5.0), 8, true, false, false, 1, 8, 0,
       0, false},
      {"time beyond single precision", oneTerm(1e-50), 0, false, false, false, 2, 0, 0, 0, false},
      {"time beyond single precision, own terms", oneTerm(1e-50), 0, false, true, true, 0, 0, 0, 1,
       false},
      {"negative time", oneTerm(-1.0), 0, false, true, false, 2, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeGrid grid;
    grid.poles = c.gridTimes;
    for (uint32_t k = 0; k < c.gridTimes; ++k) grid.tau[k] = float(k + 1);
    // The times are shared by the whole grid, so a fit may append one but must not alter those
    // already stored.
    const std::array<float, kMaxVolumePoles> before = grid.tau;
    const InterfaceFit fit = fitInterfaceResponse(grid, c.medium, c.bounded, c.local);
    EXPECT_EQ(fit.accepted, c.accepted);
    EXPECT_EQ(fit.status, c.status);
    EXPECT_EQ(grid.poles, c.polesAfter);
    for (uint32_t k = 0; k < c.gridTimes; ++k) EXPECT_EQ(grid.tau[k], before[k]);
    EXPECT_EQ(fit.response.used, c.used);
    EXPECT_EQ(fit.response.local.size(), c.ownTerms);
    EXPECT_EQ(fit.response.responseBound > 0.0, c.refit);
    EXPECT_LE(fit.response.responseBound, kMaxInterfaceRefitError);
    if (c.used == 1 && !c.refit) {
      const int32_t slot = fit.response.slot[0];
      // 0.05 is not exact in single precision: the fit reports the grid's rounded time, which
      // matches the medium's only once that is rounded too.
      EXPECT_EQ(fit.response.tauNs[0], double(grid.tau[size_t(slot)]));
      EXPECT_FLOAT_EQ(float(grid.tau[size_t(slot)]), float(c.medium.tauNs[0]));
      double total = 0.0;
      for (uint32_t k = 0; k < c.medium.poleCount; ++k) total += c.medium.susceptibility[k].xx;
      EXPECT_DOUBLE_EQ(fit.response.susceptibility[0].xx, total);
    }
    if (c.ownTerms == 1) {
      EXPECT_EQ(fit.response.local[0].tauNs, c.medium.tauNs[0]);
      EXPECT_EQ(fit.response.local[0].susceptibility, c.medium.susceptibility[0]);
    }
  }
  CausalMaterial tooMany;
  tooMany.poleCount = 18;
  VolumeGrid grid;
  EXPECT_THROW(fitInterfaceResponse(grid, tooMany, false, false), std::invalid_argument);
}

// Glass has conductivity but no debye term and gets no result. The metal carries the same debye
// term as the relaxing medium, so its refusal comes from the conductor mask.
TEST(InterfaceFit, DispersiveTreatmentOnlyForRelaxingMediaWithoutMetal) {
  VolumeGrid grid;
  grid.poles = 1;
  grid.tau[0] = 0.05f;
  VolumeCellMaterial air, glass, relaxing, metal;
  glass.epsilon = {6.3f, 6.3f, 6.3f};
  glass.sigma = {0.012f, 0.012f, 0.012f};
  relaxing.epsilon = {4.0f, 4.0f, 4.0f};
  relaxing.debye[0] = {1.5f, 1.5f, 1.5f};
  metal.conductor = 7;
  metal.debye[0] = {1.5f, 1.5f, 1.5f};
  const std::array<double, 3> up{0.0, 0.0, 1.0};
  EXPECT_FALSE(dispersiveInterfaceTensor(grid, glass, 0.0, air, 0.0, up, 0.3));
  EXPECT_FALSE(dispersiveInterfaceTensor(grid, metal, 0.0, air, 0.0, up, 0.3));
  // In-plane anisotropy takes the tensor route; both routes see the term.
  for (double inPlane : {0.0, 0.4}) {
    SCOPED_TRACE(inPlane);
    const std::optional<CausalMaterial> m =
        dispersiveInterfaceTensor(grid, relaxing, inPlane, air, 0.0, up, 0.3);
    ASSERT_TRUE(m);
    EXPECT_GE(m->poleCount, 1u);
    // Along the interface the permittivities mix in parallel.
    EXPECT_NEAR(m->permittivity.xx, 0.3 * 4.0 + 0.7, 1e-9);
  }
  // One more than the eight time slots a grid can fill.
  grid.poles = 9;
  EXPECT_THROW(dispersiveInterfaceTensor(grid, relaxing, 0.0, air, 0.0, up, 0.3),
               std::invalid_argument);
}

}  // namespace
}  // namespace pelk
