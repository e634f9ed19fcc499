/*
 * Exercises the CPU side of a volume view that fills a plan with cells, stores up to eight radio
 * paths per cell and turns them into animated particles. The project and view go through
 * architecturalParameters, which fixes the box and the cell grid. Those parameters drive the
 * direct and secondary path steps, and computeArchitecturalCache joins them into records that must
 * match tracePaths. Time, wave spacing and opacity matter only to animateArchitecturalCell, so the
 * cache identity leaves them out. The tests edit their own copies of the project and share no
 * mutable state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "builders.hpp"
#include "model/physical_constants.hpp"
#include "platform/worker_pool.hpp"
#include "radio/path_delay.hpp"
#include "radio/segment_losses.hpp"
#include "render/architectural_volume_cpu.hpp"

namespace pelk {
namespace {

// Four walls around (0, 0) .. (10, 8), 2.7 m under a 2.7 m ceiling, the emitter inside.
Project closedRoom() {
  Project p;
  // With horizontal surfaces on, surfaceHeight tops the box at 2.7 m; with them off the highest
  // wall does, which the "no ceiling" case uses.
  p.horizontalSurfaces = true;
  p.surfaceHeight = 2.7f;
  // The order fixes the reflector indices 0 to 3, so a wall added by a test becomes index 4. The
  // end points matter too: an opening's centre is a fraction of the way from the first point to
  // the second.
  p.walls.push_back(test::concreteWall("south", {0.0f, 0.0f}, {10.0f, 0.0f}, 2.5f));
  p.walls.push_back(test::concreteWall("east", {10.0f, 0.0f}, {10.0f, 8.0f}, 2.7f));
  p.walls.push_back(test::concreteWall("north", {10.0f, 8.0f}, {0.0f, 8.0f}, 2.7f));
  p.walls.push_back(test::concreteWall("west", {0.0f, 8.0f}, {0.0f, 0.0f}, 2.6f));
  p.primarySource.pos = {3.1f, 2.7f};
  p.primarySource.height = 1.4f;
  return p;
}

// The position is a fraction of the box along the cut axis, not metres: 0.25 across x gives -0.1 +
// 0.25 * 10.2 = 2.45.
SceneRenderView volumeView(int32_t detail, SceneSection section = SceneSection::off,
                           float position = 0.5f) {
  SceneRenderView v;
  v.architecturalVolume = true;
  v.architecturalDetail = detail;
  v.section = section;
  v.sectionPosition = position;
  return v;
}

// Wider than the walls' own box of -0.1 to 10.1 by -0.1 to 8.1, so a result built from these
// bounds cannot be mistaken for one built from the walls. They are taken as they are, without the
// 0.1 m margin.
const std::array<float, 4> kBounds = {-1.0f, -1.0f, 11.0f, 9.0f};

TEST(ArchitecturalParameters, BoxAndCellsOfKnownPlansAndDetails) {
  Project open = closedRoom();
  open.horizontalSurfaces = false;
  open.walls[1].height = 3.2f;  // without a ceiling the highest wall tops the box
  Project outside = closedRoom();
  outside.primarySource.pos = {13.0f, 4.0f};  // an emitter beyond the walls widens the plan
  Project empty = closedRoom();
  empty.walls.clear();
  empty.primarySource.pos = {20.0f, 20.0f};  // without walls it does not widen the bounds
  Project flat = closedRoom();
  // A diagonal wall stretches the plan to 100.2 m both ways while the box is only 0.14 m high. One
  // layer of 64 x 64 cells then uses the 4096 budget exactly.
  flat.walls = {test::concreteWall("long", {0.0f, 0.0f}, {100.0f, 100.0f})};
  flat.primarySource.pos = {50.0f, 50.0f};
  flat.surfaceHeight = 0.1f;  // the top stays at 0.2 m: one cell high, too many across

  struct Case {
    const char* name;
    // Points at the local projects above, which must outlive the table.
    const Project* project;
    SceneRenderView view;
    std::array<float, 3> low, high;
    std::array<std::uint32_t, 3> cells;
  };
  using enum SceneSection;
  const Project room = closedRoom();
  // The box reaches 0.1 m past the wall ends and stays 0.03 m clear of the floor and the top,
  // hence 2.7 - 0.03 = 2.67. A section shrinks its axis to a slab 0.001 m thick with a single
  // cell, and the freed budget refines the other two: 71 x 57 cells in the plane against 27 x 21
  // per layer in the volume.
  const Case cases[] = {
      {"medium detail", &room, volumeView(1), {-0.1f, -0.1f, 0.03f}, {10.1f, 8.1f, 2.67f}, {27, 21, 6}},
      {"horizontal section", &room, volumeView(1, horizontal), {-0.1f, -0.1f, 1.3495f},
       {10.1f, 8.1f, 1.3505f}, {71, 57, 1}},
      {"section across x at a quarter", &room, volumeView(1, verticalX, 0.25f),
       {2.4495f, -0.1f, 0.03f}, {2.4505f, 8.1f, 2.67f}, {1, 112, 36}},
      {"section across y", &room, volumeView(2, verticalY), {-0.1f, 3.9995f, 0.03f},
       {10.1f, 4.0005f, 2.67f}, {177, 1, 46}},
      {"low detail", &room, volumeView(0), {-0.1f, -0.1f, 0.03f}, {10.1f, 8.1f, 2.67f}, {21, 17, 5}},
      {"detail below 0 is low", &room, volumeView(-1), {-0.1f, -0.1f, 0.03f}, {10.1f, 8.1f, 2.67f},
       {21, 17, 5}},
      {"very high detail", &room, volumeView(3), {-0.1f, -0.1f, 0.03f}, {10.1f, 8.1f, 2.67f},
       {42, 34, 11}},
      {"detail above 3 is very high", &room, volumeView(7), {-0.1f, -0.1f, 0.03f},
       {10.1f, 8.1f, 2.67f}, {42, 34, 11}},
      {"no ceiling", &open, volumeView(1), {-0.1f, -0.1f, 0.03f}, {10.1f, 8.1f, 3.17f}, {25, 20, 7}},
      {"emitter outside", &outside, volumeView(1), {-0.1f, -0.1f, 0.03f}, {13.1f, 8.1f, 2.67f},
       {32, 19, 6}},
      {"no walls", &empty, volumeView(1), {-1.0f, -1.0f, 0.03f}, {11.0f, 9.0f, 2.67f}, {28, 23, 6}},
      {"flat box gives cells back from the widest axis", &flat, volumeView(1),
       {-0.1f, -0.1f, 0.03f}, {100.1f, 100.1f, 0.17f}, {64, 64, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ArchitecturalParameters p = architecturalParameters(*c.project, c.view, kBounds);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(p.boxMin[k], c.low[k], 1e-5f) << "axis " << k;
      EXPECT_NEAR(p.boxMax[k], c.high[k], 1e-5f) << "axis " << k;
    }
    EXPECT_EQ(p.cells, c.cells);
    // The budget doubles with each detail step, from 2048 cells at 0 to 16384 at 3. The clamp
    // mirrors the one expected of the code, so detail 7 is held to 16384 and -1 to 2048.
    const std::uint32_t budget = 2048u << std::clamp(c.view.architecturalDetail, 0, 3);
    EXPECT_LE(architecturalCellCount(p), budget);
  }
  // 27 * 21 * 6 = 3402 and, for the section, 71 * 57 = 4047, both under the 4096 allowed at detail
  // 1.
  EXPECT_EQ(architecturalCellCount(architecturalParameters(room, volumeView(1), kBounds)), 3402u);
  EXPECT_EQ(architecturalCellCount(architecturalParameters(
                room, volumeView(1, SceneSection::horizontal), kBounds)),
            4047u);
}

TEST(ArchitecturalParameters, WaveSpacingAndOpacityStayInRange) {
  struct Case {
    float spacing, opacity;
    float wantSpacing, wantOpacity;
  };
  // Finite values are clamped, spacing to 0.5 to 6 m and opacity to 0 to 1. Values that are not
  // finite take the defaults 2 and 0.6 instead, so an infinite opacity gives 0.6 and not 1.
  const Case cases[] = {{2.5f, 0.3f, 2.5f, 0.3f},
                        {0.1f, -1.0f, 0.5f, 0.0f},
                        {9.0f, 2.0f, 6.0f, 1.0f},
                        {NAN, INFINITY, 2.0f, 0.6f}};
  for (const Case& c : cases) {
    SceneRenderView v = volumeView(1);
    v.volumeWaveSpacing = c.spacing;
    v.architecturalOpacity = c.opacity;
    const ArchitecturalParameters p = architecturalParameters(closedRoom(), v, kBounds);
    EXPECT_EQ(p.waveSpacingM, c.wantSpacing);
    EXPECT_EQ(p.opacity, c.wantOpacity);
  }
}

// The cells of a horizontal section lie in one plane at the section height, x running fastest,
// and their particles are sized by the plan edges alone.
TEST(ArchitecturalCells, HorizontalSectionCellsFillThePlaneRowByRow) {
  const Project room = closedRoom();
  const ArchitecturalParameters p =
      architecturalParameters(room, volumeView(1, SceneSection::horizontal), kBounds);
  ASSERT_EQ(p.cells, (std::array<std::uint32_t, 3>{71, 57, 1}));
  // The plan box is 10.2 by 8.2 m, giving cells of about 0.1437 by 0.1439 m.
  const float ex = 10.2f / 71.0f;
  const float ey = 8.2f / 57.0f;
  struct Case {
    std::uint32_t cell;
    float x, y;
  };
  // Index = column + 71 * row: 70 ends the first row, 71 starts the second, and 4046 = 71 * 57 - 1
  // is the last cell. Centres lie half a cell in from the box edges.
  const Case cases[] = {{0, -0.1f + ex / 2.0f, -0.1f + ey / 2.0f},
                        {70, 10.1f - ex / 2.0f, -0.1f + ey / 2.0f},
                        {71, -0.1f + ex / 2.0f, -0.1f + 1.5f * ey},
                        {4046, 10.1f - ex / 2.0f, 8.1f - ey / 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    const glm::vec3 centre = architecturalCellCentre(p, c.cell);
    EXPECT_NEAR(centre.x, c.x, 1e-5f);
    EXPECT_NEAR(centre.y, c.y, 1e-5f);
    EXPECT_NEAR(centre.z, 1.35f, 1e-5f);
  }
  // Row 20, column 30 has its centre near (4.28, 2.85), in open air. Counting the slab's 0.001 m
  // depth as an edge would shrink the particle to almost nothing.
  const ArchitecturalRecord open = directCacheRecord(room, p, 71 * 20 + 30, true);
  EXPECT_NEAR(open.size, 0.95f * std::min(ex, ey), 1e-6f);
  // The first row of cells lies inside the south wall.
  EXPECT_EQ(directCacheRecord(room, p, 5, true).size, 0.0f);
  // The single layer of cells marks a section, and the animation picks its brightness factors by
  // it.
  EXPECT_TRUE(architecturalSection(p));
  EXPECT_FALSE(architecturalSection(architecturalParameters(room, volumeView(1), kBounds)));
}

TEST(ArchitecturalCells, SolidMatterIsWallsOutsideTheirPassagesAndFieldFurniture) {
  Project p = closedRoom();
  // The foil is only 0.004 m thick, yet a point 0.009 m from its centre line must count as solid.
  // Matter this thin is widened for the test, while its length is not: y = 0.9 lies just past its
  // end at y = 1.
  p.walls.push_back(test::concreteWall("foil", {5.0f, 1.0f}, {5.0f, 7.0f}, 2.7f, 0.004f));
  Opening door;
  door.wall = "east";
  // A quarter of the way along the 8 m east wall. The passage spans y 1.55 to 2.45, so the case at
  // y = 2.3 is inside it, and at 2.2 m height the wall above the door is solid again.
  door.center = 0.25f;  // y = 2, 0.9 m wide, up to 2.05 m
  door.open = true;
  p.openings.push_back(door);
  Opening closed = door;
  closed.center = 0.75f;  // y = 6
  closed.open = false;
  p.openings.push_back(closed);
  FurnitureObject table;
  table.pos = {2.0f, 5.0f};
  table.size = {1.0f, 0.6f};
  table.height = 0.75f;
  table.yaw = 90.0f;  // turned about its centre (2.5, 5.3): it spans x 2.2..2.8, y 4.8..5.8
  p.furniture.push_back(table);
  FurnitureObject ghost = table;
  ghost.pos = {7.0f, 5.0f};
  ghost.yaw = 0.0f;
  // Furniture outside the field must not blank cells, although the tested point (7.5, 5.3) lies in
  // the middle of its footprint.
  ghost.fieldEnabled = false;
  p.furniture.push_back(ghost);
  struct Case {
    const char* name;
    glm::vec3 point;
    bool solid;
  };
  const Case cases[] = {
      {"inside the south wall", {4.0f, 0.09f, 1.0f}, true},
      {"just outside its face", {4.0f, 0.11f, 1.0f}, false},
      {"above the lower south wall", {4.0f, 0.05f, 2.55f}, false},
      {"past the end of the foil", {5.0f, 0.9f, 1.0f}, false},
      {"within a centimetre of a thin foil", {5.009f, 3.0f, 1.0f}, true},
      {"in the open door", {10.0f, 2.3f, 1.0f}, false},
      {"above the open door", {10.0f, 2.3f, 2.2f}, true},
      {"in the closed door", {10.0f, 6.0f, 1.0f}, true},
      {"in the turned table", {2.7f, 5.7f, 0.5f}, true},
      {"where the table stood before turning", {2.05f, 5.05f, 0.5f}, false},
      {"above the table", {2.7f, 5.7f, 0.8f}, false},
      {"in furniture outside the field", {7.5f, 5.3f, 0.5f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(insideSolidMatter(p, c.point), c.solid);
  }
}

TEST(ArchitecturalCells, DirectSlotHoldsTheRayModelsDirectPath) {
  const Project room = closedRoom();
  const ArchitecturalParameters p = architecturalParameters(room, volumeView(0), kBounds);
  // Layer 2, row 5, column 7 of the 21 x 17 x 5 grid: 714 + 105 + 7 = 826.
  const std::uint32_t cell = p.cells[0] * p.cells[1] * 2 + p.cells[0] * 5 + 7;
  const ArchitecturalRecord on = directCacheRecord(room, p, cell, true);
  const glm::vec3 c{on.centre[0], on.centre[1], on.centre[2]};
  const float d = glm::length(c - sourcePoint(room.primarySource));
  // Compared exactly, because the slot has to carry the ray model's own value for the cell centre
  // and not an approximation of it.
  EXPECT_EQ(on.paths[0].levelDbm, directPathPower(room, {c.x, c.y}, c.z));
  // 3.335641 ns is the time light needs for one metre, 1 / 0.299792458.
  EXPECT_NEAR(on.paths[0].arrivalNs, d * 3.335641f, 1e-5f);
  // Without the direct path the slot is empty, but the size stays: it depends on the cell and on
  // solid matter, not on the paths.
  const ArchitecturalRecord off = directCacheRecord(room, p, cell, false);
  EXPECT_EQ(off.size, on.size);
  EXPECT_EQ(off.paths[0].levelDbm, kEmptySlotDbm);
  // The secondary slots wait for the reflector passes.
  for (std::size_t k = 1; k < 8; ++k) {
    EXPECT_EQ(on.paths[k].levelDbm, kEmptySlotDbm);
    EXPECT_EQ(on.paths[k].arrivalNs, 0.0f);
  }
}

TEST(ArchitecturalCells, SecondarySlotsKeepTheSevenStrongestPaths) {
  struct Case {
    const char* name;
    std::vector<float> levels;    // offered in this order
    std::vector<float> expected;  // slots 2 to 8 afterwards
  };
  // A new path overwrites the weakest slot in place, so the slots are never sorted. In the last
  // case the two -80 entries tie, the earlier one gives way to -50 and the later one stays. Empty
  // slots count as -300 dBm.
  const Case cases[] = {
      {"fill in slot order", {-60, -50, -70}, {-60, -50, -70, -300, -300, -300, -300}},
      {"a stronger path replaces the weakest",
       {-60, -61, -62, -63, -64, -65, -66, -40},
       {-60, -61, -62, -63, -64, -65, -40}},
      {"a weaker path is dropped",
       {-60, -61, -62, -63, -64, -65, -66, -70},
       {-60, -61, -62, -63, -64, -65, -66}},
      {"the first of equal weakest goes",
       {-60, -80, -60, -80, -60, -60, -60, -50},
       {-60, -50, -60, -80, -60, -60, -60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchitecturalRecord r;
    // The direct path is weaker than the -40 offered in one case, and must still keep its slot:
    // only slots 2 to 8 compete.
    r.paths[0] = {-45.0f, 10.0f};
    for (std::size_t k = 0; k < c.levels.size(); ++k) keepSecondaryPath(r, c.levels[k], float(k));
    EXPECT_EQ(r.paths[0].levelDbm, -45.0f);
    for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(r.paths[k + 1].levelDbm, c.expected[k]) << k;
  }
}

// A screen gives each cell its reflection or its edge path once: across the screen the reflection
// pass traces the edge path, on the emitter's side the second pass adds it.
TEST(ArchitecturalCells, ScreenPassesTraceEachPathOnce) {
  Project p = closedRoom();
  Wall screen = test::concreteWall("screen", {6.03f, 1.07f}, {5.98f, 6.91f}, 1.6f, 0.05f);
  screen.rfOpaqueScreen = true;
  p.walls.push_back(screen);
  p.horizontalSurfaces = false;
  const std::vector<ArchitecturalReflectorPass> steps = architecturalReflectorPasses(p);
  // Aborts on a wrong count, since steps[4] and steps[5] are read next.
  ASSERT_EQ(steps.size(), 6u);  // four walls, the screen twice
  EXPECT_EQ(steps[4].reflector, 4);
  EXPECT_EQ(steps[4].pass, 0);
  EXPECT_EQ(steps[5].reflector, 4);
  EXPECT_EQ(steps[5].pass, 1);
  p.horizontalSurfaces = true;  // the floor and the ceiling follow the walls
  // Five walls hold indices 0 to 4, so the horizontal surfaces take 5 and 6.
  EXPECT_EQ(architecturalReflectorPasses(p).back().reflector, 6);
  p.horizontalSurfaces = false;
  struct Case {
    const char* name;
    glm::vec3 cell;
    bool reflection;  // pass 0 gives the reflection, else the edge path
    bool secondPass;
  };
  const Case cases[] = {
      {"the emitter's side", {4.3f, 4.1f, 1.1f}, true, true},
      {"across the screen", {8.2f, 4.3f, 1.1f}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pass 0 yields a path on both sides of the screen, a reflection near the emitter and an edge
    // path across it. Pass 1 must return nothing across the screen, or the same edge path would
    // fill two slots of the cell.
    const std::optional<RadioPath> first = secondaryCachePath(p, {4, 0}, c.cell);
    const std::optional<RadioPath> second = secondaryCachePath(p, {4, 1}, c.cell);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->diffracted, !c.reflection);
    EXPECT_EQ(bool(second), c.secondPass);
    if (second) { EXPECT_TRUE(second->diffracted); }
  }
}

// Without duplicates among them, a cell's paths are the ray model's: the direct one, then the
// seven strongest of the others that are not blocked.
TEST(ArchitecturalCells, CacheAgreesWithTheRayModelsPathList) {
  Project p = closedRoom();
  Wall screen = test::concreteWall("screen", {6.03f, 1.07f}, {5.98f, 6.91f}, 1.6f, 0.05f);
  screen.rfOpaqueScreen = true;
  p.walls.push_back(screen);
  p.walls.push_back(test::concreteWall("partition", {0.0f, 5.03f}, {4.07f, 4.98f}, 2.7f, 0.1f));
  const ArchitecturalParameters params = architecturalParameters(p, volumeView(0), kBounds);
  WorkerPool pool(2);
  const std::optional<std::vector<ArchitecturalRecord>> cache =
      computeArchitecturalCache(p, params, true, true, pool, nullptr);
  ASSERT_TRUE(cache);
  ASSERT_EQ(cache->size(), architecturalCellCount(params));
  int compared = 0;
  int full = 0;
  // The step of 37 samples 49 of the 1785 cells. It shares no factor with 21, 17 or 5, so the
  // samples spread over columns, rows and layers.
  for (std::uint32_t i = 0; i < cache->size(); i += 37) {
    const ArchitecturalRecord& r = (*cache)[i];
    // Cells inside solid matter have size 0 and are left out of the comparison.
    if (!(r.size > 0.0f)) continue;
    std::vector<RadioPath> paths = tracePaths(p, {r.centre[0], r.centre[1]}, r.centre[2]);
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(r.paths[0].levelDbm, paths[0].power);
    EXPECT_NEAR(r.paths[0].arrivalNs, pathDelayNs(paths[0]), 1e-4f);
    std::vector<float> want;
    // Paths blocked to below an empty slot's -300 dBm never enter.
    for (std::size_t k = 1; k < paths.size() && want.size() < 7; ++k) {
      if (paths[k].power > kEmptySlotDbm) want.push_back(paths[k].power);
    }
    std::vector<float> got;
    for (std::size_t k = 1; k < 8; ++k) {
      if (r.paths[k].levelDbm > kEmptySlotDbm) got.push_back(r.paths[k].levelDbm);
    }
    // Slots stay in the order they were filled or replaced, so they are sorted before the
    // comparison with the ordered list.
    std::sort(got.begin(), got.end(), std::greater<>());
    EXPECT_EQ(got, want) << "cell " << i;
    full += got.size() == 7;
    ++compared;
  }
  // Guards against a loop that passes because it skipped nearly every cell.
  EXPECT_GT(compared, 20);
  EXPECT_GT(full, 0);  // some cells see more than seven secondary paths

  // A stopped build hands back nothing.
  EXPECT_FALSE(computeArchitecturalCache(p, params, true, true, pool, [] { return true; }));
  // With reflections off only the direct slot is filled.
  Project plain = p;
  // The screen and the walls stay in place, so the empty secondary slots come from this switch
  // alone.
  plain.reflections = false;
  const auto direct = computeArchitecturalCache(plain, params, true, true, pool, nullptr);
  ASSERT_TRUE(direct);
  for (const ArchitecturalRecord& r : *direct) {
    for (std::size_t k = 1; k < 8; ++k) EXPECT_EQ(r.paths[k].levelDbm, kEmptySlotDbm);
  }
}

TEST(ArchitecturalAnimation, CrestsTravelOutwardFromEachPathsArrival) {
  ArchitecturalParameters p;
  p.cells = {10, 10, 4};
  p.waveSpacingM = 2.0f;
  p.opacity = 0.5f;
  ArchitecturalRecord r;
  r.centre = {1.0f, 2.0f, 1.5f};
  r.size = 0.2f;
  r.paths[0] = {-30.0f, 10.0f};
  ParticleConstants plain;
  const float full = 0.3f * 0.5f;  // volume factor x opacity at a level fraction of 1
  // About 3.34 ns. Crests repeat every 2 m of travel, so a path is at its trough this long after
  // its arrival.
  const float halfSpacingNs = 1.0f / kSpeedOfLightMPerNsF;  // 1 m of travel: half a crest spacing
  struct Case {
    const char* name;
    float timeNs;
    float alpha;
  };
  // A trough keeps 0.04 of the crest's strength and does not go dark. Before the arrival both
  // alpha and size are zero, so no particle appears ahead of the wave.
  const Case cases[] = {
      {"before the wave arrives", 9.9f, 0.0f},
      {"a crest at the arrival", 10.0f, full},
      {"a trough half a spacing later", 10.0f + halfSpacingNs, 0.04f * full},
      {"the next crest a spacing later", 10.0f + 2.0f * halfSpacingNs, full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.timeNs = c.timeNs;
    const ParticleSprite s = animateArchitecturalCell(r, p, plain);
    EXPECT_NEAR(s.alpha, c.alpha, 1e-4f);
    if (c.alpha == 0.0f) {
      EXPECT_EQ(s.size, 0.0f);
      continue;
    }
    // The sprite has its height second: the centre (1, 2, 1.5) with z up becomes (1, 1.5, 2).
    EXPECT_EQ(s.position, (std::array<float, 3>{1.0f, 1.5f, 2.0f}));
    EXPECT_EQ(s.size, 0.2f);
    EXPECT_LT(std::hypot(s.colour[0] - 0.22f, s.colour[1] - 1.0f, s.colour[2] - 0.72f), 1e-6f);
    EXPECT_EQ(s.span, (std::array<float, 3>{}));
    EXPECT_EQ(s.halfHeight, 0.0f);
  }

  // Two equal paths half a spacing apart: one at its crest, one in its trough.
  r.paths[1] = {-30.0f, 10.0f + halfSpacingNs};
  p.timeNs = 10.0f + 2.0f * halfSpacingNs;
  // The crest shares are averaged, not added: (1 + 0.04) / 2 = 0.52 of the full alpha. Summing
  // would brighten a cell merely for having more paths.
  EXPECT_NEAR(animateArchitecturalCell(r, p, plain).alpha, (1.0f + 0.04f) / 2.0f * full, 1e-4f);

  // A weak field is faint and dark; a section shows more of the trough; emitters keep their
  // palette colour and their weight.
  ArchitecturalRecord weak = r;
  // Clears the second path set above, which at -30 dBm would outshine the weak one.
  weak.paths = {};
  weak.paths[0] = {-82.0f, 10.0f};
  p.timeNs = 10.0f;
  const ParticleSprite faint = animateArchitecturalCell(weak, p, plain);
  // -82 dBm is a level fraction of 0.2. It enters alpha to the power 1.4, about 0.105, but the red
  // channel linearly: 0.12 + 0.1 * 0.2 = 0.14, against 0.22 at full level.
  EXPECT_NEAR(faint.alpha, full * std::pow(0.2f, 1.4f), 1e-5f);
  EXPECT_NEAR(faint.colour[0], 0.12f + 0.1f * 0.2f, 1e-6f);
  // One layer makes this a section: the factor rises from 0.3 to 0.9, and the trough is lifted to
  // 0.18 + 0.82 * 0.04 = 0.2128 of a crest.
  p.cells = {10, 10, 1};
  p.timeNs = 10.0f + halfSpacingNs;
  EXPECT_NEAR(animateArchitecturalCell(weak, p, plain).alpha,
              (0.18f + 0.82f * 0.04f) * 0.9f * 0.5f * std::pow(0.2f, 1.4f), 1e-5f);
  ParticleConstants third;
  third.emitterColour = 3;
  third.emitterWeight = 0.45f;
  const ParticleSprite coloured = animateArchitecturalCell(weak, p, third);
  EXPECT_EQ(coloured.colour, (std::array<float, 3>{1.0f, 0.55f, 0.35f}));
  EXPECT_NEAR(coloured.alpha, 0.45f * animateArchitecturalCell(weak, p, plain).alpha, 1e-7f);

  // Inside solid matter, and below -120 dBm, nothing is drawn.
  ArchitecturalRecord solid = r;
  // The strong paths remain in this record, so size 0 alone must hide it. The clock is past both
  // arrivals, so neither record is hidden for being early.
  solid.size = 0.0f;
  weak.paths[0].levelDbm = -125.0f;
  for (const ArchitecturalRecord& none : {solid, weak}) {
    const ParticleSprite s = animateArchitecturalCell(none, p, plain);
    EXPECT_EQ(s.size, 0.0f);
    EXPECT_EQ(s.alpha, 0.0f);
  }
}

TEST(ArchitecturalCache, IdentityNamesWhatThePathsDependOn) {
  const ArchitecturalParameters p = architecturalParameters(closedRoom(), volumeView(0), kBounds);
  const std::string base = architecturalCacheIdentity("{}", p, true, false);
  // After the project text come the cell counts 21,17,5, then the two flags as 1 and 0 with no
  // separator, which is why it reads "510". The box corners follow with six decimals.
  EXPECT_EQ(base, "{}21,17,510,-0.100000,-0.100000,0.030000,10.100000,8.100000,2.670000");
  // These fields change only how cached paths are drawn or where they are stored, so a changed
  // clock must not force a rebuild.
  ArchitecturalParameters animated = p;
  animated.timeNs = 12.0f;
  animated.waveSpacingM = 3.0f;
  animated.opacity = 0.2f;
  animated.cacheBase = 16384;
  EXPECT_EQ(architecturalCacheIdentity("{}", animated, true, false), base);
  ArchitecturalParameters moved = p;
  moved.boxMax[2] = 2.5f;
  // Flips each flag in turn, then changes the project text and the box top. The text is compared
  // as written, so even one added space gives another identity.
  for (const std::string& other :
       {architecturalCacheIdentity("{}", p, false, false), architecturalCacheIdentity("{}", p, true, true),
        architecturalCacheIdentity("{ }", p, true, false),
        architecturalCacheIdentity("{}", moved, true, false)}) {
    EXPECT_NE(other, base);
  }
}

}  // namespace
}  // namespace pelk
