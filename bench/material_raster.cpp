// Times the material raster of a 128-wall, 256-object plan on a 1024 x 1024 grid.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "materials/material_raster.hpp"
#include "model/project.hpp"

namespace {

// The generator has a fixed seed and is drawn from in a fixed order, so repeated runs of one build
// time the same plan.
pelk::Project benchmarkPlan() {
  std::mt19937 rng(2026);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  pelk::Project p;
  p.currentReceiver.position = {10.0f, 8.0f, 1.2f};
  // A lattice of rooms: 8 horizontal and 8 vertical lines of 8 walls each.
  int id = 0;
  // The running id picks each wall's material and layers, so the order of the calls decides which
  // wall gets which build-up.
  auto addWall = [&](pelk::PlanPoint a, pelk::PlanPoint b) {
    pelk::Wall w;
    w.id = fmt::format("w{}", id);
    w.a = a;
    w.b = b;
    w.material = id % 5;
    w.thickness = w.material == 2 ? 0.2f : 0.12f;
    if (id % 7 == 3) {
      pelk::WallLayer board, air;
      board.thickness = 0.0125f;
      board.epsilon = 2.5f;
      board.sigma = 0.015f;
      air.thickness = 0.075f;
      air.epsilon = 1.0f;
      w.layers = {board, air, board};
      // Replaces the thickness set above with the sum of the layers: 0.0125 + 0.075 + 0.0125 =
      // 0.1.
      w.thickness = 0.1f;
      // Holds for every second layered wall: ids 3, 17 and 31, but not 10 or 24.
      w.continuousAssembly = id % 14 == 3;
    } else if (id % 11 == 5) {
      pelk::WallLayer wet;
      wet.thickness = w.thickness;
      wet.epsilon = 4.0f;
      wet.debyeDelta = 3.0f;
      wet.debyeTauNs = 0.02f * float(1 + id % 4);
      w.layers = {wet};
    }
    p.walls.push_back(w);
    ++id;
  };
  // Each pass adds 8 horizontal and 8 vertical segments, 128 walls in all, within x 1 to 19 and y
  // 1 to 15.
  for (int line = 0; line < 8; ++line) {
    const float y = 1.0f + 2.0f * line, x = 1.0f + 2.5f * line;
    for (int s = 0; s < 8; ++s) addWall({1.0f + 2.25f * s, y}, {1.0f + 2.25f * (s + 1), y});
    for (int s = 0; s < 8; ++s) addWall({x, 1.0f + 1.75f * s}, {x, 1.0f + 1.75f * (s + 1)});
  }
  for (int k = 0; k < 64; ++k) {
    pelk::Opening o;
    o.id = fmt::format("o{}", k);
    // 37 and 128 share no factor, so the 64 openings land on 64 different walls; k = 4 gives 148 %
    // 128 = wall 20.
    o.wall = p.walls[(k * 37) % p.walls.size()].id;
    o.window = k % 3 == 0;
    o.open = k % 2 == 0;
    o.bottom = o.window ? 0.9f : 0.0f;
    o.height = o.window ? 1.2f : 2.05f;
    o.width = o.window ? 1.2f : 0.9f;
    p.openings.push_back(o);
  }
  for (int k = 0; k < 256; ++k) {
    pelk::FurnitureObject f;
    f.id = fmt::format("f{}", k);
    f.pos = {1.0f + 17.0f * u(rng), 1.0f + 13.0f * u(rng)};
    f.size = {0.3f + 1.2f * u(rng), 0.3f + 1.2f * u(rng)};
    f.height = 0.5f + 1.5f * u(rng);
    f.epsilon = 1.5f + 4.5f * u(rng);
    f.sigma = 0.05f * u(rng);
    // Every third object draws no number here, so changing this test shifts the random values of
    // all later objects.
    f.yaw = k % 3 == 0 ? 0.0f : 360.0f * u(rng) - 180.0f;
    f.perfectConductor = k % 16 == 0;
    p.furniture.push_back(f);
  }
  return p;
}

}  // namespace

int main() {
  const pelk::Project plan = benchmarkPlan();
  constexpr int kCells = 1024;
  // Cells are not square: dx is about 0.0195 and dy is 0.015625, both larger than the 0.0125
  // boards.
  const float dx = 20.0f / kCells, dy = 16.0f / kCells;
  for (bool interfaces : {false, true}) {
    std::vector<double> ms;
    int32_t relaxation = 0, laminates = 0;
    for (int run = 0; run < 5; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const pelk::MaterialRaster r =
          pelk::rasterizeMaterials(plan, {0.0f, 0.0f}, dx, dy, kCells, kCells, interfaces, 8);
      // The clock is read while r still exists, so freeing the raster is not timed.
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                       .count());
      relaxation = r.relaxationCount;
      laminates = r.interfaceCells;
    }
    // Sorting puts the best time at index 0 and the median of the five runs at index 2, which must
    // follow any change of the run count.
    std::sort(ms.begin(), ms.end());
    fmt::print("rasterizeMaterials 1024 x 1024, {} walls, {} objects, interfaces {}: "
               "median {:.1f} ms, best {:.1f} ms ({} relaxation times, {} laminate cells)\n",
               plan.walls.size(), plan.furniture.size(), interfaces ? "on" : "off", ms[2], ms[0],
               relaxation, laminates);
  }
}
