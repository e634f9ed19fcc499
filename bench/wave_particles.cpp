// The wave particles of the 3D view at the default density on this machine's GL, for the apartment
// sample and a 128-wall plan: front particles generated per second by each engine (the kernel,
// timed by GPU timestamps, and the CPU formula on the worker pool, timed by the clock), records
// drawn per second by the sprite draws, and the whole frame with and without the waves.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_timing.hpp"
#include "benchmark_plans.hpp"
#include "files/builtin_projects.hpp"
#include "model/plan_analysis.hpp"
#include "platform/gl/gl_context.hpp"
#include "profiling/profile_counters.hpp"
#include "render/coverage_slice.hpp"
#include "render/renderer.hpp"
#include "render/wave_particle_pass.hpp"

namespace {

// The headless context and the scene inputs both take this size, so the drawn frame and the back
// buffer agree.
constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kFrames = 20;
// One instant serves the scene, the particle constants and the sprite layout, so the separately
// timed CPU loops work on the same moment as the measured frames.
constexpr float kPulseTimeNs = 20.0f;

using pelk::median;
using pelk::since;

struct Frames {
  // Clock time of one scene up to the end of its GPU work, as a median over the frames.
  double frameMs = 0.0;
  double generationMs = 0.0;  // GPU timestamps
  double drawMs = 0.0;
};

Frames measure(pelk::Renderer& r, const pelk::Project& project, const pelk::PlanGeometry& plan,
               const pelk::SceneRenderInputs& in) {
  // Three untimed frames let first-use work happen before the measurement. Their queries are then
  // collected and cleared, because otherwise their samples would enter the pass medians.
  for (int i = 0; i < 3; ++i) r.renderScene(project, plan, in);
  pelk::finishGl();
  pelk::collectTimestampQueries(r.profiler);
  r.profiler.clearSamples();
  std::vector<double> frames;
  for (int i = 0; i < kFrames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    r.renderScene(project, plan, in);
    // Waiting inside the timed span makes the clock cover the GPU's work and not just the issuing
    // of commands.
    pelk::finishGl();
    frames.push_back(since(start));
  }
  pelk::collectTimestampQueries(r.profiler);
  return {median(frames), median(r.profiler.passSamples[pelk::kParticleGenerationPass]),
          median(r.profiler.passSamples[pelk::kWaveVisualsPass])};
}

// Measures one plan in several configurations on the shared renderer. The selected engine persists
// between measurements, so each engine is set just before the frames that need it.
void run(pelk::Renderer& r, const char* label, const pelk::Project& project) {
  r.resetProjectResources();
  r.camera = {};
  r.uploadPropagationConstants(project, std::nullopt);
  const pelk::PlanGeometry plan = pelk::analyzePlan(project);
  pelk::SceneRenderInputs in;
  in.width = kWidth;
  in.height = kHeight;
  in.pulseTimeNs = kPulseTimeNs;
  in.view.contacts = true;

  const pelk::SceneFrameModes modes = pelk::sceneFrameModes(in.view, false, true, false, false);
  const pelk::ParticleConstants constants =
      pelk::particleConstants(project, in.view, modes, kPulseTimeNs, 0);
  // Particles for one emitter and age, kept as a double for the rates below.
  const double records = constants.particleCount;

  // Hiding the waves gives the baseline frame; all else in the inputs stays equal.
  pelk::SceneRenderInputs still = in;
  still.view.visible = false;
  const Frames without = measure(r, project, plan, still);
  r.setComputeEngine(pelk::ComputeEngine::gpu);
  // Called before measuring so that kernel preparation stays out of the timed frames.
  pelk::finishWaveParticleKernel(r);
  const Frames gpu = measure(r, project, plan, in);
  r.setComputeEngine(pelk::ComputeEngine::cpu);
  const Frames cpu = measure(r, project, plan, in);
  // Still on the CPU engine, so the difference from the previous measurement is the cost of the
  // wall contacts.
  pelk::SceneRenderInputs noContacts = in;
  noContacts.view.contacts = false;
  const Frames cpuNoContacts = measure(r, project, plan, noContacts);

  // The CPU formula alone, as the CPU engine runs it for one emitter and age.
  std::vector<pelk::ParticleSprite> out(std::size_t(constants.particleCount));
  std::vector<double> cpuMs;
  for (int i = 0; i < kFrames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    // The buffer is allocated once, outside the clock, and each round overwrites it. The last
    // round's particles remain for the count of kept ones below.
    pelk::generateFrontParticles(project, r.coverageBounds, constants, out);
    cpuMs.push_back(since(start));
  }
  const double cpuGeneration = median(cpuMs);
  const pelk::ParticleLayout layout = pelk::particleLayout(project, constants.particleCount, false,
                                                           kPulseTimeNs, 0.0f, true);
  std::vector<double> spriteMs;
  std::size_t sprites = 0;
  for (int i = 0; i < kFrames; ++i) {
    // A new path list and new statistics for each round keep one round from reusing what another
    // gathered; both are built before the clock starts.
    pelk::ReceiverPathList paths{&project, std::nullopt};
    pelk::SceneStatistics statistics;
    const auto start = std::chrono::steady_clock::now();
    sprites = pelk::waveSprites(project, in, modes, layout, paths, statistics).size();
    spriteMs.push_back(since(start));
  }
  const auto kept = std::count_if(out.begin(), out.end(),
                                  [](const pelk::ParticleSprite& s) { return s.alpha > 0.0f; });

  fmt::print("{}: {} walls, {} front particles per emitter and age ({} kept at {} ns)\n", label,
             project.walls.size(), constants.particleCount, kept, kPulseTimeNs);
  // Records per millisecond divided by 1000 are millions per second: 1,000,000 records in 2 ms
  // print as 500 M/s.
  fmt::print("  generation: GPU kernel {:.2f} ms ({:.2f} M/s), CPU formula {:.2f} ms ({:.2f} M/s)\n",
             gpu.generationMs, records / gpu.generationMs / 1e3, cpuGeneration,
             records / cpuGeneration / 1e3);
  fmt::print("  CPU sprites: {} wall contacts in {:.2f} ms\n", sprites, median(spriteMs));
  // The draw pass covers front particles and wall contacts, so both counts are added before
  // dividing by its time.
  fmt::print("  sprite draws: {:.2f} ms ({:.2f} M records/s)\n", gpu.drawMs,
             (records + double(sprites)) / gpu.drawMs / 1e3);
  fmt::print("  frame: without waves {:.1f} ms, with waves by the GPU {:.1f} ms, by the CPU "
             "{:.1f} ms ({:.1f} ms without the wall contacts)\n",
             without.frameMs, gpu.frameMs, cpu.frameMs, cpuNoContacts.frameMs);
}

}  // namespace

int main() {
  // Declared before the renderer, so it is destroyed after it and is still there while the
  // renderer releases its objects.
  pelk::GlContext context = pelk::createHeadlessGlContext(kWidth, kHeight);
  pelk::Renderer renderer;
  renderer.initialize(context);
  pelk::profileCounters().enabled = true;
  fmt::print("wave particles at {} x {} on {}, density 2, median of {} frames\n", kWidth, kHeight,
             context.info.renderer, kFrames);
  run(renderer, "apartment sample", pelk::apartmentSample());
  run(renderer, "128-wall plan", pelk::benchmarkPlan(0));
  return 0;
}
