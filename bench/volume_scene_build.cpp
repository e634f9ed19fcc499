// Times buildVolumeScene for a 128^3 and a 256^3 box of 4 m around the apartment sample's router
// (its outer walls with the window, the table, and with the floor and ceiling slabs), plain and
// with interface smoothing, on all processors and then, in a child run of this program, on one
// processor.
#include "volume/volume_scene_build.hpp"

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.hpp"
#include "files/builtin_projects.hpp"
#include "platform/process.hpp"
#include "platform/sysinfo.hpp"
#include "platform/worker_pool.hpp"
#include "volume/volume_build_task.hpp"

namespace {

constexpr float kSpanM = 4.0f;
constexpr const char* kOneProcessor = "--one-processor";

void measureOne(const pelk::Project& project, bool smooth, int32_t resolution,
                const char* processors) {
  pelk::VolumeStudySettings settings;
  settings.smoothInterfaces = smooth;
  settings.resolution = resolution;
  settings.span = kSpanM;
  settings.radius = 2.0f * kSpanM / float(resolution - 1);
  const int runs = resolution <= 128 ? 5 : 3;
  std::vector<double> ms;
  uint64_t material = 0;
  pelk::VolumeScene scene;
  const std::string load = pelk::loadAverage();
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    scene = pelk::buildVolumeScene(project, settings);
    ms.push_back(pelk::since(start));
    material = 0;
    for (size_t i = 0; i < scene.grid.cells.size(); ++i)
      material += scene.grid.isMaterialCell(i) ? 1 : 0;
  }
  fmt::print("{}^3{} on {}: {:8.1f} ms median of {} ({} material cells; load {})\n", resolution,
             smooth ? " smoothed" : "", processors, pelk::median(ms), runs, material, load);
  if (smooth)
    fmt::print("  interface cells {} planar, {} fallback, {} capacity fallbacks, {} times\n",
               scene.planarInterfaceCells, scene.fallbackInterfaceCells,
               scene.relaxationCapacityFallbacks, scene.grid.poles);

  // A stop request at a third, then at two thirds of the build: the time until it has ended.
  for (double share : {1.0 / 3.0, 2.0 / 3.0}) {
    std::stop_source stop;
    std::future<pelk::VolumeScene> build =
        pelk::launchVolumeBuild(project, settings, stop.get_token());
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(share * pelk::median(ms)));
    const auto asked = std::chrono::steady_clock::now();
    stop.request_stop();
    build.wait();
    const double latency = pelk::since(asked);
    bool stopped = false;
    try {
      build.get();
    } catch (const std::exception&) {
      stopped = true;
    }
    fmt::print("  stop at {:.0f} % of the build: ended after {:.1f} ms{}\n", share * 100.0,
               latency, stopped ? "" : " (it had finished)");
  }
}

void measure(const char* processors) {
  pelk::Project project = pelk::apartmentSample();
  project.horizontalSurfaces = true;
  for (const bool smooth : {false, true})
    for (int32_t resolution : {128, 256}) {
      try {
        measureOne(project, smooth, resolution, processors);
      } catch (const std::exception& e) {
        // A loaded machine may not have the memory for the large box just now.
        fmt::print("{}^3{} on {}: {}\n", resolution, smooth ? " smoothed" : "", processors,
                   e.what());
      }
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == kOneProcessor) {
    // Before the worker pool starts, so that its threads share the one processor.
    if (!pelk::keepToOneProcessor()) {
      fmt::print("cannot keep the run on one processor\n");
      return 1;
    }
    measure("1 processor");
    return 0;
  }
  pelk::Project project = pelk::apartmentSample();
  fmt::print("apartment router at ({}, {}, {}) m, box {} m, floor and ceiling on\n",
             project.primarySource.pos.x, project.primarySource.pos.y, project.primarySource.height,
             kSpanM);
  measure(fmt::format("{} threads", pelk::sharedWorkerPool().concurrency()).c_str());
  std::fflush(stdout);
  const pelk::ChildResult one = pelk::runChildProcess({"/proc/self/exe", kOneProcessor}, 900.0);
  return one.exited && one.exitCode == 0 ? 0 : 1;
}
