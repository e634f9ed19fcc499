// The 2D field's two measurements on the apartment sample at their default settings, as the App
// runs them: one tick a frame on the comparison field, each tick at most the steps that fit the
// frame's budget. Prints the frames, the seconds of work and what each measurement found; the
// interface's own drawing comes on top of these seconds, a few milliseconds a frame.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "app/app_convergence.hpp"
#include "app/app_scattering.hpp"
#include "app/app_selection.hpp"
#include "app/document_state.hpp"
#include "bench_timing.hpp"

#include "app/app.hpp"
#include "files/builtin_projects.hpp"
#include "model/elements.hpp"
#include "platform/gl/gl_context.hpp"
#include "render/coverage_slice.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxFrames = 100000;

template <typename Tick, typename Running>
void measure(const char* name, Tick tick, Running running) {
  const auto start = Clock::now();
  int frames = 0;
  while (running() && frames < kMaxFrames) {
    tick();
    ++frames;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  fmt::print("{}: {} frames, {:.1f} s of work, {:.1f} ms a frame\n", name, frames, seconds,
             1000.0 * seconds / std::max(frames, 1));
}

}  // namespace

int main() {
  pelk::GlContext context = pelk::createHeadlessGlContext(640, 480);
  pelk::makeGlContextCurrent(context);
  fmt::print("load average at start: {}\n", pelk::loadAverage());
  pelk::App app;
  app.renderer.initialize(context);
  fmt::print("compute engine: {}\n", pelk::computeEngineName(app.renderer.computeEngine));
  app.document.project = pelk::apartmentSample();
  discardEdit(app.document);
  app.renderer.coverageBounds = pelk::coverageBounds(app.document.project, std::nullopt);
  app.viewSettings.field = true;
  app.viewSettings.fieldSettings.electromagnetic = true;  // the comparison's one requirement

  beginConvergence(app);
  const pelk::ConvergenceState& c = app.waveField.convergence;
  fmt::print("grid comparison: {}\n", c.status);
  measure("grid comparison 256 / 768", [&] { app.tickConvergence(); }, [&] { return c.running; });
  fmt::print("  {} | change {:.2f} % | late drift {:.2f} % | unexplained {:.3f} %\n", c.status,
             100.0 * c.overallChange.relativeL2, 100.0 * c.fineDrift.relativeL2,
             100.0 * std::max(c.residuals[1], c.residuals[3]));

  select(app, pelk::ElementKind::wall, 4, app.document.project.walls[4].id);
  beginScattering(app, false, false);
  const pelk::FieldScatteringState& s = app.waveField.fieldScattering;
  fmt::print("wall measurement (N = {}, {} settling periods): {}\n",
             app.viewSettings.fieldSettings.resolution, app.waveField.settlingPeriods, s.status);
  measure("wall measurement", [&] { app.tickScattering(); }, [&] { return s.running; });
  const pelk::WallFluxRatios& r = s.wallRatios[1];
  fmt::print("  {} | R {:.4f} T {:.4f} A {:.4f} lateral {:.4f} | settled {}\n", s.status,
             r.reflected, r.transmitted, r.absorbed, r.lateral, s.settled);
  fmt::print("load average at end: {}\n", pelk::loadAverage());
  return 0;
}
