// The guided field's run: open, start, one step a frame through its stages (object volumes built
// on the worker, the coupled exchange, the combined-field slice), and cancel. Interface thread
// only; every heavy step runs on a worker or in the exchange's bounded batches.
#include "app/app_guided_field.hpp"

#include <fmt/format.h>

#include <complex>
#include <exception>
#include <source_location>
#include <stdexcept>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_coupled_regions.hpp"
#include "app/app_exchange_slice.hpp"
#include "app/app_volume_exchange.hpp"
#include "app/error_report.hpp"
#include "app/guided_field_commands.hpp"
#include "app/local_volume_state.hpp"
#include "app/plan_editing.hpp"
#include "app/view_commands.hpp"
#include "i18n/count_forms.hpp"
#include "model/physical_constants.hpp"
#include "model/plan_analysis.hpp"
#include "studies/building_feedback.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/exchange_regions.hpp"
#include "studies/full_field_exchange.hpp"
#include "studies/ideal_dipole.hpp"
#include "volume/volume_build_task.hpp"

namespace pelk {
namespace {

constexpr const char* kChanged = "The plan or transmitter changed. Run the guide again.";
constexpr const char* kUnresolved =
    "Material wavelength is unresolved. Reduce the object study size or configure a finer saved "
    "region.";
constexpr const char* kCancelled = "Cancelled. Edit the settings and run again.";
constexpr const char* kSliceCancelled = "Slice cancelled.";
constexpr const char* kRunGoesOn =
    "The guided field goes on running with its window closed: Visualize waves here, at the "
    "bottom, opens it again, and Cancel calculation there stops the run.";

// The status while the objects' incoming fields are prepared, in English like every status.
std::string preparedObjects(std::size_t prepared, std::size_t planned) {
  return withCountForms(fmt::format("Prepared {} / {} [[object|objects]]", prepared, planned), 1);
}

glm::dvec3 boxHigh(const VolumeScene& scene) {
  glm::dvec3 high{scene.origin[0], scene.origin[1], scene.origin[2]};
  for (int a = 0; a < 3; ++a)
    high[a] += double(scene.grid.spacing[a]) * double(scene.grid.size[a] - 1);
  return high;
}

// The dominant component of the emitter's dipole moment: x, y when strictly larger, then z
// when strictly larger than the one chosen.
FieldComponent dominantComponent(const Source& emitter) {
  const ComplexVector p = idealDipoleMoment(emitter);
  int32_t c = std::norm(p[1]) > std::norm(p[0]) ? 1 : 0;
  if (std::norm(p[2]) > std::norm(p[c])) c = 2;
  return FieldComponent(c);
}

}  // namespace

void openGuide(App& app) {
  GuidedFieldState& g = app.guidedField;
  // A run goes on with the guide closed; opening it again shows the run as it stands.
  if (g.stage != GuideStage::idle) {
    g.open = true;
    if (app.mainWindow.status == kRunGoesOn) app.mainWindow.status.clear();
    return;
  }
  if (app.document.project.emitterCount() == 0) {
    app.mainWindow.status = "Place an emitter first.";
    app.plan.tool = kToolEmitter;
    return;
  }
  if (guideStartRefused(app)) {
    app.mainWindow.status = "Finish or cancel the running study before opening the guide.";
    return;
  }
  g.emitter = app.document.project.activeEmitter;
  g.drawing = g.dragging = false;
  g.open = true;
  app.mainWindow.viewMode = ViewMode::plan;
  app.local3DOpen = false;
  app.plan.fitPlanRequested = true;
  g.saved = app.localVolume.exchangeStudy.regions.size() > 1;
}

void guideClosed(App& app) {
  if (app.guidedField.stage != GuideStage::idle) app.mainWindow.status = kRunGoesOn;
}

void startGuidedField(App& app) {
  GuidedFieldState& g = app.guidedField;
  LocalVolumeState& v = app.localVolume;
  if (g.stage != GuideStage::idle || exchangeBusy(app) || v.sliceJob->active() ||
      anyStudyRunning(app))
    return;
  try {
    std::vector<VolumeStudySettings> settings;
    g.plannedRegions = guidedFieldPreflight(app, settings);
    g.regionSettings = std::move(settings);
    g.snapshot = app.document.project;
    g.prepared = 0;
    g.builtRegions.clear();
    g.builtRegionKeys.clear();
    app.local3DOpen = false;
    app.waveField.combinedFieldOpen = false;
    v.playing = false;
    app.waveField.fieldPlaying = false;
    v.curvedStudy.panel.curvedTransmitter = g.emitter;
    // The combined field on screen stays until this run's own replaces it.
    keepShownExchangeSlice(app);
    if (g.saved) {
      const Source& emitter = app.document.project.emitter(g.emitter);
      bool reusable = v.exchangeStudy.exchange->complete && v.exchangeStudy.exchange->converged &&
                      v.exchangeStudy.sourceId == emitter.id;
      try {
        validateExchangeRegions(app.localVolume, app.document, true);
      } catch (const std::exception&) {
        reusable = false;  // only means the solution cannot be reused
      }
      if (reusable) {
        app.sampleGuidedField();
        return;
      }
      beginVolumeExchange(app, ShownField::keep);
      if (!v.exchangeStudy.exchange->active()) throw std::runtime_error(v.exchangeStudy.status);
      g.stage = GuideStage::solving;
    } else {
      g.stage = GuideStage::preparingObjects;
    }
    g.status = "Preparing the selected study...";
  } catch (const std::exception& failure) {
    g.stage = GuideStage::idle;
    g.status = reportError(failure.what(), std::source_location::current());
  }
}

void tickGuidedField(App& app) {
  GuidedFieldState& g = app.guidedField;
  LocalVolumeState& v = app.localVolume;
  if (g.stage == GuideStage::idle) return;
  try {
    const Project& now = app.document.project;
    if (wallGeometryHash(now) != wallGeometryHash(g.snapshot) || g.emitter < 0 ||
        g.emitter >= now.emitterCount() || g.emitter >= g.snapshot.emitterCount() ||
        transmitterFingerprint(now.emitter(g.emitter)) !=
            transmitterFingerprint(g.snapshot.emitter(g.emitter)))
      throw std::runtime_error(kChanged);
    // The regions built so far were described in the snapshot; an object moved into or out of
    // one since makes them stale.
    pelk::validateExchangeRegions(now, g.builtRegionKeys, {}, {}, false);

    if (g.stage == GuideStage::preparingObjects) {
      const std::size_t index = g.prepared;
      if (!g.build.valid()) {
        // One object's volume at a time, on the worker, after the same memory checks as a
        // local field build.
        Project project = singleEmitterProject(g.snapshot, g.emitter);
        project.activeEmitter = 0;
        const HybridRegion& planned = g.plannedRegions[index];
        const glm::dvec3 centre = (planned.low + planned.high) / 2.0;
        project.primarySource.pos = {float(centre.x), float(centre.y)};
        project.primarySource.height = float(centre.z);
        const VolumeStudySettings& settings = g.regionSettings[index];
        checkVolumeBuildMemory(
            planVolumeGrid(settings), v.availableMemory ? v.availableMemory() : 0,
            v.videoMemory ? v.videoMemory(app.renderer.context) : VideoMemoryInfo{});
        g.buildStop = std::stop_source{};
        VolumeBuildOptions options;
        options.availableMemory = v.availableMemory;
        g.build = launchVolumeBuild(project, settings, g.buildStop.get_token(), options);
        g.status = preparedObjects(g.prepared, g.plannedRegions.size());
        return;
      }
      if (!volumeBuildFinished(g.build)) return;
      VolumeScene scene = g.build.get();
      if (!scene.wavelengthResolved) throw std::runtime_error(kUnresolved);
      scene.grid.sources.clear();
      scene.grid.illuminationEnabled = false;
      scene.grid.compositeWaves.clear();
      const glm::dvec3 low{scene.origin[0], scene.origin[1], scene.origin[2]};
      HybridRegion key = describeLocalRegion(g.snapshot, low, boxHigh(scene));
      pelk::validateExchangeRegions(now, {key}, {}, {}, false);
      g.builtRegionKeys.push_back(std::move(key));
      g.builtRegions.push_back(shareExchangeDomain({std::move(scene.grid), low}));
      ++g.prepared;
      g.status = preparedObjects(g.prepared, g.plannedRegions.size());
      if (g.prepared < g.plannedRegions.size()) return;
      // The regions move to the coupled-regions panel and are shared with the exchange: copying
      // grids of millions of cells would cost the interface a long frame.
      clearExchangeRegions(app, ShownField::keep);
      v.exchangeStudy.regions = std::move(g.builtRegions);
      g.builtRegions.clear();
      v.exchangeStudy.regionKeys = g.builtRegionKeys;
      beginVolumeExchange(app, ShownField::keep);
      if (!v.exchangeStudy.exchange->active()) throw std::runtime_error(v.exchangeStudy.status);
      g.stage = GuideStage::solving;
      return;
    }
    if (g.stage == GuideStage::solving) {
      g.status = v.exchangeStudy.status;
      if (v.exchangeStudy.exchange->active()) return;
      if (!(v.exchangeStudy.exchange->complete && v.exchangeStudy.exchange->converged))
        throw std::runtime_error(v.exchangeStudy.status);
      app.sampleGuidedField();
      return;
    }
    if (v.sliceJob->active()) return;
    if (!v.slice) throw std::runtime_error(v.sliceSettings.status);
    g.stage = GuideStage::idle;
    g.status = "Ready. The sampled field is open; amber marks unavailable points.";
    app.mainWindow.viewMode = g.resultView;
    app.plan.fitPlanRequested = true;
    if (g.resultView != ViewMode::plan) focusCombinedField(app.renderer, app.localVolume);
    app.waveField.combinedFieldOpen = false;
    g.open = false;
    app.mainWindow.status =
        "Combined field ready. Use Field controls to inspect sampling and unavailable regions.";
  } catch (const std::exception& failure) {
    const std::string text = reportError(failure.what(), std::source_location::current());
    cancelGuidedField(app);
    g.status = text;
    // With the guide closed, the status line is where the run's end is seen.
    if (!g.open) app.mainWindow.status = text;
  }
}

void App::sampleGuidedField() {
  GuidedFieldState& g = guidedField;
  LocalVolumeState& v = localVolume;
  ExchangeSliceSettings& s = v.sliceSettings;
  const Source& emitter = document.project.emitter(g.emitter);
  const GuidedSampling sampling =
      guidedSampling(g, freeSpaceWavelengthM(double(emitter.frequency)));
  s.height = g.base;
  s.width = g.high.x - g.low.x;
  s.center = (g.low + g.high) / 2.0f;
  s.side = sampling.side;
  s.layers = sampling.layers;
  s.depth = g.depth;
  s.mode = SliceMode::waveOscillation;
  s.animate = true;
  s.component = dominantComponent(emitter);
  beginExchangeSlice(*this, ShownField::keep);
  if (!v.sliceJob->active()) throw std::runtime_error(s.status);
  g.stage = GuideStage::sampling;
  g.status = "Sampling the solved field...";
}

void cancelGuidedField(App& app) {
  GuidedFieldState& g = app.guidedField;
  LocalVolumeState& v = app.localVolume;
  g.buildStop.request_stop();
  // The build polls its stop token, so this wait is short.
  if (g.build.valid()) g.build.wait();
  g.build = {};
  if (g.stage == GuideStage::solving || g.stage == GuideStage::sampling) {
    v.sliceJob->cancel();
    v.exchangeStudy.exchange->reset();
    // A field kept on screen through the run is no part of it and stays.
    if (v.slice)
      v.sliceSettings.status = kSliceCancelled;
    else
      clearExchangeSlice(app);
  }
  g.stage = GuideStage::idle;
  g.drawing = g.dragging = false;
  g.builtRegions.clear();
  g.builtRegionKeys.clear();
  g.status = kCancelled;
}

}  // namespace pelk
