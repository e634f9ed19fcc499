// Frame time of the 3D scene render at 1600 x 900 on this machine's GL: the whole frame on the
// CPU clock (render and finish) and each pass from the GPU timestamps, for the apartment sample
// and a 128-wall plan; then the frames per second of the view playing the pulses (the wave
// particles move on every frame), on the renderer's compute engine, with the full and the reduced
// scene passes.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_timing.hpp"
#include "benchmark_plans.hpp"
#include "files/builtin_projects.hpp"
#include "model/plan_analysis.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/worker_pool.hpp"
#include "profiling/profile_counters.hpp"
#include "render/coverage_slice.hpp"
#include "render/renderer.hpp"

namespace {

// Drives a single headless renderer through still frames and then through frames whose pulse time
// advances. Both run and playPulses drop the previous project's resources, render some frames that
// are not counted, and clear the profiler before they collect samples, so the medians describe
// steady frames. Frame times come from the CPU clock around a render call and finishGl, and pass
// times from the profiler's samples. main switches the profile counters on before the first
// measurement and later changes the renderer's pass choice between rounds of pulses.
constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kFrames = 30;

using pelk::median;
using pelk::since;

void run(pelk::Renderer& r, const char* label, const pelk::Project& project,
         const pelk::SceneRenderInputs& in) {
  // Without this reset the first frame could reuse what the previous call left in the renderer,
  // and its time would no longer include the rebuild and upload.
  r.resetProjectResources();
  r.camera = {};
  r.coverageBounds = pelk::coverageBounds(project, std::nullopt);
  const pelk::PlanGeometry plan = pelk::analyzePlan(project);
  auto start = std::chrono::steady_clock::now();
  r.renderScene(project, plan, in);
  // Waiting for the GL work brings the GPU's share into the time; the render call alone may return
  // while drawing is still queued.
  pelk::finishGl();
  const double first = since(start);
  for (int i = 0; i < 3; ++i) r.renderScene(project, plan, in);
  pelk::finishGl();
  // Pending timestamps are collected first and then thrown away with the other samples. In the
  // reverse order the timings of the four frames above would enter the medians.
  pelk::collectTimestampQueries(r.profiler);
  r.profiler.clearSamples();
  std::vector<double> frames;
  for (int i = 0; i < kFrames; ++i) {
    start = std::chrono::steady_clock::now();
    r.renderScene(project, plan, in);
    pelk::finishGl();
    frames.push_back(since(start));
  }
  // Queries still pending from the timed frames are read here, before the medians below use the
  // samples.
  pelk::collectTimestampQueries(r.profiler);
  fmt::print("{}: {} walls, {} objects, {} static vertices ({:.1f} MB)\n", label,
             project.walls.size(), project.furniture.size(), r.staticVertexCache.size(),
             double(r.staticVertexCache.size() * sizeof(pelk::SceneVertex)) / 1e6);
  fmt::print("  first frame (rebuild, upload, first draws) {:.1f} ms; steady frame {:.1f} ms "
             "(min {:.1f}), GPU frame {:.1f} ms\n",
             first, median(frames), *std::min_element(frames.begin(), frames.end()),
             median(r.profiler.frameSamples));
  for (int pass = 0; pass < pelk::kProfiledPasses; ++pass) {
    fmt::print("    {:<26} {:7.2f} ms\n", pelk::kScenePassNames[pass],
               median(r.profiler.passSamples[pass]));
  }
}

// The pulses advance by 0.4 ns per frame, as the field clock moves them at its default speed.
void playPulses(pelk::Renderer& r, const char* label, const pelk::Project& project,
                const pelk::SceneRenderInputs& base) {
  r.resetProjectResources();
  r.camera = {};
  r.uploadPropagationConstants(project, std::nullopt);
  const pelk::PlanGeometry plan = pelk::analyzePlan(project);
  // The pulse time is changed in a copy, so the caller's inputs stay the same for the next plan.
  pelk::SceneRenderInputs in = base;
  int frame = 0;
  auto next = [&] {
    // The time starts at 2.0 ns, would reach 61.6 ns at frame 149 and then starts again. With 5
    // uncounted and 60 timed frames, the timed ones run from 4.0 to 27.6 ns and do not wrap.
    in.pulseTimeNs = 2.0f + 0.4f * float(frame++ % 150);
    r.renderScene(project, plan, in);
  };
  for (int i = 0; i < 5; ++i) next();
  pelk::finishGl();
  pelk::collectTimestampQueries(r.profiler);
  r.profiler.clearSamples();
  std::vector<double> frames, calls;
  for (int i = 0; i < 2 * kFrames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    next();
    // Both figures count from the same start: this one ends when the render call returns, the next
    // also includes the wait for the GPU.
    calls.push_back(since(start));
    pelk::finishGl();
    frames.push_back(since(start));
  }
  pelk::collectTimestampQueries(r.profiler);
  const double ms = median(frames);
  fmt::print("  {:<16} {:6.1f} ms per frame, {:5.1f} frames per second (the render call {:.1f} ms;",
             label, ms, 1000.0 / ms, median(calls));
  // Only these passes are printed, to keep each plan on one line; the values index both the names
  // and the samples.
  for (int pass : {pelk::kOpaqueArchitecturePass, pelk::kAmbientShadingPass,
                   pelk::kWaveVisualsPass, pelk::kAntialiasingPass}) {
    fmt::print(" {} {:.1f}", pelk::kScenePassNames[pass], median(r.profiler.passSamples[pass]));
  }
  fmt::print(")\n");
}

}  // namespace

int main() {
  // The context is declared before the renderer, so it is destroyed after it and still exists
  // while the renderer is torn down.
  pelk::GlContext context = pelk::createHeadlessGlContext(kWidth, kHeight);
  pelk::Renderer renderer;
  renderer.initialize(context);
  pelk::profileCounters().enabled = true;
  fmt::print("{}scene render at {} x {}, median of {} frames\n", renderer.deviceReport(), kWidth,
             kHeight, kFrames);
  pelk::SceneRenderInputs in;
  in.width = kWidth;
  in.height = kHeight;
  run(renderer, "apartment sample", pelk::apartmentSample(), in);
  const pelk::Project plan = pelk::benchmarkPlan(256);
  run(renderer, "128-wall plan", plan, in);
  pelk::SceneRenderInputs fading = in;
  fading.view.mesh.revealInterior = true;
  fading.timelineTime = 0.0;
  run(renderer, "128-wall plan, front walls faded", plan, fading);

  fmt::print("\nplaying pulses at {} x {}, {} compute engine, {} CPU threads, median of {} frames\n",
             kWidth, kHeight, pelk::computeEngineName(renderer.computeEngine),
             pelk::sharedWorkerPool().concurrency(), 2 * kFrames);
  // This copy is taken before the loop overwrites passes, so the label can still mark the device's
  // own choice.
  const pelk::ScenePassChoice chosen = renderer.scenePassChoice;
  for (pelk::ScenePasses passes : {pelk::ScenePasses::full, pelk::ScenePasses::reduced}) {
    renderer.scenePassChoice.passes = passes;
    fmt::print("{} scene passes{}\n", passes == pelk::ScenePasses::full ? "full" : "reduced",
               passes == chosen.passes ? " (this device's choice)" : "");
    playPulses(renderer, "apartment sample", pelk::apartmentSample(), in);
    playPulses(renderer, "128-wall plan", plan, in);
  }
  return 0;
}
