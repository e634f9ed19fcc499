/*
 * Builds two synthetic plans in memory and returns each by value. The first draws its furniture
 * from a generator with a fixed seed, so runs of the same build get the same plan; the second uses
 * no random numbers. In both, a wall's id and properties come from the list's length just before
 * it is added, and openings refer to walls by id, so reordering the loops changes which walls
 * differ.
 */
#pragma once
// Plans the benchmarks share.
#include <fmt/format.h>

#include <random>

#include "model/furniture_catalogue.hpp"
#include "model/project.hpp"

namespace pelk {

// A grid of 8 x 7 rooms (127 walls) and one free-standing partition, 64 doors and windows, and
// `objects` pieces of furniture of every kind.
inline Project benchmarkPlan(int objects) {
  std::mt19937 rng(2026);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  Project p;
  constexpr int kColumns = 8, kRows = 7;
  constexpr float kCellX = 2.4f, kCellY = 2.0f;
  auto addWall = [&](PlanPoint a, PlanPoint b) {
    Wall w;
    w.id = fmt::format("w{}", p.walls.size());
    w.a = a;
    w.b = b;
    w.thickness = p.walls.size() % 3 == 0 ? 0.2f : 0.12f;
    w.height = 2.7f;
    p.walls.push_back(w);
  };
  for (int row = 0; row <= kRows; ++row)
    for (int c = 0; c < kColumns; ++c)
      addWall({kCellX * c, kCellY * row}, {kCellX * (c + 1), kCellY * row});
  for (int c = 0; c <= kColumns; ++c)
    for (int row = 0; row < kRows; ++row)
      addWall({kCellX * c, kCellY * row}, {kCellX * c, kCellY * (row + 1)});
  addWall({0.6f, 0.6f}, {1.6f, 0.6f});
  for (int k = 0; k < 64; ++k) {
    Opening o;
    o.id = fmt::format("o{}", k);
    // 37 and 127 share no factor, so the 64 openings land on 64 different walls: k = 4 gives 148 %
    // 127 = 21. The modulus is the grid's wall count and leaves out the partition at index 127.
    o.wall = p.walls[(k * 37) % 127].id;
    o.window = k % 3 == 0;
    o.open = k % 2 == 0;
    o.bottom = o.window ? 0.9f : 0.0f;
    o.height = o.window ? 1.2f : 2.05f;
    o.width = o.window ? 1.0f : 0.8f;
    p.openings.push_back(o);
  }
  for (int k = 0; k < objects; ++k) {
    FurnitureObject f;
    f.id = fmt::format("f{}", k);
    // Position plus size stays within the 19.2 x 14 m grid: x reaches at most 0.3 + 17.6 = 17.9,
    // and the size adds up to 1.3.
    f.pos = {0.3f + (kCellX * kColumns - 1.6f) * u(rng), 0.3f + (kCellY * kRows - 1.6f) * u(rng)};
    f.size = {0.3f + 1.0f * u(rng), 0.3f + 1.0f * u(rng)};
    f.height = 0.5f + 1.5f * u(rng);
    f.appearance = k % kFurnitureKindCount;
    // Every third object skips this draw; adding or removing a draw in the loop shifts the values
    // of all that follow.
    f.yaw = k % 3 == 0 ? 0.0f : 360.0f * u(rng) - 180.0f;
    f.perfectConductor = k % 16 == 0;
    p.furniture.push_back(f);
  }
  Source second = p.primarySource;
  second.id = "second";
  second.pos = {12.0f, 9.0f};
  p.extraSources = {second};
  p.emitterView = EmitterView::allWaves;
  for (int k = 0; k < 3; ++k) {
    Receiver r;
    r.id = fmt::format("r{}", k);
    r.position = {3.0f + 5.0f * k, 4.0f + 2.0f * k, 1.2f};
    p.extraReceivers.push_back(r);
  }
  return p;
}

}  // namespace pelk

namespace bench {

// A grid of 8 x 8 rooms, 2.5 m each: 9 + 9 lines of 8 segments gives 144 walls; keep 128,
// with doors in some and a few RF screens.
inline pelk::Project gridOfRooms() {
  pelk::Project p;
  p.primarySource.pos = {3.3f, 4.1f};
  p.primarySource.height = 1.2f;
  p.reflections = true;
  const float step = 2.5f;
  for (int line = 0; line <= 8 && p.walls.size() < 128; ++line) {
    for (int k = 0; k < 8 && p.walls.size() < 128; ++k) {
      for (int dir = 0; dir < 2 && p.walls.size() < 128; ++dir) {
        pelk::Wall w;
        w.id = fmt::format("w{}", p.walls.size());
        w.a = dir == 0 ? pelk::PlanPoint{k * step, line * step}
                       : pelk::PlanPoint{line * step, k * step};
        w.b = dir == 0 ? pelk::PlanPoint{(k + 1) * step, line * step}
                       : pelk::PlanPoint{line * step, (k + 1) * step};
        w.material = static_cast<int32_t>(p.walls.size() % 5);
        w.rfOpaqueScreen = p.walls.size() % 31 == 7;
        if (p.walls.size() % 4 == 1) {
          pelk::Opening door;
          door.id = fmt::format("d{}", p.walls.size());
          door.wall = w.id;
          door.open = p.walls.size() % 8 == 1;
          p.openings.push_back(door);
        }
        p.walls.push_back(w);
      }
    }
  }
  return p;
}

}  // namespace bench
