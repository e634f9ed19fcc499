// The main 2D field as the frame runs it, on both engines: every frame asks for the steps that fit
// in the 8 ms budget and advances by them (colour pass included), then waits for the device, so
// a frame's time is all its work. Prints steps per second and the frame times for the scalar wave
// and the TM field of the apartment sample at N = 256, 512 and 1024.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "files/builtin_projects.hpp"
#include "platform/gl/gl_context.hpp"
#include "render/field_stepper.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kBudgetMs = 8.0;
constexpr double kRunSeconds = 3.0;
constexpr int kMaxFrames = 600;

struct Figures {
  double stepsPerSecond = 0.0;
  double meanFrameMs = 0.0;
  double longestFrameMs = 0.0;
  int32_t lastBatch = 0;
  int frames = 0;
  double colourMs = 0.0;  // one colour pass alone
};

Figures run(pelk::GlContext& context, pelk::ComputeEngine engine, int32_t n, bool electromagnetic) {
  pelk::FieldStepper field;
  field.attach(&context, engine);
  pelk::FieldSettings settings;
  settings.resolution = n;
  settings.electromagnetic = electromagnetic;
  const pelk::Project project = pelk::apartmentSample();
  field.configure(project, {-1.0f, -1.0f}, {11.0f, 9.0f}, settings);
  const double dt = double(field.study.dt);
  // The first batch builds the kernels' variants: not counted.
  field.advance(1.25 * dt, settings, 1);
  pelk::finishGl();
  Figures f;
  uint64_t steps = 0;
  double total = 0.0;
  const auto start = Clock::now();
  while (f.frames < kMaxFrames &&
         std::chrono::duration<double>(Clock::now() - start).count() < kRunSeconds) {
    const auto frameStart = Clock::now();
    const int32_t batch = field.stepsPerFrame(kBudgetMs);
    const uint64_t before = field.stepCount;
    field.advance((double(field.stepCount + uint64_t(batch)) + 0.25) * dt, settings, batch);
    pelk::finishGl();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
    steps += field.stepCount - before;
    total += ms;
    f.longestFrameMs = std::max(f.longestFrameMs, ms);
    f.lastBatch = batch;
    ++f.frames;
  }
  const auto colourStart = Clock::now();
  // Another contrast each time, or the unchanged colours would be kept.
  for (int i = 0; i < 5; ++i) {
    settings.contrast += 1.0f;
    field.colorize(settings);
  }
  pelk::finishGl();
  f.colourMs = std::chrono::duration<double, std::milli>(Clock::now() - colourStart).count() / 5.0;
  f.stepsPerSecond = double(steps) / (total / 1000.0);
  f.meanFrameMs = total / f.frames;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  fmt::print("Adapter: {}\nLoad average before: {}\n", context.info.renderer, pelk::loadAverage());
  fmt::print("{:<8} {:<7} {:>6} {:>12} {:>14} {:>15} {:>7} {:>7} {:>10}\n", "engine", "solver",
             "N", "steps / s", "mean frame ms", "longest frame", "batch", "frames", "colour ms");
  const bool quick = argc > 1 && std::string(argv[1]) == "--cpu";
  for (pelk::ComputeEngine engine : {pelk::ComputeEngine::cpu, pelk::ComputeEngine::gpu}) {
    if (quick && engine == pelk::ComputeEngine::gpu) continue;
    for (int32_t n : {256, 512, 1024}) {
      for (bool em : {false, true}) {
        const Figures f = run(context, engine, n, em);
        fmt::print("{:<8} {:<7} {:>6} {:>12.0f} {:>14.2f} {:>15.2f} {:>7} {:>7} {:>10.2f}\n",
                   pelk::computeEngineName(engine), em ? "TM" : "scalar", n, f.stepsPerSecond,
                   f.meanFrameMs, f.longestFrameMs, f.lastBatch, f.frames, f.colourMs);
      }
    }
  }
  fmt::print("Load average after: {}\n", pelk::loadAverage());
  return 0;
}
