#include "volume/volume_build_task.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stop_token>
#include <thread>

namespace pelk {
namespace {

// The build asks for the memory figure once, on its own thread, before it reads the project
// again: the tests hold it there to act while the build is under way.
std::atomic<bool> buildStarted{false};
std::atomic<bool> buildMayGo{true};

uint64_t startedBuild() {
  buildStarted = true;
  while (!buildMayGo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 0;
}

VolumeBuildOptions watchedBuild() {
  buildStarted = false;
  VolumeBuildOptions options;
  options.availableMemory = startedBuild;
  return options;
}

// Also returns when the build ended early (a refusal), so that a fault fails instead of hanging.
void waitForStart(const std::future<VolumeScene>& build) {
  while (!buildStarted && !volumeBuildFinished(build))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A room of 5 x 4 m with a door, a window and furniture at many heights around its router.
Project furnishedRoom() {
  Project p;
  p.primarySource.pos = {2.5f, 2.0f};
  p.primarySource.height = 1.2f;
  const PlanPoint corners[] = {{0, 0}, {5, 0}, {5, 4}, {0, 4}};
  for (int k = 0; k < 4; ++k) {
    Wall w;
    w.id = "w" + std::to_string(k);
    w.a = corners[k];
    w.b = corners[(k + 1) % 4];
    w.thickness = 0.2f;
    w.height = 2.6f;
    w.material = k % 3;
    p.walls.push_back(w);
  }
  Opening door;
  door.id = "door";
  door.wall = "w0";
  door.open = false;
  Opening window = door;
  window.id = "window";
  window.wall = "w1";
  window.window = true;
  window.bottom = 0.9f;
  window.height = 1.1f;
  p.openings = {door, window};
  for (int k = 0; k < 120; ++k) {
    FurnitureObject f;
    f.id = "f" + std::to_string(k);
    f.pos = {0.3f + 0.035f * float(k), 0.4f + 0.025f * float(k)};
    f.size = {0.3f, 0.25f};
    f.elevation = 0.0043f * float(k);
    f.height = 0.2f + 0.0101f * float(k);
    f.yaw = 3.0f * float(k);
    p.furniture.push_back(f);
  }
  return p;
}

VolumeStudySettings roomSettings() {
  VolumeStudySettings s;
  s.resolution = 64;
  s.span = 3.0f;
  s.radius = 0.05f;
  s.smoothInterfaces = true;
  return s;
}

TEST(VolumeBuildTask, StopEndsTheBuildAndLeavesNoScene) {
  buildMayGo = true;
  std::stop_source stop;
  // Large enough that an idle machine is still rasterising when the stop comes, small enough
  // that the grid is allocated by then.
  VolumeStudySettings settings = roomSettings();
  settings.resolution = 96;
  std::future<VolumeScene> build =
      launchVolumeBuild(furnishedRoom(), settings, stop.get_token(), watchedBuild());
  waitForStart(build);
  // Well into the raster of the bands.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  ASSERT_FALSE(volumeBuildFinished(build)) << "the build ended before it could be stopped";
  // The stop's delay is a speed figure: bench_volume_scene_build measures it.
  stop.request_stop();
  build.wait();
  try {
    build.get();
    FAIL() << "a stopped build gave a scene";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Field construction cancelled.");
  }
}

TEST(VolumeBuildTask, EditingTheProjectDuringTheBuildDoesNotReachIt) {
  VolumeStudySettings settings = roomSettings();
  settings.resolution = 32;
  Project project = furnishedRoom();
  const VolumeScene expected = buildVolumeScene(project, settings);

  buildMayGo = false;
  std::future<VolumeScene> build = launchVolumeBuild(project, settings, {}, watchedBuild());
  waitForStart(build);
  // The plan changes while the build waits inside: walls gone, furniture moved, router moved.
  project.walls.clear();
  project.openings.clear();
  for (FurnitureObject& f : project.furniture) f.pos.x += 0.4f;
  project.primarySource.pos = {2.0f, 1.5f};
  buildMayGo = true;
  EXPECT_FALSE(volumeBuildFinished(std::future<VolumeScene>{}));
  const VolumeScene built = build.get();
  EXPECT_EQ(built.origin, expected.origin);
  EXPECT_EQ(built.grid.cells, expected.grid.cells);
  EXPECT_EQ(built.grid.sources.size(), expected.grid.sources.size());
}

}  // namespace
}  // namespace pelk
