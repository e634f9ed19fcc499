// The App around the coupled regions: saving the built local volume as a region, solving the
// saved regions together with their exchange, the coupled receiver and the background energy
// audit. Interface thread only; the exchange and the audit join their own threads.
#include "app/app_volume_exchange.hpp"

#include <algorithm>
#include <exception>
#include <glm/common.hpp>
#include <source_location>
#include <stdexcept>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_coupled_regions.hpp"
#include "app/app_exchange_slice.hpp"
#include "app/app_volume_radiation.hpp"
#include "app/error_report.hpp"
#include "model/physical_constants.hpp"
#include "solver/radiation_results.hpp"
#include "studies/building_feedback.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/exchange_regions.hpp"
#include "studies/full_field_exchange.hpp"
#include "studies/radiation_settings.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {
namespace {

constexpr const char* kGeometryEdited = "Rebuild the local volume after geometry edits.";
constexpr const char* kOverlap = "Saved local volumes must not overlap.";
constexpr const char* kBudget = "Use two to four regions within the combined voxel budget.";
constexpr const char* kSaved = "Region saved for this session. Rebuild around the next object.";
constexpr const char* kKeepMemory =
    "Saving this region needs more working memory than is currently available. Clear the "
    "coupled regions or reduce Grid resolution.";
constexpr const char* kSolveMemory =
    "Solving the coupled regions needs more working memory than is currently available. Clear "
    "the coupled regions or reduce Grid resolution.";
// Tested before a region is added, so the fourth is accepted and a fifth is refused.
constexpr std::size_t kMaxExchangeRegions = 4;

glm::dvec3 sceneOrigin(const VolumeScene& scene) {
  return {scene.origin[0], scene.origin[1], scene.origin[2]};
}

// The position of the last grid node. There is one interval fewer than there are nodes: origin 2,
// spacing 0.5 and 5 nodes give 2 + 0.5 * 4 = 4.
glm::dvec3 gridHigh(const glm::dvec3& origin, const VolumeGrid& grid) {
  glm::dvec3 high = origin;
  for (int a = 0; a < 3; ++a) high[a] += double(grid.spacing[a]) * double(grid.size[a] - 1);
  return high;
}

// The floor and ceiling enter every grid that reaches them, though not the box's description.
bool sameFloorAndCeiling(const Project& a, const Project& b) {
  // With the surfaces off in both projects their materials and extents have no effect, so
  // differences there do not count as an edit.
  if (!a.horizontalSurfaces && !b.horizontalSurfaces) return true;
  // The heights and extents are compared exactly, so even a tiny change asks for a rebuild.
  return a.horizontalSurfaces == b.horizontalSurfaces && a.floorMaterial == b.floorMaterial &&
         a.ceilingMaterial == b.ceilingMaterial && a.surfaceHeight == b.surfaceHeight &&
         a.surfaceMin.x == b.surfaceMin.x && a.surfaceMin.y == b.surfaceMin.y &&
         a.surfaceMax.x == b.surfaceMax.x && a.surfaceMax.y == b.surfaceMax.y;
}

}  // namespace

// Estimates the host memory of a full copy of the grid. The cell count comes from the grid's
// dimensions and not from its cell list, so the result also holds for a scene grid that carries no
// cell records.
uint64_t volumeGridHostBytes(const VolumeGrid& grid) {
  // The cell records of the grid whole, also where a scene keeps them as runs.
  uint64_t bytes = volumeCellCount(grid) * sizeof(VolumeCellMaterial) +
                   grid.sources.size() * sizeof(VolumeSource) +
                   (grid.tensors.size() + grid.conductivity.size()) * sizeof(CellTensor) +
                   grid.local.size() * sizeof(LocalRelaxationCell);
  for (const std::vector<CellTensor>& pole : grid.debye) bytes += pole.size() * sizeof(CellTensor);
  return bytes;
}

void checkExchangeCopyMemory(uint64_t bytes, uint64_t availableHost, const char* refusal) {
  // The limit itself still passes: with 1000 bytes available, a copy of 600 goes through and one
  // of 700 throws.
  if (availableHost > 0 && double(bytes) > 0.65 * double(availableHost))
    throw std::runtime_error(refusal);
}

uint32_t exchangeStepBudget(uint64_t sceneCells) {
  // Integer division, then the clamp: 1,000,000 cells give 2 steps, 65,536 or fewer give 32, and
  // more than 2,097,152 would give 0 but are raised to 1. The inner max avoids a division by zero,
  // so an empty grid gets 32.
  return uint32_t(std::clamp<uint64_t>(2097152 / std::max<uint64_t>(sceneCells, 1), 1, 32));
}

RadiationSettings exchangeRegionSettings() {
  return studyMeasurementSettings(20);
}

// Adds the built volume to the saved regions. All checks run before the copy and before any state
// changes, so a refusal leaves the regions and their results as they were. It does nothing while
// an exchange, an audit or another study is active.
void keepExchangeRegion(App& app) {
  LocalVolumeState& v = app.localVolume;
  if (!v.ready || v.exchangeStudy.exchange->active() || v.exchangeStudy.audit->active() ||
      anyStudyRunning(app))
    return;
  try {
    const VolumeGrid& grid = v.scene.grid;  // without its cell records: the copy kept has them
    const glm::dvec3 origin = sceneOrigin(v.scene), high = gridHigh(origin, grid);
    // The same box is described twice, in the project the volume was built from and in the project
    // as it stands now. Any difference means the grid no longer matches the document.
    const HybridRegion built = describeLocalRegion(v.sceneProject, origin, high);
    const HybridRegion now = describeLocalRegion(app.document.project, origin, high);
    if (built.geometryState != now.geometryState || built.walls != now.walls ||
        built.furniture != now.furniture ||
        !sameFloorAndCeiling(v.sceneProject, app.document.project))
      throw std::runtime_error(kGeometryEdited);
    // Starts with the new grid and adds each saved region below, so the budget is tested on the
    // combined total.
    uint64_t cells = volumeCellCount(grid);
    for (const SharedExchangeDomain& saved : v.exchangeStudy.regions) {
      const glm::dvec3 low = saved->origin, top = exchangeDomainHigh(*saved);
      bool apart = false;
      // Two boxes are apart if a gap separates them on at least one axis. The comparisons are
      // strict, so boxes that share a face, such as one ending at x = 3 and the next starting
      // there, count as overlapping.
      for (int a = 0; a < 3; ++a) apart = apart || high[a] < low[a] || origin[a] > top[a];
      if (!apart) throw std::runtime_error(kOverlap);
      cells += saved->grid.cells.size();
    }
    if (v.exchangeStudy.regions.size() >= kMaxExchangeRegions || !withinExchangeVoxelBudget(cells))
      throw std::runtime_error(kBudget);
    // Tested before the full cell records are built on the next step. Without a memory query the
    // available amount is 0, which skips the test.
    checkExchangeCopyMemory(volumeGridHostBytes(grid), v.availableMemory ? v.availableMemory() : 0,
                            kKeepMemory);
    VolumeExchangeDomain domain{volumeSceneGrid(v.scene), origin};
    // The region keeps its materials but none of its own excitation: during the exchange the
    // transmitter is passed separately, and sources left in the grid would add to it.
    domain.grid.sources.clear();
    domain.grid.illuminationEnabled = false;
    domain.grid.compositeWaves.clear();
    // regions and regionKeys run in parallel, entry i of each belonging to the same volume, so
    // they are extended and cleared together.
    v.exchangeStudy.regions.push_back(shareExchangeDomain(std::move(domain)));
    v.exchangeStudy.regionKeys.push_back(built);
    // The slice, the exchange, the energy and the receiver field all belong to the former set of
    // regions, so they go as soon as the set grows.
    clearExchangeSlice(app);
    v.exchangeStudy.exchange->reset();
    v.exchangeStudy.energy.reset();
    v.exchangeStudy.receiverField.reset();
    v.exchangeStudy.status = kSaved;
  } catch (const std::exception& failure) {
    v.exchangeStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

// Forgets the saved regions with everything derived from them. Only the shown slice can outlive
// the call, when the caller passes something other than ShownField::drop.
void clearExchangeRegions(App& app, ShownField shown) {
  LocalVolumeState& v = app.localVolume;
  if (shown == ShownField::drop) clearExchangeSlice(app);
  v.exchangeStudy.exchange->reset();
  v.exchangeStudy.regions.clear();
  v.exchangeStudy.regionKeys.clear();
  v.exchangeStudy.receiverField.reset();
  v.exchangeStudy.energy.reset();
  v.exchangeStudy.status.clear();
}

// Starts the coupled solve of all saved regions. Energy and receiver results are dropped before
// the checks, so after a refusal no figures from an earlier solve remain.
void beginVolumeExchange(App& app, ShownField shown) {
  LocalVolumeState& v = app.localVolume;
  if (v.exchangeStudy.exchange->active() || v.exchangeStudy.audit->active() || anyStudyRunning(app))
    return;
  v.playing = false;
  if (shown == ShownField::drop) clearExchangeSlice(app);
  v.exchangeStudy.energy.reset();
  v.exchangeStudy.receiverField.reset();
  try {
    validateExchangeRegions(app.localVolume, app.document, false);
    // A copy, so the id and fingerprint recorded below describe the same transmitter that was
    // handed to the exchange.
    const Source transmitter =
        app.document.project.emitter(app.localVolume.curvedStudy.panel.curvedTransmitter);
    ExchangeSettings settings;
    settings.measurement = exchangeRegionSettings();
    settings.iterationLimit = 12;
    settings.tolerance = 0.001;
    uint64_t bytes = 0;
    // Summed over all regions, because the memory limit has to hold for the whole set and not just
    // for each region alone.
    for (const SharedExchangeDomain& d : v.exchangeStudy.regions)
      bytes += volumeGridHostBytes(d->grid);
    checkExchangeCopyMemory(bytes, v.availableMemory ? v.availableMemory() : 0, kSolveMemory);
    // Every region solves on one shared measurement of the renderer's device and engine. The
    // CPU engine's solves run on the exchange's worker, which must not reach the GL context.
    GlContext* device = app.renderer.context;
    const ComputeEngine engine = app.renderer.computeEngine;
    auto measurement = std::make_shared<RadiationMeasurement>();
    // The maker outlives this function, so it captures by value; the shared pointer keeps the one
    // measurement alive for as long as any solve may use it.
    RegionSolveMaker solves = [measurement, device, engine](const CurvedIllumination&) {
      const bool offFrame = computesOffFrame(engine);
      // An engine that computes off the frame gets no device and may run on any thread. The others
      // need the GL context and therefore stay on the thread that owns it.
      HarmonicSolve solve = harmonicSolveOn(measurement, offFrame ? nullptr : device, engine);
      solve.anyThread = offFrame;
      return solve;
    };
    v.exchangeStudy.exchange->begin(device, std::move(solves), transmitter, v.exchangeStudy.regions,
                                    settings);
    // Recorded only after begin has returned without throwing. The audit later finds its
    // transmitter by this id.
    v.exchangeStudy.sourceId = transmitter.id;
    v.exchangeStudy.sourceState = transmitterFingerprint(transmitter);
    v.exchangeStudy.status = v.exchangeStudy.exchange->status;
  } catch (const std::exception& failure) {
    v.exchangeStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

void tickVolumeExchange(LocalVolumeState& localVolume) {
  LocalVolumeState& v = localVolume;
  try {
    if (v.exchangeStudy.exchange->active()) {
      v.playing = false;
      // The batch is sized on the regions being solved, not on the live field's grid.
      uint64_t cells = 0;
      // The largest region sets the budget, not the sum: regions of 500,000 and 1,000,000 cells
      // give exchangeStepBudget(1,000,000), which is 2 steps.
      for (const SharedExchangeDomain& d : v.exchangeStudy.regions)
        cells = std::max<uint64_t>(cells, d->grid.cells.size());
      v.exchangeStudy.exchange->tick(exchangeStepBudget(cells));
      v.exchangeStudy.status = v.exchangeStudy.exchange->status;
    }
    // Polled on each frame, also when no exchange is active, since the audit runs on its own and
    // starts only once the exchange is idle.
    if (v.exchangeStudy.audit->ready()) {
      const GlobalEnergyResult result = v.exchangeStudy.audit->take();
      v.exchangeStudy.energy = result;
      v.exchangeStudy.status = result.passed ? "Sampled global energy balance resolved."
                                             : "Energy audit needs refinement. Increase grid "
                                               "resolution, surface sampling or clearance.";
    }
  } catch (const std::exception& failure) {
    // Also reached when the exchange's tick throws; the audit is cancelled in either case so that
    // no later tick collects a result after the failure was reported.
    v.exchangeStudy.audit->cancel();
    v.exchangeStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

// Checks the energy balance of a solved exchange over closed surfaces around the transmitter and
// all regions. The earlier balance is dropped first, so a refusal does not leave it on show.
void beginExchangeAudit(App& app) {
  LocalVolumeState& v = app.localVolume;
  if (v.exchangeStudy.exchange->active() || v.exchangeStudy.audit->active() || anyStudyRunning(app))
    return;
  v.exchangeStudy.energy.reset();
  try {
    validateExchangeRegions(app.localVolume, app.document, true);
    // Taken as a separate object and moved into the audit below, so the audit has its own data to
    // work on.
    VolumeFieldExchange exchange = v.exchangeStudy.exchange->bareCaptures();
    const Project& project = app.document.project;
    // Points into the live project and is used only within this call; the emitter is looked up by
    // id because its index may have changed since the solve.
    const Source* emitter = nullptr;
    for (int32_t i = 0; i < project.emitterCount(); ++i)
      if (project.emitter(i).id == v.exchangeStudy.sourceId) emitter = &project.emitter(i);
    if (!emitter) throw std::runtime_error("Transmitter settings changed. Solve the coupled regions again.");
    // The box starts as the single point of the transmitter and grows to take in each region, so
    // it encloses the transmitter even when that lies outside all of them.
    glm::dvec3 low{emitter->pos.x, emitter->pos.y, emitter->height}, high = low;
    for (const SharedExchangeDomain& d : v.exchangeStudy.regions) {
      low = glm::min(low, d->origin);
      high = glm::max(high, exchangeDomainHigh(*d));
    }
    const double lambda = freeSpaceWavelengthM(double(emitter->frequency));
    // Each step changes one thing: the first two surfaces are the same box at 16 and 32, and the
    // third keeps 32 but lies closer in. At 3 GHz the wavelength is about 0.1 m, so the margins
    // are about 0.1 m and 0.09 m. Both stay positive, which keeps the transmitter and the regions
    // inside every surface.
    const std::array<VolumeSurface, 3> surfaces{
        VolumeSurface{low - lambda, high + lambda, 16},
        VolumeSurface{low - lambda, high + lambda, 32},
        VolumeSurface{low - 0.9 * lambda, high + 0.9 * lambda, 32}};
    v.exchangeStudy.audit->start(std::move(exchange), surfaces,
                                 v.exchangeStudy.exchange->absorbedPower());
    v.exchangeStudy.status =
        "Auditing total outward power, material loss and transmitter reaction.";
  } catch (const std::exception& failure) {
    v.exchangeStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

void evaluateExchangeReceiver(App& app) {
  LocalVolumeState& v = app.localVolume;
  // Emptied before the checks, so after a failure there is no field value that could be taken for
  // the current receiver's.
  v.exchangeStudy.receiverField.reset();
  try {
    validateExchangeRegions(app.localVolume, app.document, true);
    const glm::vec3 r = app.document.project.currentReceiver.position;
    // Kept beside the field to record where it was evaluated, as the receiver in the project can
    // move afterwards.
    v.exchangeStudy.receiverPoint = {double(r.x), double(r.y), double(r.z)};
    v.exchangeStudy.receiverField = v.exchangeStudy.exchange->fieldAt({r.x, r.y, r.z});
  } catch (const std::exception& failure) {
    v.exchangeStudy.status = reportError(failure.what(), std::source_location::current());
  }
}

// Drops the running work and all results but keeps the saved regions and their keys, unlike
// clearExchangeRegions, so a new solve can start without saving them again.
void cancelExchangeStudies(App& app) {
  LocalVolumeState& v = app.localVolume;
  v.exchangeStudy.audit->cancel();
  clearExchangeSlice(app);
  v.exchangeStudy.exchange->reset();
  v.exchangeStudy.receiverField.reset();
  v.exchangeStudy.energy.reset();
  v.exchangeStudy.status = "Coupled study cancelled.";
}

void openExchangeControls(App& app) {
  app.local3DOpen = true;
  app.localVolume.exchangeStudy.revealControls = true;
  app.localVolume.exchangeStudy.scrollToControls = true;
}

}  // namespace pelk
