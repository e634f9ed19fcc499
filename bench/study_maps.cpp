// The frozen coverage maps of an exploration study on the compute engine the device chooses (or
// PELK_COMPUTE names), frame by frame as the study's engine computes them: dispatch, then on
// later frames collect the full slice the workers compute, and a worker reads it at 256 x 256 and
// makes the snapshot (free-space mask included). For the
// apartment and a plan of 128 walls, at coverage resolutions 256 and 1024, eight maps with the
// router moved each time: the time per map, the longest frame the interface thread is held and
// the time of the snapshot from its start to the frame that takes it.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_setup.hpp"
#include "bench_timing.hpp"
#include "coverage_frames.hpp"
#include "benchmark_plans.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/worker_pool.hpp"
#include "radio/coverage_snapshot.hpp"
#include "render/renderer.hpp"

namespace {

constexpr int kMaps = 8;

void study(pelk::Renderer& renderer, const char* name, const pelk::Project& project, int n) {
  renderer.createCoverageTextures(n);
  const std::array<float, 4> bounds = pelk::coverageBounds(project, std::nullopt);
  pelk::FrameTally tally;
  const auto start = std::chrono::steady_clock::now();
  for (int m = 0; m < kMaps; ++m) {
    pelk::Project variant = project;
    variant.primarySource.pos.x += 0.25f * float(m);
    pelk::coverageFrameByFrame(renderer, project, variant, bounds, "m", tally);
  }
  const double total = pelk::since(start);
  fmt::print("{:<22} n = {:4}: {:7.1f} ms per map, {:5.1f} frames per map, longest frame "
             "{:6.1f} ms, snapshot {:5.1f} ms (median)\n",
             name, n, total / kMaps, double(tally.frames) / kMaps, tally.longestFrameMs,
             pelk::median(tally.snapshotMs));
}

}  // namespace

int main() {
  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  pelk::Renderer renderer;
  renderer.initialize(context);
  pelk::printBenchmarkSetup(renderer);
  const pelk::Project apartment = pelk::apartmentSample();
  const pelk::Project grid = pelk::benchmarkPlan(40);
  for (int n : {256, 1024}) {
    study(renderer, "apartment", apartment, n);
    study(renderer, "128 walls, 40 objects", grid, n);
  }
  return 0;
}
