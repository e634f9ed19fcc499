// The App around the combined field: starting the slice job on the converged coupled regions,
// installing its result once per frame and clearing it. Interface thread only; the sampling runs
// on the job's own worker.
#include "app/app_exchange_slice.hpp"

#include <imgui.h>

#include <chrono>
#include <cmath>
#include <future>
#include <exception>
#include <source_location>

#include "app/app.hpp"
#include "app/app_coupled_regions.hpp"
#include "app/error_report.hpp"
#include "app/local_records.hpp"
#include "app/view_commands.hpp"
#include "files/project_json.hpp"
#include "model/physical_constants.hpp"
#include "studies/exchange_domain.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/full_field_exchange.hpp"

namespace pelk {
namespace {

constexpr const char* kSampling = "Sampling the coherent incident + scattered field...";
constexpr const char* kHistorical = "Saved field is historical. Restore its plan or rerun the study.";
constexpr const char* kReady = "Combined field cache ready.";
constexpr const char* kCleared = "Combined field cleared. Build a slice after solving coupled regions.";
constexpr float kClearedCameraDistance = 20.0f;  // m

}  // namespace

// A refusal inside is thrown and ends as the status line. The old slice is dropped only after
// start has returned; with ShownField::keep it stays until tickExchangeSlice installs its
// successor.
void beginExchangeSlice(App& app, ShownField shown) {
  LocalVolumeState& v = app.localVolume;
  ExchangeSliceSettings& s = v.sliceSettings;
  // Set before the checks, so it stays true after a refusal. tickExchangeSlice shows a finished
  // slice only while it is set.
  s.active = true;
  try {
    validateExchangeRegions(app.localVolume, app.document, true);
    const Project& project = app.document.project;
    const Source* emitter = nullptr;
    for (int32_t i = 0; i < project.emitterCount(); ++i)
      if (project.emitter(i).id == v.exchangeStudy.sourceId) emitter = &project.emitter(i);
    if (!emitter) throw std::runtime_error("Transmitter settings changed. Solve the coupled regions again.");
    // The centre is the middle of the square, the height its lowest layer. Centre (5, 5), width 4,
    // height 1 and depth 2 give (3, 3, 1) to (7, 7, 3); with a single layer both z values are 1.
    const glm::dvec3 low{double(s.center.x) - double(s.width) / 2.0,
                         double(s.center.y) - double(s.width) / 2.0, double(s.height)};
    const glm::dvec3 high{low.x + s.width, low.y + s.width,
                          double(s.height) + (s.layers > 1 ? double(s.depth) : 0.0)};
    const double wavelength = freeSpaceWavelengthM(double(emitter->frequency));
    // A refused request must not cost the user the slice on screen: the job checks the request
    // before it cancels anything, and the old slice goes only once the new run has started.
    v.sliceJob->start(v.exchangeStudy.exchange->bareCaptures(), low, high, s.side, wavelength,
                      s.layers);
    if (shown == ShownField::drop) {
      // The revision counts only a slice that really goes, so this test must come before the
      // reset.
      if (v.slice) ++v.sliceRevision;
      v.slice.reset();
      v.sliceIdentity.clear();
      s.visible = false;
    }
    s.status = kSampling;
  } catch (const std::exception& failure) {
    s.status = reportError(failure.what(), std::source_location::current());
  }
}

void tickExchangeSlice(App& app) {
  if (app.pendingLocal.valid() &&
      app.pendingLocal.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
    app.settleLocalRecords();
  if (!app.localRecordsFailure.empty()) {
    const std::string failure = std::move(app.localRecordsFailure);
    app.localRecordsFailure.clear();
    clearExchangeSlice(app);
    app.localVolume.exchangeStudy.energy.reset();
    app.localVolume.exchangeStudy.receiverField.reset();
    // Set after clearExchangeSlice, which writes a status of its own over any earlier one.
    app.localVolume.sliceSettings.status = reportError(failure, std::source_location::current());
    return;
  }
  LocalVolumeState& v = app.localVolume;
  ExchangeSliceSettings& s = v.sliceSettings;
  // An empty identity means the slice belongs to the current regions and is not compared here. A
  // filled one holds the project JSON the slice stands for, and any difference from the document
  // hides it.
  if (v.slice && !v.sliceIdentity.empty() &&
      projectToJson(app.document.project) != v.sliceIdentity) {
    s.visible = false;
    s.status = kHistorical;
    // A slice kept on screen while its successor samples is hidden, not the sampling.
    if (!v.sliceJob->active()) return;
  }
  if (ImGui::GetCurrentContext()) {
    const int32_t frame = ImGui::GetFrameCount();
    // The frame number lets the phase advance once per interface frame, even when this function
    // runs more than once in it.
    if (frame != s.phaseFrame) {
      s.phaseFrame = frame;
      if (v.slice && s.animate && s.visible)
        s.phase = std::fmod(s.phase + 2.0 * double(ImGui::GetIO().DeltaTime), kTwoPi);
    }
  }
  if (!v.sliceJob->active() && !v.slice) return;
  try {
    // Repeated on each tick that gets here with a job or a slice, so regions that stop matching
    // the document end both through the catch below.
    validateExchangeRegions(app.localVolume, app.document, true);
    if (!v.sliceJob->ready()) return;
    ExchangeSlice taken = v.sliceJob->take();
    if (v.slice)
      *v.slice = std::move(taken);
    else
      v.slice.emplace(std::move(taken));
    ++v.sliceRevision;
    // The new slice belongs to the regions just validated, so the pin of its predecessor must go
    // or the next tick could hide it as historical.
    v.sliceIdentity.clear();
    workspaceChanged(app.document);
    for (const SharedExchangeDomain& region : v.exchangeStudy.regions)
      v.slice->regions.push_back({region->origin, exchangeDomainHigh(*region)});
    v.slice->sourceId = v.exchangeStudy.sourceId;
    s.visible = s.active;
    app.plan.fitPlanRequested = true;
    if (app.mainWindow.viewMode != ViewMode::plan)
      focusCombinedField(app.renderer, app.localVolume);
    s.status = kReady;
    // The project file keeps the field with the regions it was sampled over.
    app.writeLocalRecordsLater();
  } catch (const std::exception& failure) {
    clearExchangeSlice(app);
    v.exchangeStudy.energy.reset();
    v.exchangeStudy.receiverField.reset();
    s.status = reportError(failure.what(), std::source_location::current());
  }
}

void keepShownExchangeSlice(App& app) {
  LocalVolumeState& v = app.localVolume;
  // Pins once only: a slice that already stands for an earlier plan keeps that identity instead of
  // being taken for a result of the present one.
  if (v.slice && v.sliceIdentity.empty()) v.sliceIdentity = projectToJson(app.document.project);
}

void clearExchangeSlice(App& app) {
  LocalVolumeState& v = app.localVolume;
  ExchangeSliceSettings& s = v.sliceSettings;
  v.sliceJob->cancel();
  if (v.slice) ++v.sliceRevision;
  v.slice.reset();
  s.visible = false;
  if (s.active) {
    app.plan.fitPlanRequested = true;
    app.renderer.camera.distance = kClearedCameraDistance;
  }
  s.status = kCleared;
  // A field the file held goes with it.
  if (app.savedLocal.text || app.pendingLocal.valid()) {
    // A write still pending may carry the field just cleared, so a new snapshot without it is
    // queued behind that write.
    app.writeLocalRecordsLater();
    workspaceChanged(app.document);
  }
}

// The snapshot is taken on the calling thread before the worker starts. The old future moves into
// the task because releasing the last future of a std::async task blocks until it ends. Waiting
// for it there also keeps the writes in order, and its result is dropped unread.
void App::writeLocalRecordsLater() {
  LocalRecordsSnapshot snapshot = localRecordsSnapshot(localVolume, document.project);
  // The superseded write, if any, ends on the worker, not here.
  pendingLocal = std::async(std::launch::async,
                            [snapshot = std::move(snapshot), previous = std::move(pendingLocal)] {
                              if (previous.valid()) previous.wait();
                              return writeLocalRecords(snapshot);
                            });
}

// get() blocks while the write still runs and leaves the future invalid, so a second call returns
// at once. A failed write keeps the previous savedLocal and leaves its message for
// tickExchangeSlice.
void App::settleLocalRecords() const {
  if (!pendingLocal.valid()) return;
  LocalRecordsResult written = pendingLocal.get();
  if (written.failure.empty())
    savedLocal = std::move(written.kept);
  else
    localRecordsFailure = std::move(written.failure);
}

void App::dropLocalRecordsLater() {
  // The running write has ended before this returns; its result is then dropped without reaching
  // savedLocal or localRecordsFailure.
  if (pendingLocal.valid()) pendingLocal.wait();
  pendingLocal = {};
  localRecordsFailure.clear();
}

}  // namespace pelk
