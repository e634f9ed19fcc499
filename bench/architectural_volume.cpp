// The architectural field volume on the CPU engine at 1600 x 900 on this machine's GL, for the
// apartment sample and a 128-wall plan at every detail: the path cache build (once per change of
// the plan or the volume settings, on the worker pool), then per frame the volume's own CPU work
// (preparation with its change test, the animation of every cell and the upload of the
// particles), the sprite draws (GPU timestamps) and the whole frame with and without the volume.
#include <fmt/format.h>

#include <chrono>
#include <vector>

#include "bench_timing.hpp"
#include "benchmark_plans.hpp"
#include "files/builtin_projects.hpp"
#include "model/plan_analysis.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/worker_pool.hpp"
#include "profiling/profile_counters.hpp"
#include "render/architectural_volume.hpp"
#include "render/coverage_slice.hpp"
#include "render/renderer.hpp"
#include "render/wave_particle_pass.hpp"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kFrames = 30;
constexpr float kWaveTimeNs = 35.0f;

using pelk::median;
using pelk::since;

struct Frames {
  double frameMs = 0.0;
  double spritesMs = 0.0;  // GPU timestamps of the pass that draws the sprites
};

Frames measure(pelk::Renderer& r, const pelk::Project& project, const pelk::PlanGeometry& plan,
               pelk::SceneRenderInputs in) {
  for (int i = 0; i < 3; ++i) r.renderScene(project, plan, in);
  pelk::finishGl();
  std::vector<double> frames;
  for (int i = 0; i < kFrames; ++i) {
    in.pulseTimeNs += 0.1f;  // the waves move on every frame
    const auto start = std::chrono::steady_clock::now();
    r.renderScene(project, plan, in);
    pelk::finishGl();
    frames.push_back(since(start));
  }
  // The timestamps apart, so that the profiling does not weigh on the frame times.
  pelk::profileCounters().enabled = true;
  r.profiler.clearSamples();
  for (int i = 0; i < kFrames; ++i) r.renderScene(project, plan, in);
  pelk::finishGl();
  pelk::collectTimestampQueries(r.profiler);
  pelk::profileCounters().enabled = false;
  return {median(frames), median(r.profiler.passSamples[pelk::kWaveVisualsPass])};
}

void run(pelk::Renderer& r, const char* label, const pelk::Project& project) {
  r.resetProjectResources();
  r.camera = {};
  r.coverageBounds = pelk::coverageBounds(project, std::nullopt);
  const pelk::PlanGeometry plan = pelk::analyzePlan(project);
  pelk::SceneRenderInputs in;
  in.width = kWidth;
  in.height = kHeight;
  in.pulseTimeNs = kWaveTimeNs;
  in.view.visible = false;
  const Frames without = measure(r, project, plan, in);
  const std::vector<int32_t> emitters = pelk::transmittingEmitters(project, false);
  fmt::print("{}: {} walls, {} path passes per emitter, {} emitters; frame without waves "
             "{:.1f} ms\n",
             label, project.walls.size(),
             pelk::architecturalReflectorPasses(project).size() + 1, emitters.size(),
             without.frameMs);

  in.view.visible = true;
  in.view.architecturalVolume = true;
  for (int32_t detail = 0; detail <= 3; ++detail) {
    in.view.architecturalDetail = detail;
    const auto start = std::chrono::steady_clock::now();
    r.renderScene(project, plan, in);
    r.waitForArchitecturalCache();
    const double buildMs = since(start);
    const Frames with = measure(r, project, plan, in);
    const std::uint64_t cells = r.sceneStatistics.architecturalCells;

    // The volume's CPU work of one frame, alone: the preparation and, per emitter, the
    // animation and the upload of its particles.
    std::vector<double> prepareMs;
    std::vector<double> animateMs;
    const pelk::SceneFrameModes modes = pelk::sceneFrameModes(in.view, false, true, false, false);
    pelk::ParticleConstants constants = pelk::particleConstants(project, in.view, modes,
                                                                kWaveTimeNs, cells);
    std::vector<pelk::ParticleSprite> particles(cells);
    for (int i = 0; i < kFrames; ++i) {
      auto t = std::chrono::steady_clock::now();
      r.prepareArchitecturalVolume(project, in.view);
      prepareMs.push_back(since(t));
      t = std::chrono::steady_clock::now();
      for (int32_t e : emitters) {
        pelk::setParticleEmitter(constants, project, e, false);
        pelk::ArchitecturalParameters p = r.architecturalCpu.parameters;
        p.timeNs = kWaveTimeNs + 0.1f * float(i);
        pelk::animateArchitecturalCells(r.architecturalCpu.records[std::size_t(e)], p, constants,
                                        particles);
        pelk::updateGlBuffer(r.particleStorage,
                             std::size_t(e) * pelk::kMaxArchitecturalCells *
                                 sizeof(pelk::ParticleSprite),
                             particles.size() * sizeof(pelk::ParticleSprite), particles.data());
      }
      pelk::finishGl();
      animateMs.push_back(since(t));
    }
    const double volumeMs = median(prepareMs) + median(animateMs);
    fmt::print("  detail {}: {:5} cells; cache built in {:7.1f} ms; per frame: volume CPU work "
               "{:.2f} ms (preparation {:.2f}, animation and upload {:.2f}), sprite draws "
               "{:.1f} ms, whole frame {:.1f} ms\n",
               detail, cells, buildMs, volumeMs, median(prepareMs), median(animateMs),
               with.spritesMs, with.frameMs);
  }
}

}  // namespace

int main() {
  pelk::GlContext context = pelk::createHeadlessGlContext(kWidth, kHeight);
  pelk::Renderer renderer;
  renderer.initialize(context);
  renderer.setComputeEngine(pelk::ComputeEngine::cpu);
  fmt::print("architectural volume at {} x {} on {}, CPU engine on {} threads, median of {} "
             "frames\n",
             kWidth, kHeight, context.info.renderer, pelk::sharedWorkerPool().concurrency(),
             kFrames);
  run(renderer, "apartment sample", pelk::apartmentSample());
  run(renderer, "128-wall plan", pelk::benchmarkPlan(0));
  return 0;
}
