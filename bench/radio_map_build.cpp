// Cells per second of the progressive 3D radio map build and the time to finish the apartment
// sample at each quality, on the GPU of this machine (llvmpipe where there is none). A quality
// that does not finish within its time limit reports its rate so far.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fmt/core.h>

#include "files/builtin_projects.hpp"
#include "platform/gl/gl_context.hpp"
#include "render/renderer.hpp"

int main(int argc, char** argv) {
  double limitSeconds = 300.0;
  if (argc > 1) limitSeconds = std::max(1.0, std::atof(argv[1]));
  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  pelk::Renderer renderer;
  renderer.initialize(context);
  const pelk::Project project = pelk::apartmentSample();
  fmt::print("radio map build, apartment sample, {} walls, {} objects, on {}\n",
             project.walls.size(), project.furniture.size(), renderer.adapterName);
  // Frames of a 60 Hz interface: the build only ever uses its own per-frame budget.
  constexpr auto kFrame = std::chrono::microseconds(16667);
  for (int quality = 0; quality <= 3; ++quality) {
    pelk::RadioMapSettings settings;
    settings.quality = quality;
    renderer.resetRadioMap();
    renderer.radioMap.statistics = {};  // each quality's own figures
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(limitSeconds);
    auto nextFrame = start;
    int frames = 0;
    do {
      renderer.updateRadioMap(project, settings);
      ++frames;
      nextFrame += kFrame;
      // A frame that ran over starts the next one at once, without a burst to catch up.
      nextFrame = std::max(nextFrame, std::chrono::steady_clock::now());
      std::this_thread::sleep_until(nextFrame);
    } while (!renderer.radioMap.complete && renderer.radioMap.status.empty() &&
             std::chrono::steady_clock::now() < deadline);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const pelk::RadioMapState& m = renderer.radioMap;
    if (!m.status.empty()) {
      fmt::print("quality {}: stopped: {}\n", quality, m.status);
      continue;
    }
    fmt::print(
        "quality {}: {} of {} cells ({} x {} x {} fine) in {:.2f} s, {:.0f} cells/s, {} frames, "
        "tile {}, longest CPU batch {:.2f} ms{}\n",
        quality, m.cellsDone, m.cellsTotal, m.fineGrid.cellsX, m.fineGrid.cellsY,
        m.fineGrid.cellsZ, seconds, double(m.cellsDone) / seconds, frames, m.tile,
        m.statistics.longestCpuMs, m.complete ? ", complete" : ", time limit reached");
  }
  return 0;
}
