// Times the rebuild of the static 3D scene geometry (floor, walls with openings, junction
// patches, furniture models, markers) of a 128-wall plan.
#include "render/scene_meshes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "benchmark_plans.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"

namespace {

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
  const pelk::Project full = pelk::benchmarkPlan(256);
  pelk::SceneMeshView view;
  run("full height", full, view);
  pelk::SceneMeshView cutaway;
  cutaway.revealInterior = cutaway.lowerFrontWalls = true;
  run("automatic cutaway (wall fade tests)", full, cutaway);
  // The most objects that still keep the rounded edges beside these walls and openings.
  run("largest bevelled plan", pelk::benchmarkPlan(42), view);
  return 0;
}
