// Times the radiation measurement of the default local volume (96 cells over 0.4 m around the
// router of an empty plan) on the CPU engine, with the radiation panel's settings: plain, then
// with the enclosed energy check, in batches of at most 32 steps as the panel runs it.
#include <fmt/format.h>

#include <chrono>
#include <exception>

#include "bench_timing.hpp"
#include "model/project.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/sysinfo.hpp"
#include "solver/radiation_measurement.hpp"
#include "volume/volume_scene_build.hpp"

namespace {

void measure(pelk::GlContext& context, const pelk::VolumeGrid& grid, bool energy) {
  pelk::RadiationSettings settings;
  if (energy) {
    settings.tolerance = 0.002;
    settings.surfaceCheck = settings.sourceWorkAudit = settings.lossAudit = true;
  }
  pelk::RadiationMeasurement m;
  const std::string load = pelk::loadAverage();
  const auto start = std::chrono::steady_clock::now();
  m.begin(&context, pelk::ComputeEngine::cpu, grid, settings, {});
  const double begun = pelk::since(start);
  uint64_t frames = 0;
  while (m.running) {
    m.tick(32);
    ++frames;
  }
  const double total = pelk::since(start);
  fmt::print("{}: {:.2f} s ({:.0f} ms begin), {} steps in {} batches, {:.1f} periods, {} checks, "
             "settled {}, {:.4g} W (load {})\n",
             energy ? "with energy check" : "plain", total / 1e3, begun, m.step, frames,
             double(m.step) * m.timeStep * m.frequency, m.settlingChecks, m.settled,
             m.outwardPower, load);
  if (energy) {
    try {
      const pelk::GlobalEnergyResult e = m.globalEnergy();
      fmt::print("  balance {:.4f}, quadrature {:.4f}, placement {:.4f}, passed {}\n", e.balance,
                 e.quadratureSpread, e.placementSpread, e.passed);
    } catch (const std::exception& error) {
      fmt::print("  energy balance unavailable: {}\n", error.what());
    }
  }
}

}  // namespace

int main() {
  pelk::Project project;
  const pelk::VolumeStudySettings settings;
  const pelk::VolumeScene scene = pelk::buildVolumeScene(project, settings);
  fmt::print("grid {} x {} x {} cells, absorber {}, dt {:.4g} ns\n", scene.grid.size[0],
             scene.grid.size[1], scene.grid.size[2], scene.grid.pmlCells, scene.grid.dt);
  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  measure(context, scene.grid, false);
  measure(context, scene.grid, true);
  return 0;
}
