// The guided field ("Visualize waves here") run headless, frame by frame as the interface drives
// it, on the CPU engine: the apartment sample with a study area over its furniture, the guided
// chapter's two small blocks, then the coupled-objects sample at its own preset. Prints each
// stage's time, the slowest call of the guide, the call that began the exchange, the slowest
// exchange tick and the ticks that started a region solve. Arguments: [intervals per object cube, 0 for the product's 128]
// [quality 0..2, -1 for the sample's own (the blocks take 0)] [1: the exchange takes 128 steps a
// frame, frames unpaced] [examples folder, "examples"] [seconds after which a run is cancelled,
// 0 for none] [runs: any of a (apartment), b (blocks), c (coupled objects), r (raised boxes);
// "abc"] [raised boxes: the router's distance, m] [raised boxes: "side", or degrees off the
// boxes' line] [raised boxes: their distance apart, m, 1] [raised boxes: their height above the
// floor, m, 1.1].
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "app/app.hpp"
#include "app/app_exchange_slice.hpp"
#include "app/app_guided_field.hpp"
#include "app/app_samples.hpp"
#include "app/app_volume_exchange.hpp"
#include "app/app_workspace.hpp"
#include "app/guided_field_commands.hpp"
#include "app/save_question.hpp"
#include "files/builtin_projects.hpp"
#include "files/sample_catalog.hpp"
#include "platform/gl/gl_context.hpp"

#include "bench_timing.hpp"
#include "guided_blocks.hpp"
#include "studies/full_field_exchange.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs the guide to its end; false when it did not start.
bool fast = false;  // the exchange takes 128 steps a frame, frames unpaced
double limit = 0.0;  // s; a run still going then is cancelled

bool run(pelk::App& app, const char* name) {
  pelk::GuidedFieldState& g = app.guidedField;
  std::vector<pelk::VolumeStudySettings> settings;
  try {
    const auto regions = guidedFieldPreflight(app, settings);
    uint64_t cells = 0;
    for (const pelk::VolumeStudySettings& s : settings) cells += uint64_t(s.resolution) * s.resolution * s.resolution;
    fmt::print("{}: {} regions, {:.2f} million cells\n", name, regions.size(), double(cells) / 1e6);
  } catch (const std::exception& refusal) {
    fmt::print("{}: refused at once: {}\n", name, refusal.what());
    return false;
  }
  const auto start = Clock::now();
  startGuidedField(app);
  // Saved regions begin the exchange at once, built ones in the tick that built the last.
  double beginCall = g.stage == pelk::GuideStage::solving ? seconds(start) : 0.0;
  pelk::GuideStage stage = g.stage;
  auto stageStart = start;
  double slowest = 0.0, slowestExchange = 0.0;
  std::string slowestAt, slowestExchangeAt;
  uint64_t frames = 0;
  std::string lastStatus;
  while (g.stage != pelk::GuideStage::idle) {
    const auto frame = Clock::now();
    if (limit > 0.0 && seconds(start) > limit) {
      cancelGuidedField(app);
      fmt::print("  cancelled after {:.1f} s\n", seconds(start));
      break;
    }
    tickExchangeSlice(app);
    const auto exchange = Clock::now();
    const double exchangeProcessor = pelk::threadSeconds();
    if (fast && g.stage == pelk::GuideStage::solving &&
        app.localVolume.exchangeStudy.exchange->active()) {
      try {
        app.localVolume.exchangeStudy.exchange->tick(128);
      } catch (const std::exception&) {
        // The exchange keeps the failure as its status; the guide reads it next.
      }
      app.localVolume.exchangeStudy.status = app.localVolume.exchangeStudy.exchange->status;
    } else {
      tickVolumeExchange(app.localVolume);
    }
    const double exchangeTick = seconds(exchange);
    if (exchangeTick > slowestExchange) {
      slowestExchange = exchangeTick;
      slowestExchangeAt = fmt::format("frame {}, processor {:.1f} ms: {}", frames + 1,
                                      (pelk::threadSeconds() - exchangeProcessor) * 1e3,
                                      app.localVolume.exchangeStudy.status);
    }
    const auto guide = Clock::now();
    const double guideProcessor = pelk::threadSeconds();
    const pelk::GuideStage before = g.stage;
    tickGuidedField(app);
    if (seconds(guide) > slowest) {
      slowest = seconds(guide);
      slowestAt = fmt::format("frame {}, processor {:.1f} ms, stage {} to {}", frames + 1,
                              (pelk::threadSeconds() - guideProcessor) * 1e3, int32_t(before),
                              int32_t(g.stage));
    }
    if (before == pelk::GuideStage::preparingObjects && g.stage == pelk::GuideStage::solving)
      beginCall = seconds(guide);
    ++frames;
    if (app.localVolume.exchangeStudy.status != lastStatus) {
      lastStatus = app.localVolume.exchangeStudy.status;
      fmt::print("    {:7.1f} s, frame {}: {} (exchange tick {:.1f} ms)\n", seconds(start),
                 frames, lastStatus, exchangeTick * 1e3);
      if (app.localVolume.exchangeStudy.exchange->iteration > 1 &&
          lastStatus.find("Full-field iteration") == 0)
        fmt::print("      field change {:.5f}\n",
                   app.localVolume.exchangeStudy.exchange->fieldUpdate);
    }
    if (g.stage != stage) {
      fmt::print("  stage {}: {:.1f} s\n", int32_t(stage), seconds(stageStart));
      stage = g.stage;
      stageStart = Clock::now();
    }
    // The rest of a 60 Hz frame goes to drawing.
    const double spent = seconds(frame);
    if (!fast && spent < 1.0 / 60.0)
      std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / 60.0 - spent));
  }
  fmt::print(
      "  ended after {:.1f} s, {} frames, slowest guide call {:.1f} ms, exchange begun in "
      "{:.1f} ms, slowest exchange tick {:.1f} ms: {}\n",
      seconds(start), frames, slowest * 1e3, beginCall * 1e3, slowestExchange * 1e3, g.status);
  fmt::print("  slowest guide call at {}; slowest exchange tick at {}\n", slowestAt,
             slowestExchangeAt);
  if (app.localVolume.slice)
    fmt::print("  slice {} x {} x {}, {} of {} samples resolved, {} exchange iterations\n",
               app.localVolume.slice->side, app.localVolume.slice->side,
               app.localVolume.slice->layers, app.localVolume.slice->resolved,
               app.localVolume.slice->fields.size(),
               app.localVolume.exchangeStudy.exchange->iteration);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes
  const int32_t intervals = argc > 1 ? std::atoi(argv[1]) : 0;
  const int32_t quality = argc > 2 ? std::atoi(argv[2]) : -1;  // -1: the sample's preset
  fast = argc > 3 && std::atoi(argv[3]) != 0;
  limit = argc > 5 ? std::atof(argv[5]) : 0.0;
  const std::string runs = argc > 6 ? argv[6] : "abc";
  const auto wanted = [&](char run) { return runs.find(run) != std::string::npos; };
  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  pelk::App app;
  app.renderer.context = &context;
  app.renderer.computeEngine = pelk::ComputeEngine::cpu;

  // The apartment: its four field-enabled pieces under one square over the flat.
  if (wanted('a')) {
    app.document.project = pelk::apartmentSample();
    openGuide(app);
    app.guidedField.hasArea = true;
    app.guidedField.low = {0.0f, 0.0f};
    app.guidedField.high = {10.0f, 10.0f};
    if (quality >= 0) app.guidedField.quality = pelk::GuideDetail(quality);
    run(app, "apartment, whole flat");
    app.guidedField.low = {1.0f, 3.0f};
    app.guidedField.high = {4.0f, 6.0f};
    run(app, "apartment, sofa and table");
  }

  if (wanted('b')) {
    app.document.project = pelk::guidedBlocksProject();
    openGuide(app);
    pelk::guideOverBlocks(
        app.guidedField,
        quality >= 0 ? pelk::GuideDetail(quality) : pelk::GuideDetail::quickPreview, intervals);
    run(app, "two small blocks");
  }
  // Two fifth-of-a-metre wooden boxes `argv[9]` m apart and `argv[10]` m above the floor, the
  // router at its default height `argv[7]` m before the nearer box's centre and 0.2 m off their
  // line; with `argv[8]` "side", that far from their midpoint across the line, both boxes
  // broadside; with a number, that far from the nearer box's centre and that many degrees off
  // the line.
  if (wanted('r')) {
    const float d = argc > 7 ? float(std::atof(argv[7])) : 1.3f;
    pelk::Project p = pelk::blankProject();
    p.hasEmitter = true;
    p.primarySource = pelk::Source{};
    p.primarySource.id = "tx";
    const std::string where = argc > 8 ? argv[8] : "";
    const float off = float(std::atof(where.c_str())) * 3.14159265f / 180.0f;
    p.primarySource.pos = where == "side" ? pelk::PlanPoint{2.3f, 1.8f - d}
                          : where.empty()
                              ? pelk::PlanPoint{1.8f - d, 2.0f}
                              : pelk::PlanPoint{1.8f - d * std::cos(off), 1.8f + d * std::sin(off)};
    p.primarySource.frequency = 2.4f;
    const float apart = argc > 9 ? float(std::atof(argv[9])) : 1.0f;
    for (const auto& [id, x] : {std::pair{"near", 1.7f}, std::pair{"far", 1.7f + apart}}) {
      pelk::FurnitureObject o = pelk::guidedBlock(id, {x, 1.7f});
      o.size = {0.2f, 0.2f};
      o.height = 0.2f;
      o.epsilon = 2.0f;
      o.sigma = 0.008f;
      o.elevation = argc > 10 ? float(std::atof(argv[10])) : 1.1f;
      p.furniture.push_back(o);
    }
    app.document.project = p;
    openGuide(app);
    pelk::GuidedFieldState& g = app.guidedField;
    g.hasArea = true;
    g.low = {1.215f, 0.765f};
    g.high = {3.285f + apart - 1.0f, 2.835f + apart - 1.0f};
    g.base = 0.1f;
    if (quality >= 0) g.quality = pelk::GuideDetail(quality);
    g.cubeIntervals = intervals;
    run(app, "raised boxes");
  }
  if (!wanted('c')) return 0;

  app.sampleLibrary.samples =
      pelk::loadSampleCatalog(std::filesystem::path(argc > 4 ? argv[4] : "examples") / "showcase");
  int32_t coupled = 0;
  while (coupled < int32_t(app.sampleLibrary.samples.size()) &&
         app.sampleLibrary.samples[size_t(coupled)].id != "29-coupled-objects")
    ++coupled;
  // A finished run's combined field is kept in the project, so the sample asks to save it first.
  bool opened = openSample(app, coupled);
  if (!opened && app.document.saveQuestion->then) {
    answerSaveQuestion(app, pelk::DialogAnswer::no);
    opened = app.sampleLibrary.sampleError.empty() && !app.document.modified;
  }
  if (!opened) {
    fmt::print("coupled-objects sample: {}\n", app.sampleLibrary.sampleError);
    return 1;
  }
  if (quality >= 0) app.guidedField.quality = pelk::GuideDetail(quality);
  app.guidedField.cubeIntervals = intervals;
  run(app, "coupled-objects sample");
  return 0;
}
