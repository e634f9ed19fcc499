#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/sysinfo.hpp"
#include "profiling/profile_counters.hpp"
#include "render/renderer.hpp"

namespace pelk {

namespace {

// Stands in for the batch submission until the build kernels are in the program: the build
// stops with this status instead of showing a map it did not compute.
constexpr const char* kNoBuildKernel = "The radio map needs the coverage kernel.";

}  // namespace

GlFormat radioMapValueFormat(bool packed) { return packed ? GlFormat::r32f : GlFormat::rgba32f; }

bool radioMapTextureMatches(const GlTexture& texture, const RadioMapGrid& grid, GlFormat format) {
  return bool(texture) && texture.width == int(grid.cellsX) && texture.height == int(grid.cellsY) &&
         texture.depth == int(grid.cellsZ) && texture.format == format;
}

bool Renderer::hasCachedRadioMap(const Project& project, const RadioMapSettings& settings) const {
  return radioMap.setUp && !radioMap.stale && radioMap.status.empty() &&
         radioMap.buildKey == projectRadioMapKey(project, settings);
}

void Renderer::resetRadioMap() {
  RadioMapState& m = radioMap;
  ++m.resetCount;
  ++m.statistics.resets;
  m.tile = kRadioMapStartTile;
  m.buildKey.clear();
  m.status.clear();
  m.probe.hasRequest = false;
  m.probe.resultAvailable = false;
  m.probe.result = {};
  m.probe.pending = false;
  m.cellsDone = 0;
  m.cellsTotal = 0;
  m.previewReady = m.complete = m.gpuBusy = m.finePhase = m.passComplete = m.stale = false;
  m.workList.clear();
  m.nextItem = 0;
  m.passCellsDone = 0;
  m.setUp = false;
  if (!renderStages[2]) {
    m.fine = {};
    m.coarse = {};
  }
}

void Renderer::releaseRadioMapVolume() {
  radioMap.fine = {};
  radioMap.coarse = {};
  radioMap.setUp = false;
}

void Renderer::ensureRadioMapVolume(const RadioMapGrid& grid, GlFormat format,
                                    GlTexture& texture) {
  if (renderStages[2] && radioMapTextureMatches(texture, grid, format)) {
    ++radioMap.statistics.volumeReuses;
  } else {
    texture = {};
    texture = createGlTexture3d(int(grid.cellsX), int(grid.cellsY), int(grid.cellsZ), format);
    check("Radio map volume");
    check("Radio map volume view");
    check("Radio map volume output");
    ++radioMap.statistics.volumeCreations;
  }
  // Cleared cells read as incomplete.
  clearGlTexture(texture);
  check("Radio map volume output");
}

std::uint64_t Renderer::radioMapTextureBytes() const {
  std::uint64_t bytes = 0;
  for (const GlTexture* t : {&radioMap.fine.value, &radioMap.fine.flags, &radioMap.coarse.value,
                             &radioMap.coarse.flags}) {
    if (*t) {
      bytes += std::uint64_t(t->width) * t->height * t->depth *
               (t->format == GlFormat::rgba32f ? 16 : 4);
    }
  }
  return bytes;
}

void Renderer::setPropagationStage(std::int32_t stage) {
  radioMap.propagationStage = std::clamp(stage, 0, 4);
  resetRadioMap();
}

void Renderer::setMapWorkMode(std::int32_t mode) {
  radioMap.workMode = std::clamp(mode, 0, 2);
  resetRadioMap();
}

void Renderer::releaseUnderMemoryPressure(bool keepRadioMap, bool keepArchitectural, bool force) {
  if (!renderStages[2]) return;
  if (!force) {
    auto& lastQuery = radioMap.lastMemoryQuery;
    const auto now = std::chrono::steady_clock::now();
    if (lastQuery != std::chrono::steady_clock::time_point{} &&
        now - lastQuery < std::chrono::seconds(1)) {
      return;
    }
    lastQuery = now;
    GlVideoMemory memory = queryGlVideoMemory();
    if (!memory.valid) {
      // Host memory serves as video memory here.
      const SystemMemory host = systemMemory();
      if (host.totalBytes == 0 || host.availableBytes > host.totalBytes) return;
      memory = {true, host.totalBytes, host.totalBytes - host.availableBytes};
    }
    if (memory.budgetBytes == 0 || double(memory.usageBytes) < 0.85 * double(memory.budgetBytes)) {
      return;
    }
  }
  if (!keepRadioMap && radioMap.fine.value) {
    resetRadioMap();
    releaseRadioMapVolume();
  }
  if (!keepArchitectural && architecturalCache) {
    architecturalCache = {};
    architecturalCapacity = 0;
    architecturalCacheValid = {};
    architecturalCacheIdentity.clear();
  }
}

namespace {

// Setup of a build for `key`; false when it stopped with a status text.
bool setUpRadioMap(Renderer& r, const Project& project, const RadioMapSettings& settings,
                   const std::string& key) {
  RadioMapState& m = r.radioMap;
  r.resetRadioMap();
  m.buildKey = key;
  const RadioMapGrids grids = radioMapBuildGrids(project, settings);
  m.fineGrid = grids.fine;
  m.coarseGrid = grids.coarse;
  const std::vector<int32_t> emitters = transmittingEmitters(project, true);
  if (emitters.empty()) {
    m.status = "Enable an emitter to build the radio map.";
    return false;
  }
  m.packed = r.renderStages[0];
  const GlFormat valueFormat = radioMapValueFormat(m.packed);
  const bool matches =
      radioMapTextureMatches(m.fine.value, m.fineGrid, valueFormat) &&
      radioMapTextureMatches(m.coarse.value, m.coarseGrid, valueFormat) &&
      (!m.packed || (radioMapTextureMatches(m.fine.flags, m.fineGrid, GlFormat::rgba8) &&
                     radioMapTextureMatches(m.coarse.flags, m.coarseGrid, GlFormat::rgba8)));
  if (!matches) r.releaseRadioMapVolume();
  r.ensureRadioMapVolume(m.fineGrid, valueFormat, m.fine.value);
  r.ensureRadioMapVolume(m.coarseGrid, valueFormat, m.coarse.value);
  if (m.packed) {
    r.ensureRadioMapVolume(m.fineGrid, GlFormat::rgba8, m.fine.flags);
    r.ensureRadioMapVolume(m.coarseGrid, GlFormat::rgba8, m.coarse.flags);
  } else {
    m.fine.flags = {};
    m.coarse.flags = {};
  }
  m.workList = radioMapWorkList(project, emitters);
  m.cellsTotal = int32_t(radioMapCellCount(m.coarseGrid) + radioMapCellCount(m.fineGrid));
  m.setUp = true;
  m.status = kNoBuildKernel;
  return false;
}

}  // namespace

void Renderer::updateRadioMap(const Project& project, const RadioMapSettings& settings) {
  ProfileScope scope(kProfileMapSubmission);
  RadioMapState& m = radioMap;
  try {
    const RadioMapFingerprint fingerprint = radioMapFingerprint(project, settings);
    for (std::size_t lane = 0; lane < fingerprint.size(); ++lane) {
      const bool same = m.fingerprintValid &&
                        m.previousFingerprint[lane].fnv == fingerprint[lane].fnv &&
                        m.previousFingerprint[lane].mix == fingerprint[lane].mix;
      if (!same) ++m.laneChanges[lane];
    }
    m.previousFingerprint = fingerprint;
    m.fingerprintValid = true;
    const std::string key = radioMapKey(fingerprint);

    if (m.batchSubmitted) {
      if (!glFenceSignaled(m.batchDone)) {
        if (key != m.buildKey) m.stale = true;
        m.gpuBusy = true;
        return;
      }
      if (glQueryAvailable(m.batchStart) && glQueryAvailable(m.batchEnd)) {
        const std::uint64_t start = glQueryValue(m.batchStart);
        const std::uint64_t end = glQueryValue(m.batchEnd);
        if (start < end) {
          const double gpuMs = double(end - start) * 1000.0 / 1e9;
          profileCounters().gpuCalculationMs += gpuMs;
          m.tile = nextRadioMapTile(m.tile, gpuMs, m.workMode, m.propagationStage);
        }
      }
      m.batchSubmitted = m.gpuBusy = m.stale = false;
    }
    if (!settings.isValid()) throw std::runtime_error("Invalid saved radio map settings");
    if (key != m.buildKey && !setUpRadioMap(*this, project, settings, key)) return;
    if (!m.status.empty() || m.complete || settings.paused) return;
    if (m.passComplete) {
      if (m.finePhase) {
        m.complete = true;
        return;
      }
      m.previewReady = true;
      m.finePhase = true;
      m.passComplete = false;
      m.passCellsDone = 0;
      m.nextItem = 0;
    }
    m.status = kNoBuildKernel;
  } catch (const std::exception& e) {
    m.status = e.what();
    m.setUp = false;
    m.complete = false;
    m.stale = true;
  }
}

}  // namespace pelk
