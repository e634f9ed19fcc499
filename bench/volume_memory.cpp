// Host memory per grid point of a local volume: the scene build's peak, then the CPU stepper
// configured from the built grid and stepped, as the live field does, for the apartment
// sample's router in a box of 4 m. bench_volume_memory [resolution ...] (default 128 192). Each
// case runs in a fresh child process and prints, in bytes per grid point above the process before
// the build:
//   build     the peak of buildVolumeScene;
//   scene     the resident memory of the built scene;
//   stepper   what the stepper adds, holding its grid (without the cell lists, which its engine
//             holds in its own form) and its engine, after a few steps;
//   running   the scene with its cell records packed into runs, as the App keeps it, beside the
//             stepped stepper: what a running live field holds;
//   study     running, with a study's whole copy of the grid made from the runs and configured
//             into a stepper of its own, as a study holds them while it runs;
//   peak      the peak of all of the above;
//   reserved  the plan's host estimate, which the build and the panels compare with free memory.
#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "files/builtin_projects.hpp"
#include "platform/memory_pages.hpp"
#include "platform/process.hpp"
#include "platform/sysinfo.hpp"
#include "solver/volume_stepper.hpp"
#include "volume/volume_scene_build.hpp"

namespace {

constexpr float kSpanM = 4.0f;
constexpr const char* kChild = "--case";

struct Variant {
  const char* name;
  bool cpml;
  bool smooth;
  bool tensorObject;  // a rotated dielectric crystal beside the router
};
const Variant kVariants[] = {
    {"split absorber", false, false, false},
    {"CPML", true, false, false},
    {"CPML, smoothed interfaces", true, true, false},
    {"CPML, a tensor object", true, false, true},
};

pelk::FurnitureObject tensorObject(const pelk::Project& project) {
  pelk::FurnitureObject object;
  object.id = "bench-crystal";
  object.name = "Crystal";
  object.pos = {project.primarySource.pos.x + 0.5f, project.primarySource.pos.y + 0.3f};
  object.size = {0.3f, 0.3f};
  object.height = 0.3f;
  object.elevation = 0.6f;
  object.fieldEnabled = true;
  pelk::VolumeMaterial material;
  material.epsilon = {{2.0f, 3.0f, 4.0f}, {0.3f, 0.5f, 0.7f}, 30.0f};
  object.volumeMaterial = material;
  return object;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double perPoint(uint64_t bytes, uint64_t base, uint64_t points) {
  return bytes > base ? double(bytes - base) / double(points) : 0.0;
}

int measure(int32_t resolution, const Variant& v) {
  pelk::Project project = pelk::apartmentSample();
  project.horizontalSurfaces = true;
  if (v.tensorObject) project.furniture.push_back(tensorObject(project));
  pelk::VolumeStudySettings settings;
  settings.resolution = resolution;
  settings.span = kSpanM;
  settings.radius = 2.0f * kSpanM / float(resolution - 1);
  settings.cpml = v.cpml;
  settings.smoothInterfaces = v.smooth;
  const pelk::VolumeGridPlan plan = pelk::planVolumeGrid(settings);
  const uint64_t base = pelk::processMemory().residentBytes;
  resetPeak();
  pelk::VolumeScene scene = pelk::buildVolumeScene(project, settings);
  const pelk::ProcessMemory built = pelk::processMemory();
  pelk::VolumeStepper stepper;
  stepper.attach(nullptr, pelk::ComputeEngine::cpu);
  stepper.configure(scene.grid);
  stepper.step(4);
  const pelk::ProcessMemory after = pelk::processMemory();
  (void)pelk::packVolumeSceneCells(scene);
  pelk::returnFreedMemory();
  const pelk::ProcessMemory running = pelk::processMemory();
  pelk::VolumeStepper study;
  study.attach(nullptr, pelk::ComputeEngine::cpu);
  const pelk::VolumeGrid copy = pelk::volumeSceneGrid(scene);
  study.configure(copy);
  study.step(4);
  const pelk::ProcessMemory studying = pelk::processMemory();
  fmt::print("{}^3 {:<26} build {:4.0f}, scene {:4.0f}, stepper {:4.0f}, running {:4.0f}, study "
             "{:4.0f}, peak {:4.0f}, reserved {:4.0f} B/point ({} poles, {} cell runs of {} "
             "records; load {})\n",
             resolution, v.name, perPoint(built.peakResidentBytes, base, plan.points),
             perPoint(built.residentBytes, base, plan.points),
             perPoint(after.residentBytes, built.residentBytes, plan.points),
             perPoint(running.residentBytes, base, plan.points),
             perPoint(studying.residentBytes, base, plan.points),
             perPoint(studying.peakResidentBytes, base, plan.points),
             double(plan.hostBytes) / double(plan.points), stepper.grid.poles,
             scene.cellRuns.begins.size(), scene.cellRuns.records.size(), pelk::loadAverage());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  pelk::keepLargeBlocksMapped();  // as the program does, so that freed lists leave the process
  if (argc == 4 && std::string(argv[1]) == kChild)
    return measure(std::atoi(argv[2]), kVariants[std::atoi(argv[3])]);
  std::vector<int32_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {128, 192};
  fmt::print("host memory per grid point (free {:.1f} GiB)\n",
             double(pelk::systemMemory().availableBytes) / double(1ull << 30));
  int failed = 0;
  for (int32_t n : sizes)
    for (size_t v = 0; v < std::size(kVariants); ++v) {
      std::fflush(stdout);
      const pelk::ChildResult r = pelk::runChildProcess(
          {"/proc/self/exe", kChild, std::to_string(n), std::to_string(v)}, 1800.0);
      if (!r.exited || r.exitCode != 0) {
        fmt::print("{}^3 {}: the run failed\n", n, kVariants[v].name);
        ++failed;
      }
    }
  return failed == 0 ? 0 : 1;
}
