// Times the rebuild of the static 3D scene geometry (floor, walls with openings, junction
// patches, furniture models, markers) of a 128-wall plan.
#include "render/scene_meshes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "model/furniture_catalogue.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"

namespace {

// A grid of 8 x 7 rooms (127 walls) and one free-standing partition, 64 doors and windows, and
// `objects` pieces of furniture of every kind.
pelk::Project benchmarkPlan(int objects) {
  std::mt19937 rng(2026);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  pelk::Project p;
  constexpr int kColumns = 8, kRows = 7;
  constexpr float kCellX = 2.4f, kCellY = 2.0f;
  auto addWall = [&](pelk::PlanPoint a, pelk::PlanPoint b) {
    pelk::Wall w;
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
    pelk::Opening o;
    o.id = fmt::format("o{}", k);
    o.wall = p.walls[(k * 37) % 127].id;
    o.window = k % 3 == 0;
    o.open = k % 2 == 0;
    o.bottom = o.window ? 0.9f : 0.0f;
    o.height = o.window ? 1.2f : 2.05f;
    o.width = o.window ? 1.0f : 0.8f;
    p.openings.push_back(o);
  }
  for (int k = 0; k < objects; ++k) {
    pelk::FurnitureObject f;
    f.id = fmt::format("f{}", k);
    f.pos = {0.3f + (kCellX * kColumns - 1.6f) * u(rng), 0.3f + (kCellY * kRows - 1.6f) * u(rng)};
    f.size = {0.3f + 1.0f * u(rng), 0.3f + 1.0f * u(rng)};
    f.height = 0.5f + 1.5f * u(rng);
    f.appearance = k % pelk::kFurnitureKindCount;
    f.yaw = k % 3 == 0 ? 0.0f : 360.0f * u(rng) - 180.0f;
    f.perfectConductor = k % 16 == 0;
    p.furniture.push_back(f);
  }
  pelk::Source second = p.primarySource;
  second.id = "second";
  second.pos = {12.0f, 9.0f};
  p.extraSources = {second};
  p.emitterView = 1;
  for (int k = 0; k < 3; ++k) {
    pelk::Receiver r;
    r.id = fmt::format("r{}", k);
    r.position = {3.0f + 5.0f * k, 4.0f + 2.0f * k, 1.2f};
    p.extraReceivers.push_back(r);
  }
  return p;
}

void run(const char* label, const pelk::Project& project, const pelk::SceneMeshView& view) {
  const pelk::PlanGeometry plan = pelk::analyzePlan(project);
  pelk::SceneFrame frame;
  frame.bounds = {-1.0f, -1.0f, 20.2f, 15.0f};
  frame.yaw = -1.2f;
  frame.pitch = 0.6f;
  constexpr int kBuilds = 200;
  // Fresh lists, as a first rebuild makes them, and a spare list reused from build to build.
  std::vector<double> fresh, reused;
  size_t vertices = 0;
  pelk::StaticSceneGeometry spare;
  for (int i = 0; i < kBuilds; ++i) {
    auto start = std::chrono::steady_clock::now();
    const pelk::StaticSceneGeometry scene = pelk::buildStaticScene(project, plan, view, frame);
    auto end = std::chrono::steady_clock::now();
    fresh.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    vertices = scene.vertices.size();
    start = std::chrono::steady_clock::now();
    pelk::buildStaticScene(project, plan, view, frame, spare);
    end = std::chrono::steady_clock::now();
    reused.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(fresh.begin(), fresh.end());
  std::sort(reused.begin(), reused.end());
  fmt::print(
      "{:<36} {:>3} walls {:>2} openings {:>3} objects {:>2} patches, bevels {:<3} {:>6} vertices "
      "({:4.1f} MB); per build: reused list {:.2f} ms (min {:.2f}), fresh list {:.2f} ms\n",
      label, project.walls.size(), project.openings.size(), project.furniture.size(),
      plan.junctions.size(), pelk::bevelBudgetHolds(project) ? "yes" : "no", vertices,
      double(vertices * sizeof(pelk::SceneVertex)) / 1e6, reused[reused.size() / 2], reused.front(),
      fresh[fresh.size() / 2]);
}

}  // namespace

int main() {
  const pelk::Project full = benchmarkPlan(256);
  pelk::SceneMeshView view;
  run("full height", full, view);
  pelk::SceneMeshView cutaway;
  cutaway.revealInterior = cutaway.lowerFrontWalls = true;
  run("automatic cutaway (wall fade tests)", full, cutaway);
  // The most objects that still keep the rounded edges beside these walls and openings.
  run("largest bevelled plan", benchmarkPlan(42), view);
  return 0;
}
