// The 3D view of the apartment sample in use, with its finished 3D radio map shown and without
// it, at the size the split view gives the 3D view in a 1500 x 940 window (or WIDTH HEIGHT): the
// frames per second of an orbit (the camera turns on every frame), the time to show one wheel
// zoom, and each pass's share from the GPU timestamps. With a third argument, a folder, it writes
// the map's picture there with the reduced and the full scene passes (radio-map-reduced.png,
// radio-map-full.png) to compare by eye.
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "bench_setup.hpp"
#include "files/builtin_projects.hpp"
#include "model/plan_analysis.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/image_codec.hpp"
#include "profiling/profile_counters.hpp"
#include "render/coverage_slice.hpp"
#include "render/renderer.hpp"

namespace {

constexpr int kOrbitFrames = 12;
constexpr int kZooms = 6;
constexpr float kYawStep = 0.02f;      // rad per frame, a slow drag
constexpr float kZoomFactor = 0.9f;    // one wheel notch

using pelk::median;
using pelk::since;

// Processor time of the whole process (the software rasterizer's threads too), ms: the work of a
// frame, which other programs on a loaded machine do not stretch as they stretch its wall time.
double processMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
}

void completeRadioMap(pelk::Renderer& r, const pelk::Project& project,
                      const pelk::RadioMapSettings& settings) {
  const auto start = std::chrono::steady_clock::now();
  while (!r.radioMap.complete && r.radioMap.status.empty() && since(start) < 600000.0) {
    r.updateRadioMap(project, settings);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void measure(pelk::Renderer& r, const char* label, const pelk::Project& project,
             const pelk::SceneRenderInputs& in) {
  const pelk::PlanGeometry plan = pelk::analyzePlan(project);
  r.camera = {};
  for (int i = 0; i < 3; ++i) r.renderScene(project, plan, in);
  pelk::finishGl();
  pelk::collectTimestampQueries(r.profiler);
  r.profiler.clearSamples();
  std::vector<double> orbit, work;
  for (int i = 0; i < kOrbitFrames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = processMs();
    r.camera.yaw += kYawStep;
    r.renderScene(project, plan, in);
    pelk::finishGl();
    orbit.push_back(since(start));
    work.push_back(processMs() - cpu);
  }
  pelk::collectTimestampQueries(r.profiler);
  std::vector<double> zoom;
  for (int i = 0; i < kZooms; ++i) {
    const auto start = std::chrono::steady_clock::now();
    r.camera.distance *= i % 2 == 0 ? kZoomFactor : 1.0f / kZoomFactor;
    r.renderScene(project, plan, in);
    pelk::finishGl();
    zoom.push_back(since(start));
  }
  const double frame = median(orbit);
  fmt::print("  {:<22} orbit {:6.1f} ms per frame ({:5.2f} frames per second, {:6.1f} ms of "
             "processor time), zoom shown in {:6.1f} ms\n",
             label, frame, 1000.0 / frame, median(work), median(zoom));
  for (int pass = 0; pass < pelk::kProfiledPasses; ++pass) {
    const double ms = median(r.profiler.passSamples[pass]);
    if (ms > 0.05) fmt::print("      {:<26} {:7.2f} ms\n", pelk::kScenePassNames[pass], ms);
  }
}

void writePicture(pelk::Renderer& r, const pelk::Project& project, const pelk::SceneRenderInputs& in,
                  pelk::ScenePasses passes, const std::filesystem::path& file) {
  const pelk::ScenePassChoice chosen = r.scenePassChoice;
  r.scenePassChoice.passes = passes;
  r.camera = {};
  const pelk::PlanGeometry plan = pelk::analyzePlan(project);
  for (int i = 0; i < 2; ++i) r.renderScene(project, plan, in);  // the filter's second frame
  const std::vector<std::uint8_t> rgba = pelk::readGlTexture(r.sceneTexture);
  r.scenePassChoice = chosen;
  const std::vector<std::uint8_t> png =
      pelk::encodePng(rgba, std::uint32_t(r.sceneTexture.width), std::uint32_t(r.sceneTexture.height));
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                              std::streamsize(png.size()));
  fmt::print("  wrote {}\n", file.string());
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc > 2 ? std::atoi(argv[1]) : 530;
  const int height = argc > 2 ? std::atoi(argv[2]) : 560;
  pelk::GlContext context = pelk::createHeadlessGlContext(width, height);
  pelk::Renderer renderer;
  renderer.initialize(context);
  pelk::printBenchmarkSetup(renderer);
  pelk::profileCounters().enabled = true;  // the GPU pass timestamps
  const pelk::Project project = pelk::apartmentSample();
  renderer.coverageBounds = pelk::coverageBounds(project, std::nullopt);
  pelk::SceneRenderInputs in;
  in.width = width;
  in.height = height;
  in.showCoverage = true;
  fmt::print("the apartment's 3D view at {} x {}, median of {} orbit frames and {} zooms\n", width,
             height, kOrbitFrames, kZooms);
  measure(renderer, "radio map off", project, in);
  in.view.radioMap = true;
  const auto build = std::chrono::steady_clock::now();
  completeRadioMap(renderer, project, in.view.radioMapSettings);
  const pelk::RadioMapGrid& grid = renderer.radioMap.fineGrid;
  fmt::print("  (radio map of {} x {} x {} cells finished in {:.1f} s{}; one ray per {} x {} pixels)\n",
             grid.cellsX, grid.cellsY, grid.cellsZ, since(build) / 1000.0,
             renderer.radioMap.complete ? "" : ", NOT complete: " + renderer.radioMap.status,
             pelk::radioMapLayerBlock(width, height, renderer.scenePassChoice.passes ==
                                                         pelk::ScenePasses::reduced),
             pelk::radioMapLayerBlock(width, height, renderer.scenePassChoice.passes ==
                                                         pelk::ScenePasses::reduced));
  {
    // The first frame that shows the map builds its programs: with an empty driver shader
    // cache (MESA_SHADER_CACHE_DIR set to an empty folder) this is the cold display.
    const pelk::PlanGeometry plan = pelk::analyzePlan(project);
    for (int frame = 0; frame < 2; ++frame) {
      const auto start = std::chrono::steady_clock::now();
      renderer.renderScene(project, plan, in);
      pelk::finishGl();
      fmt::print("  frame {} with the map shown: {:.1f} ms\n", frame + 1, since(start));
    }
  }
  measure(renderer, "radio map shown", project, in);
  if (argc > 3) {
    writePicture(renderer, project, in, pelk::ScenePasses::reduced,
                 std::filesystem::path(argv[3]) / "radio-map-reduced.png");
    writePicture(renderer, project, in, pelk::ScenePasses::full,
                 std::filesystem::path(argv[3]) / "radio-map-full.png");
  }
  return 0;
}
