// The apartment's live local field at the default study settings on the CPU engine (or the
// engine named by PELK_COMPUTE): the build's time on its task, then the frames per second of
// the live view, each frame a paced step batch and, after a step, a field image (690 x 400, or
// WIDTH HEIGHT).
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <stop_token>
#include <thread>

#include "app/local_volume_state.hpp"
#include "files/builtin_projects.hpp"
#include "platform/gl/gl_context.hpp"
#include "render/compute_engine.hpp"
#include "solver/volume_stepper.hpp"
#include "volume/volume_build_task.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameBudgetSeconds = 0.012;
constexpr double kRunSeconds = 5.0;
constexpr double kRefreshSeconds = 1.0 / 60.0;

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t renderWidth = argc > 2 ? std::atoi(argv[1]) : 690;
  const int32_t renderHeight = argc > 2 ? std::atoi(argv[2]) : 400;
  const char* chosen = std::getenv("PELK_COMPUTE");
  const pelk::ComputeEngine engine = chosen && std::strcmp(chosen, "gpu") == 0
                                         ? pelk::ComputeEngine::gpu
                                         : pelk::ComputeEngine::cpu;
  const pelk::Project project = pelk::apartmentSample();
  const pelk::VolumeStudySettings settings;
  const auto buildStart = Clock::now();
  std::stop_source stop;
  std::future<pelk::VolumeScene> task = pelk::launchVolumeBuild(project, settings, stop.get_token());
  while (!pelk::volumeBuildFinished(task)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  pelk::VolumeScene scene = task.get();
  const double buildSeconds = seconds(buildStart);
  fmt::print("build: {:.3f} s, grid {} x {} x {} ({} cells), resolved {}\n", buildSeconds,
             scene.grid.size[0], scene.grid.size[1], scene.grid.size[2], scene.grid.cells.size(),
             scene.wavelengthResolved && scene.emitterResolved);

  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  pelk::VolumeStepper live;
  live.attach(&context, engine);
  const char* passSetting = std::getenv("PELK_RENDER");
  const pelk::ScenePassChoice passes = pelk::chooseScenePasses(
      context.info.renderer,
      passSetting ? std::optional<std::string>(passSetting) : std::nullopt);
  live.latticeCap = pelk::volumeLatticeCap(passes.passes);
  fmt::print("{}", pelk::scenePassReport(passes));
  const auto configureStart = Clock::now();
  live.configure(scene.grid);
  fmt::print("configure: {:.3f} s on the {} engine\n", seconds(configureStart),
             engine == pelk::ComputeEngine::cpu ? "CPU" : "GPU");

  const auto uploadStart = Clock::now();
  for (int i = 0; i < 5; ++i) {
    ++live.fieldRevision;  // as after a step
    live.uploadCpuFieldTextures();
  }
  pelk::finishGl();
  fmt::print("field upload: {:.1f} ms\n", seconds(uploadStart) / 5.0 * 1e3);
  pelk::StepPacer pacer;
  uint64_t frames = 0;
  double slowest = 0.0;
  double renderSeconds = 0.0;
  uint64_t renders = 0;
  const auto runStart = Clock::now();
  while (seconds(runStart) < kRunSeconds) {
    const auto frameStart = Clock::now();
    const uint32_t steps =
        pelk::pacedSteps(pacer, scene.grid.cells.size(), 8, kFrameBudgetSeconds);
    if (steps > 0) {
      const auto stepStart = Clock::now();
      live.step(steps);
      pelk::recordStepBatch(pacer, steps, seconds(stepStart));
    }
    // As the window does: the image is drawn again only when the field changed.
    if (steps > 0 || frames == 0) {
      const auto renderStart = Clock::now();
      live.render(renderWidth, renderHeight, 0.75f, 0.55f, 400.0f, 2,
                  pelk::VolumeFieldView::stored, nullptr);
      pelk::finishGl();
      renderSeconds += seconds(renderStart);
      ++renders;
    }
    const double frame = seconds(frameStart);
    slowest = std::max(slowest, frame);
    // The interface draws at most one frame per refresh of a 60 Hz display.
    if (frame < kRefreshSeconds)
      std::this_thread::sleep_for(std::chrono::duration<double>(kRefreshSeconds - frame));
    ++frames;
  }
  const double run = seconds(runStart);
  fmt::print("live view: {:.1f} frames/s, {:.1f} steps/s ({:.2f} ms a step), slowest frame "
             "{:.1f} ms, {:.3f} ns simulated\n",
             double(frames) / run, double(live.stepCount) / run, pacer.secondsPerStep * 1e3,
             slowest * 1e3, double(live.stepCount) * double(live.grid.dt));
  fmt::print("field image {} x {}: {:.1f} ms each, drawn in {} of {} frames\n", renderWidth,
             renderHeight, renderSeconds / double(std::max<uint64_t>(renders, 1)) * 1e3, renders,
             frames);
  return 0;
}
