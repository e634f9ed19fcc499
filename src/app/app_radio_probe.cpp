// The inspection probe's values: the ray model at the point, its strongest paths and the map read
// there.
#include "app/app_radio_probe.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <exception>
#include <source_location>
#include <stdexcept>

#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/main_window_state.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_settings.hpp"
#include "profiling/profile_counters.hpp"
#include "radio/radio_map_key.hpp"
#include "radio/reception.hpp"
#include "render/renderer.hpp"

namespace pelk {
namespace {

// Shortest gap between two unforced refreshes, in nanoseconds: 50 ms, so at most about 20 a
// second.
constexpr int64_t kRefreshIntervalNs = 50'000'000;
// Kept for each emitter, not in total: four emitters can give up to twelve paths.
constexpr int32_t kPathsPerEmitter = 3;
constexpr float kPathFloorDbm = -300.0f;

// The steady clock cannot jump when the system time is set, so the difference from a stored
// reading is a true duration. The value alone has no meaning.
int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The point value and the paths, or nothing valid where no receiver could stand or nothing
// transmits.
void computeProbePoint(const Project& project, const RadioMapGrid& grid, RadioProbeState& p) {
  const PlanPoint at{p.x, p.y};
  // Written as a negated "inside" test so that a coordinate that is not a number, which fails each
  // comparison, also returns here.
  if (!(p.x >= grid.lowX && p.x <= grid.highX && p.y >= grid.lowY && p.y <= grid.highY)) return;
  if (!(p.height >= kProbeFloorM && p.height <= grid.highZ)) return;
  const std::vector<int32_t> emitters = transmittingEmitters(project, true);
  if (emitters.empty() || !project.isAccessiblePoint(at, p.height)) return;
  p.pointDbm = combinedReceivedPower(project, at, p.height);
  p.pointValid = std::isfinite(p.pointDbm);
  if (!p.pointValid) return;
  // Each emitter is traced in a project of its own, so a path can be stored with the emitter it
  // came from. The list ends up grouped by emitter, not ranked across them.
  for (int32_t e : emitters) {
    const std::vector<RadioPath> traced =
        tracePaths(singleEmitterProject(project, e), at, p.height);
    for (int32_t i : strongestPathIndices(traced, kPathsPerEmitter, kPathFloorDbm))
      p.paths.push_back({e, traced[std::size_t(i)]});
  }
}

}  // namespace

std::string radioProbeKey(const Project& project, const RadioMapSettings& settings, float x,
                          float y, float height) {
  // Points that print alike share a key: 1.0000001 and 1.0 both give 1.000000, so so small a move
  // starts no recomputation.
  return fmt::format("{}|{:f}|{:f}|{:f}", projectRadioMapKey(project, settings), x, y, height);
}

RadioMapGrid radioProbeGrid(const Project& project, const RadioMapSettings& settings) {
  if (!settings.isValid()) throw std::invalid_argument(kInvalidRadioMapSettings);
  return radioMapBounds(project, settings.quality, false);
}

void refreshRadioProbe(RadioMapViewState& radioMap, MainWindowState& mainWindow, Renderer& renderer,
                       const DocumentState& document, const ViewSettings& viewSettings,
                       bool force) {
  ProfileScope scope(kProfileProbeRefresh);
  RadioProbeState& p = radioMap.radioProbe;
  if (!p.enabled || !p.placed || !viewSettings.radioMap) return;
  const RadioMapSettings& settings = viewSettings.radioMapSettings;
  const std::string key = radioProbeKey(document.project, settings, p.x, p.y, p.height);
  const bool cached = renderer.hasCachedRadioMap(document.project, settings);
  // Withdrawn before the throttle, so a reading never outlives the map it was taken from.
  if (!cached) p.mapValid = false;
  const bool synchronous = profileCounters().synchronousProbe;
  // A read never stops the refresh: its failure becomes the status line.
  const auto readMap = [&](bool async) {
    try {
      const RadioMapProbeResult r = async ? renderer.probeRadioMapAsync(p.x, p.y, p.height)
                                          : renderer.probeRadioMap(p.x, p.y, p.height);
      p.mapDbm = r.powerDbm;
      p.mapIsPreview = r.preview;
      p.mapValid = r.valid;
    } catch (const std::exception& failure) {
      p.mapValid = false;
      mainWindow.status = reportError(failure.what(), std::source_location::current());
    }
  };
  // Repeated at each call for an unchanged point, ahead of the early return and the throttle,
  // which would otherwise stop it while the cell count stands still.
  if (!synchronous && key == p.key && p.pointValid && cached) readMap(true);
  const int32_t progress = renderer.radioMap.cellsDone;
  if (key == p.key && progress == p.mapProgress && cached) return;
  const bool keyChanged = key != p.key;
  // The old point's values go at once, even if the throttle delays the new ones. The empty path
  // list also matters to computeProbePoint, which only appends.
  if (keyChanged) {
    p.pointValid = false;
    p.mapValid = false;
    p.paths.clear();
  }
  const int64_t now = steadyNanoseconds();
  // Returning here leaves p.key as it was, so the next call still sees the change and tries again.
  if (!force && now - p.refreshTime < kRefreshIntervalNs) return;
  // Checked before anything is recorded, so a refusal leaves the probe as it was.
  const RadioMapGrid grid =
      keyChanged ? radioProbeGrid(document.project, settings) : RadioMapGrid{};
  p.refreshTime = now;
  p.key = key;
  p.mapProgress = progress;
  // When only the map has progressed, the ray values still hold and just the map reading is
  // renewed.
  if (keyChanged) computeProbePoint(document.project, grid, p);
  p.mapValid = false;
  if (p.pointValid && cached) readMap(!synchronous);
}

}  // namespace pelk
