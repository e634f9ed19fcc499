// "--profile-test", at frame 5: the CPU cost of the plan's wave-front and wall-contact overlays
// and the CPU and GPU cost of one 3D scene render, on lattices of 32 and 128 full-length walls.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/scene_view.hpp"
#include "app/shell_state.hpp"
#include "app/view_settings.hpp"
#include "model/identifiers.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "platform/gl/gl_objects.hpp"
#include "render/compute_engine.hpp"
#include "render/gpu_profiler.hpp"
#include "render/renderer.hpp"
#include "ui/plan_radio_overlay.hpp"
#include "validation/profile_results.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"
#include "validation/visual_profile.hpp"

namespace pelk {
namespace {

constexpr std::int32_t kProfileFrame = 5;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Warm-up iterations do the full work of a sample and are then dropped, so first-use costs stay
// out of the percentiles.
constexpr int kWarmups = 2;
constexpr int kSamples = 12;
constexpr const char* kFile = "visual-profile.txt";
using Clock = std::chrono::steady_clock;

// Milliseconds from a to b as a fraction; the steady clock cannot jump when the system time is
// changed.
double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// submitMs is the wall time spent inside renderScene on the CPU; gpuMs is the distance between the
// two GL timestamps around it.
struct TimedRender {
  double submitMs = 0.0;
  double gpuMs = 0.0;
};

// One scene render between two timestamps, waited for before the next: GL timestamps count
// nanoseconds and are never disjoint.
TimedRender timedSceneRender(App& app, const PlanGeometry& plan, const SceneRenderInputs& inputs) {
  const GlQuery begin = createGlTimestampQuery();
  const GlQuery end = createGlTimestampQuery();
  if (!begin || !end) throw std::runtime_error("Profiling query failed");
  // The GL timestamps enclose the CPU clock readings, so the cost of recording them is not counted
  // in submitMs.
  recordGlTimestamp(begin);
  const auto s0 = Clock::now();
  app.renderer.renderScene(app.document.project, plan, inputs);
  const auto s1 = Clock::now();
  recordGlTimestamp(end);
  // The poll below does not itself push the queued commands to the driver. Without the flush the
  // end timestamp could stay queued and the loop would run into its timeout.
  flushGl();
  const auto polling = Clock::now();
  while (!glQueryAvailable(begin) || !glQueryAvailable(end)) {
    // The ten seconds count from the flush, not from the start of the render, and cover both
    // queries together.
    if (msBetween(polling, Clock::now()) >= 10000.0)
      throw std::runtime_error("GPU profile timeout");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::uint64_t t0 = glQueryValue(begin);
  const std::uint64_t t1 = glQueryValue(end);
  // The values are unsigned, so subtracting a later begin from an earlier end would wrap round to
  // a huge duration.
  if (t1 < t0) throw std::runtime_error("Profiling query failed");
  // Ticks become milliseconds through the timestamp frequency: with nanosecond ticks, 2,500,000 of
  // them give 2.5 ms.
  return {msBetween(s0, s1), double(t1 - t0) * 1000.0 / kTimestampFrequency};
}

std::string percentiles(const std::vector<double>& samples) {
  return fmt::format("p50={:g} p95={:g}", nearestRankPercentile(samples, 0.5f),
                     nearestRankPercentile(samples, 0.95f));
}

// Measures one lattice and returns its result line, ending in a newline. It replaces the app's
// project, view settings and camera distance and does not put them back; the caller ends the run
// after the last lattice.
std::string profileScene(App& app, std::int32_t walls) {
  app.document.project = visualProfileScene(walls);
  // Side of the lattice in metres: 32 walls give 16 per direction and 8 m, 128 walls give 32 m.
  const float extent = float(walls / 2) * 0.5f;
  app.renderer.dispatchCoverage(app.document.project, std::nullopt);
  const PlanGeometry plan = analyzePlan(app.document.project);
  app.viewSettings = visualProfileView();
  // The camera backs off with the lattice, to 12.8 m for 32 walls and 51.2 m for 128, so both fill
  // a similar share of the image.
  app.renderer.camera.distance = extent * 1.6f;
  // Copied after the coverage dispatch for this project, so the overlay is timed with the bounds
  // as that dispatch leaves them.
  const std::array<float, 4> bounds = app.renderer.coverageBounds;
  // The scale fits the lattice and a 2 m margin into 650 pixels: 65 pixels per metre at 8 m, about
  // 19 at 32 m.
  const PlanScreen overlay({20.0f, 20.0f}, 650.0f / (extent + 2.0f));

  std::vector<double> overlayMs, submitMs, gpuMs;
  for (int i = 0; i < kWarmups + kSamples; ++i) {
    // Each iteration moves the wave on by 2 ns, so the samples cover different front positions.
    // The warm-ups use 12 and 14 ns, the samples 16 to 38 ns.
    const float t = 12.0f + 2.0f * float(i);
    double drawMs = 0.0;
    {
      // The list belongs to no window and is never shown. It starts empty each time, so the
      // measured time includes growing its buffers, and it is destroyed before the scene render is
      // timed.
      ImDrawList list(ImGui::GetDrawListSharedData());
      list._ResetForNewFrame();
      // Outside a window nothing has set a texture or clip rectangle, and the list needs both
      // before it takes primitives.
      list.PushTextureID(ImGui::GetIO().Fonts->TexID);
      list.PushClipRect({0.0f, 0.0f}, {float(kWidth), float(kHeight)});
      const auto c0 = Clock::now();
      drawEmitterFronts(&list, app.document.project, bounds, t, app.viewSettings, overlay);
      drawWallFronts(&list, app.document.project, t, app.viewSettings, overlay);
      drawMs = msBetween(c0, Clock::now());
    }
    SceneRenderInputs inputs;
    inputs.width = kWidth;
    inputs.height = kHeight;
    inputs.showCoverage = false;
    inputs.showFurniture = false;
    inputs.showWalls = true;
    inputs.waveVisualsAllowed = true;
    inputs.pulseTimeNs = t;
    inputs.view = sceneRenderView(app.viewSettings);
    const TimedRender render = timedSceneRender(app, plan, inputs);
    if (i < kWarmups) continue;
    overlayMs.push_back(drawMs);
    submitMs.push_back(render.submitMs);
    gpuMs.push_back(render.gpuMs);
  }
  return fmt::format("{} walls: 2D wave/contacts CPU {} ms; 3D CPU submit {} ms; 3D GPU {} ms\n",
                     walls, percentiles(overlayMs), percentiles(submitMs), percentiles(gpuMs));
}

}  // namespace

// Each pass of the loop adds one wall along each axis, so an odd count is rounded down: 33 gives
// 32 walls. For 32 walls the offsets run from 0 to 7.5 m while the walls are 8 m long, so the far
// sides stay open.
Project visualProfileScene(std::int32_t walls) {
  Project project;
  project.primarySource.pos = {0.25f, 0.25f};
  project.primarySource.power = 20.0f;
  project.currentReceiver.position.x = 3.0f;
  project.currentReceiver.position.y = 3.0f;
  const std::int32_t half = walls / 2;
  const float extent = float(half) * 0.5f;
  for (std::int32_t i = 0; i < half; ++i) {
    const float b = 0.5f * float(i);
    for (const auto& [a, e] : {std::pair{PlanPoint(b, 0.0f), PlanPoint(b, extent)},
                               std::pair{PlanPoint(0.0f, b), PlanPoint(extent, b)}}) {
      Wall wall;
      wall.id = newUuid();
      wall.a = a;
      wall.b = e;
      wall.thickness = 0.08f;
      wall.height = 2.7f;
      project.walls.push_back(wall);
    }
  }
  return project;
}

ViewSettings visualProfileView() {
  ViewSettings view;
  view.clean = true;
  view.density = ParticleDensity::high;
  return view;
}

void drawEmitterFronts(ImDrawList* list, const Project& project, const std::array<float, 4>& bounds,
                       float timeNs, const ViewSettings& view, const PlanScreen& overlay) {
  drawPlanPulseFronts(list, project, bounds, timeNs, view, overlay);
}

void drawWallFronts(ImDrawList* list, const Project& project, float timeNs,
                    const ViewSettings& view, const PlanScreen& overlay) {
  // Both switches are tested here because drawWallContacts receives only the fade from the view
  // settings.
  if (!view.visible || !view.contacts) return;
  drawWallContacts(list, project, timeNs, view.fade, overlay);
}

void visualProfileAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  if (frame != kProfileFrame) return;
  writeResultFile(kFile,
                  fmt::format("Adapter: {}\n{}x{}, density 3, full walls, contacts and reflected "
                              "bands enabled; {} samples after {} warmups.\n",
                              app.renderer.adapterName, kWidth, kHeight, kSamples, kWarmups));
  std::string summary;
  // Each line is appended as soon as its lattice is measured, so an exception on the larger one
  // comes after the smaller one's result has been handed to the file.
  for (const std::int32_t walls : {32, 128}) {
    const std::string line = profileScene(app, walls);
    appendResultLine(kFile, line);
    // The result line ends in a newline, which is cut so that the summary stays on one line; a
    // semicolon follows the first lattice only.
    summary += line.substr(0, line.size() - 1) + (walls == 32 ? "; " : "");
  }
  appendResultLine(kFile,
                   "Synthetic dense scenes; results are not end-to-end FPS, exclude editor UI, "
                   "presentation, initial solve and mesh analysis.\n");
  printSummaryLine(fmt::format("PASS: visual profile ({} engine): {}",
                               computeEngineName(app.renderer.computeEngine), summary));
  app.shell.loopQuitRequested = true;
}

}  // namespace pelk
