// The guided field ("Visualize waves here") run headless, frame by frame as the interface drives
// it, on the CPU engine: first the apartment sample with a study area over its furniture, then
// the coupled-objects sample at its own preset (two small blocks a metre apart). Prints each
// stage's time and the slowest call of the guide. Arguments: [intervals per object cube, 0 for
// the product's 128] [quality 0..2, -1 for the sample's own] [examples folder, "examples"].
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <thread>

#include "app/app.hpp"
#include "files/builtin_projects.hpp"
#include "files/sample_catalog.hpp"
#include "platform/gl/gl_context.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs the guide to its end; false when it did not start.
bool run(pelk::App& app, const char* name) {
  pelk::GuidedFieldState& g = app.guidedField;
  std::vector<pelk::VolumeStudySettings> settings;
  try {
    const auto regions = app.guidedFieldPreflight(settings);
    uint64_t cells = 0;
    for (const pelk::VolumeStudySettings& s : settings) cells += uint64_t(s.resolution) * s.resolution * s.resolution;
    fmt::print("{}: {} regions, {:.2f} million cells\n", name, regions.size(), double(cells) / 1e6);
  } catch (const std::exception& refusal) {
    fmt::print("{}: refused at once: {}\n", name, refusal.what());
    return false;
  }
  const auto start = Clock::now();
  app.startGuidedField();
  int32_t stage = g.stage;
  auto stageStart = start;
  double slowest = 0.0;
  uint64_t frames = 0;
  while (g.stage != 0) {
    const auto frame = Clock::now();
    app.tickExchangeSlice();
    app.tickVolumeExchange();
    const auto guide = Clock::now();
    app.tickGuidedField();
    slowest = std::max(slowest, seconds(guide));
    ++frames;
    if (g.stage != stage) {
      fmt::print("  stage {}: {:.1f} s\n", stage, seconds(stageStart));
      stage = g.stage;
      stageStart = Clock::now();
    }
    // The rest of a 60 Hz frame goes to drawing.
    const double spent = seconds(frame);
    if (spent < 1.0 / 60.0)
      std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / 60.0 - spent));
  }
  fmt::print("  ended after {:.1f} s, {} frames, slowest guide call {:.1f} ms: {}\n", seconds(start),
             frames, slowest * 1e3, g.status);
  if (app.localVolume.slice)
    fmt::print("  slice {} x {} x {}, {} of {} samples resolved, {} exchange iterations\n",
               app.localVolume.slice->side, app.localVolume.slice->side,
               app.localVolume.slice->layers, app.localVolume.slice->resolved,
               app.localVolume.slice->fields.size(), app.localVolume.exchange.iteration);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes
  const int32_t intervals = argc > 1 ? std::atoi(argv[1]) : 0;
  const int32_t quality = argc > 2 ? std::atoi(argv[2]) : -1;
  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  pelk::App app;
  app.renderer.context = &context;
  app.renderer.computeEngine = pelk::ComputeEngine::cpu;

  // The apartment: its four field-enabled pieces under one square over the flat.
  app.document.project = pelk::apartmentSample();
  app.openGuide();
  app.guidedField.hasArea = true;
  app.guidedField.low = {0.0f, 0.0f};
  app.guidedField.high = {10.0f, 10.0f};
  if (quality >= 0) app.guidedField.quality = quality;
  run(app, "apartment, whole flat");
  app.guidedField.low = {1.0f, 3.0f};
  app.guidedField.high = {4.0f, 6.0f};
  run(app, "apartment, sofa and table");

  app.sampleLibrary.samples =
      pelk::loadSampleCatalog(std::filesystem::path(argc > 3 ? argv[3] : "examples") / "showcase");
  int32_t coupled = 0;
  while (coupled < int32_t(app.sampleLibrary.samples.size()) &&
         app.sampleLibrary.samples[size_t(coupled)].id != "29-coupled-objects")
    ++coupled;
  if (!app.openSample(coupled)) {
    fmt::print("coupled-objects sample: {}\n", app.sampleLibrary.sampleError);
    return 1;
  }
  if (quality >= 0) app.guidedField.quality = quality;
  app.guidedField.cubeIntervals = intervals;
  run(app, "coupled-objects sample");
  return 0;
}
