// The local-field scenes of the demonstration run: the live field built, advanced and checked,
// then again in a region expanded at the same cell spacing.
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "app/app.hpp"
#include "app/app_live_field.hpp"
#include "app/app_local_volume.hpp"
#include "app/local_volume_state.hpp"
#include "app/workspace_state.hpp"
#include "files/settings_json.hpp"
#include "validation/demo_scenes.hpp"
#include "validation/validation_run.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

using Clock = std::chrono::steady_clock;
// Applies to each construction, and a scene builds twice: the initial region, then the expanded
// one.
constexpr auto kConstructionLimit = std::chrono::seconds(60);
// Simulated time, not time on the clock.
constexpr double kAdvanceNs = 1.25;

bool finite(const std::array<float, 3>& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void buildDemoLiveField(DemoRun& run) {
  App& app = run.app;
  LocalVolumeState& v = app.localVolume;
  run.log("build start");
  buildLiveField(app);
  // Past the limit the wait just ends: whether the field is ready decides.
  const auto deadline = Clock::now() + kConstructionLimit;
  // The loop has to poll because construction is collected on this thread; the short sleep keeps
  // it from spinning.
  while (v.constructing && Clock::now() < deadline) {
    pollVolumeConstruction(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  expect(v.ready && v.liveFieldActive, v.status + " / " + app.liveFieldDisplay.status);
  expect(v.scene.emitterResolved && v.scene.wavelengthResolved,
         "Unresolved demonstration source or frequency");
  expect(v.scene.thinStructures.unresolvedCount == 0, "Unresolved demonstration geometry");
  run.log("build complete");
  // Playback is stopped and settled first, so that the steps below are the ones asked for here.
  v.playing = false;
  settleLiveField(app.localVolume);
  // Rounded up so that at least 1.25 ns are covered: with a time step of 0.004 ns the quotient is
  // 312.5 and 313 steps are made.
  v.liveStepper.step(std::uint32_t(std::ceil(kAdvanceNs / double(v.scene.grid.dt))));
  // A field that has diverged shows up as infinite or NaN components, which fail here.
  for (const VolumeValue& value : v.liveStepper.read())
    expect(finite(value.electricA) && finite(value.magneticA), "Nonfinite demonstration field");
}

nlohmann::json triple(const int32_t (&values)[3]) { return {values[0], values[1], values[2]}; }
nlohmann::json triple(const float (&values)[3]) { return {values[0], values[1], values[2]}; }

}  // namespace

void demoLocalFieldSteps(DemoRun& run, const SampleInfo& entry, const std::string& base,
                         nlohmann::json& measure) {
  App& app = run.app;
  expect(app.liveFieldDisplay.volumetric && app.volumetricOpen, "Library omitted local-field controls");
  // Planned before the region is expanded, as the reference for the spacing check and the initial
  // measures.
  const VolumeGridPlan first = planVolumeGrid(app.volumeSettings);
  run.log("resize local controls");
  placeWindow("Volumetric field", 20.0f, 80.0f, 520.0f, 810.0f);
  buildDemoLiveField(run);
  run.frames(base + "-champ");
  run.log("first field rendered");
  measure["grille_initiale"] = triple(first.cells);
  // Metres to millimetres: 0.005 becomes 5.
  measure["espacement_mm"] = first.spacing * 1000.0f;

  app.volumeSettings = expandVolumeRegion(app.volumeSettings, 1.25f);
  const VolumeGridPlan expanded = planVolumeGrid(app.volumeSettings);
  // The larger region must gain cells, not stretch them; the tolerance, in metres, leaves room for
  // rounding only.
  expect(std::abs(double(first.spacing) - double(expanded.spacing)) < 1e-8,
         "Expansion changed demonstration spacing");
  buildDemoLiveField(run);
  run.frames(base + "-agrandi");
  measure["grille_agrandie"] = triple(expanded.cells);
  measure["taille_initiale_m"] = triple(first.extents);
  measure["taille_agrandie_m"] = triple(expanded.extents);
  // Read after the second build, so the time recorded belongs to the expanded region.
  const VolumeStepper& live = app.localVolume.liveStepper;
  measure["temps_ns"] = double(live.stepCount) * double(live.grid.dt);

  // Returns to the library entry's region before closingSteps saves the workspace. The live field
  // was built for the expanded region and no longer fits these settings, so it is invalidated as
  // well.
  app.volumeSettings = volumeStudySettingsFromJson(entry.options->at("volume"));
  invalidateLiveField(app, "Region changed. Rebuild the field.");
}

}  // namespace pelk
