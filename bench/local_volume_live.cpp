// The apartment's live local field at the default study settings on the CPU engine (or the
// engine named by PELK_COMPUTE): the build's time on its task, the engine's own cell updates per
// second, then the live view as the window and the 3D scene play it, each against the engine's
// figure: on the CPU engine the steps run in batches off the frame's thread, on the GL engine
// they are paced within the frame's budget. An image is 690 x 400, or WIDTH HEIGHT; the scene's
// placed view draws into a framebuffer of that size. With a third argument, a folder, it writes
// the scene's sprites of the field at the end as the CPU engine draws them and as the device
// engine's sampling draws the same field (live-field-cpu.png, live-field-device.png), to compare
// by eye.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <stop_token>
#include <thread>

#include "app/live_field_batch.hpp"
#include "app/live_field_pace.hpp"
#include "app/local_volume_state.hpp"
#include "files/builtin_projects.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/image_codec.hpp"
#include "render/compute_engine.hpp"
#include "solver/volume_engine.hpp"
#include "solver/volume_stepper.hpp"
#include "volume/volume_build_task.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameBudgetSeconds = 0.012;
constexpr double kRunSeconds = 5.0;
constexpr double kEngineSeconds = 2.0;
constexpr double kRefreshSeconds = 1.0 / 60.0;
// The live field's default display: intensity, Ez, the medium detail (capped on a software
// device).
constexpr float kIntensity = 400.0f;
constexpr int32_t kComponent = 2;
constexpr int32_t kSprites = 32;

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double mcells(uint64_t steps, uint64_t cells, double run) {
  return double(steps) * double(cells) / run * 1e-6;
}

// What one frame of a live view spent, summed over the run.
struct FrameSplit {
  uint64_t frames = 0, images = 0;
  double steps = 0.0, upload = 0.0, image = 0.0, slowest = 0.0;
};

enum class LiveView { window, scene };

struct LiveRun {
  pelk::VolumeStepper& live;
  const pelk::GlFramebuffer* sceneTarget;
  int32_t width, height;
};

// One live view for kRunSeconds at 60 frames per second at most: steps (paced on the frame's
// thread, or a batch collected and started), the field textures (the scene) and the image.
FrameSplit playLive(const LiveRun& run, LiveView view, bool batches) {
  pelk::VolumeStepper& live = run.live;
  pelk::StepPacer pacer;
  pelk::LiveFieldBatch batch;
  FrameSplit split;
  uint64_t shownRevision = ~0ull;
  const auto start = Clock::now();
  while (seconds(start) < kRunSeconds) {
    const auto frameStart = Clock::now();
    bool launch = false;
    if (batches) {
      const auto t = Clock::now();
      pelk::collectLiveFieldBatch(batch, live, pacer);
      launch = !batch.runner.busy();
      split.steps += seconds(t);
    } else {
      const uint32_t steps =
          pelk::pacedSteps(pacer, live.grid.cells.size(), 8, kFrameBudgetSeconds);
      if (steps > 0) {
        const auto t = Clock::now();
        live.step(steps);
        pelk::recordStepBatch(pacer, steps, seconds(t));
        split.steps += seconds(t);
      }
    }
    if (view == LiveView::scene) {
      // As the application does: the sprites are coloured before a batch takes the field.
      const auto t = Clock::now();
      if (!batch.runner.busy()) live.prepareCpuSprites(kIntensity, kComponent, kSprites);
      split.upload += seconds(t);
      if (launch) pelk::launchLiveFieldBatch(batch, live, pacer, pelk::kLiveBatchSeconds);
      launch = false;
      // The scene draws its sprites every frame.
      const auto r = Clock::now();
      pelk::VolumePlacement placement;
      placement.viewProjection = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 1};
      placement.target = run.sceneTarget;
      placement.spritesPerAxis = kSprites;
      placement.fieldInUse = batch.runner.busy();
      live.render(run.width, run.height, 0.0f, 0.0f, kIntensity, kComponent,
                  pelk::VolumeFieldView::stored, &placement);
      pelk::finishGl();
      split.image += seconds(r);
      ++split.images;
    } else if (!batch.runner.busy() && live.fieldRevision != shownRevision) {
      // The window draws its image again only when the field changed.
      const auto r = Clock::now();
      live.render(run.width, run.height, 0.75f, 0.55f, 400.0f, 2, pelk::VolumeFieldView::stored,
                  nullptr);
      pelk::finishGl();
      shownRevision = live.fieldRevision;
      split.image += seconds(r);
      ++split.images;
    }
    if (launch) pelk::launchLiveFieldBatch(batch, live, pacer, pelk::kLiveBatchSeconds);
    const double frame = seconds(frameStart);
    split.slowest = std::max(split.slowest, frame);
    if (frame < kRefreshSeconds)
      std::this_thread::sleep_for(std::chrono::duration<double>(kRefreshSeconds - frame));
    ++split.frames;
  }
  pelk::settleLiveFieldBatch(batch, live);
  return split;
}

// The field's placed sprites over a plain background, as a PNG file.
void writeSprites(pelk::VolumeStepper& stepper, const LiveRun& run, const pelk::GlTexture& colour,
                  const std::filesystem::path& file) {
  pelk::bindGlFramebuffer(*run.sceneTarget);
  pelk::clearGlColour(0.2f, 0.22f, 0.25f, 1.0f);
  pelk::clearGlDepth(1.0f);
  pelk::unbindGlFramebuffer();
  pelk::VolumePlacement placement;
  placement.viewProjection = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 1};
  placement.target = run.sceneTarget;
  placement.spritesPerAxis = kSprites;
  placement.opacity = 0.65f;
  stepper.render(run.width, run.height, 0.0f, 0.0f, kIntensity, kComponent,
                 pelk::VolumeFieldView::stored, &placement);
  const std::vector<uint8_t> rgba = pelk::readGlTexture(colour);
  const std::vector<uint8_t> png = pelk::encodePng(rgba, uint32_t(run.width), uint32_t(run.height));
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  fmt::print("wrote {}\n", file.string());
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
  const uint64_t cells = scene.grid.cells.size();
  fmt::print("build: {:.3f} s, grid {} x {} x {} ({} cells), resolved {}\n", buildSeconds,
             scene.grid.size[0], scene.grid.size[1], scene.grid.size[2], cells,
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
    live.countSteps(1);  // as after a step
    live.uploadCpuFieldTextures();
  }
  pelk::finishGl();
  fmt::print("field upload: {:.1f} ms\n", seconds(uploadStart) / 5.0 * 1e3);

  // The engine alone, in batches of 16 steps.
  uint64_t engineSteps = 0;
  const auto engineStart = Clock::now();
  while (seconds(engineStart) < kEngineSeconds) {
    live.step(16);
    engineSteps += 16;
  }
  pelk::finishGl();
  const double engineRate = mcells(engineSteps, cells, seconds(engineStart));
  fmt::print("engine: {:.1f} Mcell/s ({:.2f} ms a step)\n", engineRate,
             seconds(engineStart) / double(engineSteps) * 1e3);

  pelk::GlTexture colour = pelk::createGlTexture2d(renderWidth, renderHeight, pelk::GlFormat::rgba8);
  pelk::GlTexture depth = pelk::createGlTexture2d(renderWidth, renderHeight, pelk::GlFormat::depth32f);
  pelk::GlFramebuffer sceneTarget = pelk::createGlFramebuffer(&colour, &depth);
  const LiveRun run{live, &sceneTarget, renderWidth, renderHeight};
  const bool batches = pelk::steppedByBatches(live);
  for (const LiveView view : {LiveView::window, LiveView::scene}) {
    const uint64_t before = live.stepCount;
    const FrameSplit split = playLive(run, view, batches);
    const double runSeconds = kRunSeconds;
    const uint64_t steps = live.stepCount - before;
    const double rate = mcells(steps, cells, runSeconds);
    const double perFrame = 1e3 / double(std::max<uint64_t>(split.frames, 1));
    fmt::print("live view ({}, steps {}): {:.1f} frames/s, {:.1f} steps/s, {:.1f} Mcell/s = {:.0f} % "
               "of the engine, slowest frame {:.1f} ms\n",
               view == LiveView::window ? "window image" : "3D scene", 
               batches ? "in batches off the frame" : "paced in the frame",
               double(split.frames) / runSeconds, double(steps) / runSeconds, rate,
               100.0 * rate / engineRate, split.slowest * 1e3);
    fmt::print("  frame split (ms a frame): steps {:.2f}, field textures or sprite colours {:.2f}, "
               "image {:.2f} ({} images, {:.1f} ms each)\n",
               split.steps * perFrame, split.upload * perFrame, split.image * perFrame,
               split.images, split.image / double(std::max<uint64_t>(split.images, 1)) * 1e3);
    const pelk::VolumeCpuStepper* cpu = pelk::volumeCpuStepper(live);
    if (view == LiveView::scene && cpu && cpu->spriteListReady)
      fmt::print("  sprites drawn: {} of {} (the visible ones)\n", cpu->spriteListCount,
                 cpu->spriteListKey.lattice * cpu->spriteListKey.lattice * cpu->spriteListKey.lattice);
  }
  if (argc > 3 && pelk::volumeStepperEngine(live) == pelk::ComputeEngine::cpu) {
    const std::filesystem::path folder = argv[3];
    writeSprites(live, run, colour, folder / "live-field-cpu.png");
    pelk::VolumeStepper device;
    device.attach(&context, pelk::ComputeEngine::gpu);
    device.latticeCap = live.latticeCap;
    device.configure(live.grid);
    device.reset(live.read(), nullptr);
    writeSprites(device, run, colour, folder / "live-field-device.png");
  }
  return 0;
}
