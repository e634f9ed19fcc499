/*
 * Runs the progressive build of the radio map a frame at a time, with its state in
 * Renderer::radioMap. updateRadioMap derives a key from the project and settings, and a key that
 * differs from the stored one starts a new build. On the GPU engine each step polls the fence of
 * the last batch, sizes the next from its timestamps and submits more dispatches, for the coarse
 * pass and then the fine one. On the CPU engine it prepares the volumes over several frames and
 * leaves the cells to stepRadioMapOnCpu. An exception ends the build with its text as the status.
 */
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <stdexcept>

#include "model/fnv_hash.hpp"
#include "platform/clock.hpp"
#include "platform/sysinfo.hpp"
#include "profiling/profile_counters.hpp"
#include "render/embedded_shaders.hpp"
#include "render/radio_map_cells.hpp"
#include "render/renderer.hpp"

namespace pelk {

namespace {

// Storage, image and texture bindings of shaders/radio_map_kernel.glsl.
constexpr unsigned kWorkingTileBinding = 7;
constexpr unsigned kPassFlagsImage = 4;
constexpr unsigned kPassTexelsImage = 5;
constexpr unsigned kPassValuesImage = 7;
constexpr unsigned kCoarseFlagsUnit = 6;
constexpr unsigned kCoarseValuesUnit = 8;
constexpr unsigned kGeometryBoundsBinding = 9;
constexpr unsigned kGeometryConfigurationBinding = 5;
constexpr unsigned kActiveCellsBinding = 6;
constexpr unsigned kDispatchArgumentsBinding = 8;

void createBuildObjects(Renderer& r) {
  RadioMapState& m = r.radioMap;
  if (m.mapConstants && m.viewConstants && m.workingTile && m.batchStart && m.batchEnd) return;
  createConstantBuffer(r, sizeof(RadioMapConstants), m.mapConstants);
  r.check("Radio map constants");
  createConstantBuffer(r, sizeof(RadioMapViewConstants), m.viewConstants);
  r.check("Radio map view constants");
  createStructuredBuffer(r, m.workingTile, 16, kRadioMapWorkingTileCells);
  r.check("Radio map working tile");
  r.check("Radio map working view");
  m.batchStart = createGlTimestampQuery();
  r.check("Radio map start timestamp");
  m.batchEnd = createGlTimestampQuery();
  r.check("Radio map end timestamp");
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Submits one frame's dispatches, at most m.tile of them, and resumes where the last batch
// stopped. The whole work list runs over one tile of cells before passCellsDone moves to the next
// tile, so nextItem and passCellsDone together are the position in the pass.
void submitBatch(Renderer& r, const Project& project, const RadioMapSettings& settings) {
  RadioMapState& m = r.radioMap;
  const RadioMapGrid& grid = m.finePhase ? m.fineGrid : m.coarseGrid;
  const RadioMapVolume& pass = m.finePhase ? m.fine : m.coarse;
  const uint32_t cells = uint32_t(radioMapCellCount(grid));
  // Only the fine pass of an adaptive build leaves cells out, so only it gains from compacting.
  const bool indirect = m.workMode == MapWorkMode::compacted && m.finePhase && settings.adaptive;
  const uint32_t perTile =
      m.workMode == MapWorkMode::smallTiles ? 256 : kRadioMapWorkingTileCells;
  if (indirect && !(m.activeCells && m.dispatchArguments)) {
    createStructuredBuffer(r, m.activeCells, 4, kRadioMapWorkingTileCells);
    r.check("Radio map active cells");
    r.check("Radio map active cell view");
    // Four 32-bit words. The indirect dispatch below starts at byte 4, so words 1 to 3 are its
    // group counts.
    createConstantBuffer(r, 16, m.dispatchArguments);
    r.check("Radio map dispatch arguments");
    r.check("Radio map dispatch output");
    r.check("Radio map dispatch input");
  }

  useGlProgram(*m.kernel);
  bindGlUniformBuffer(0, r.propagationConstants);
  bindGlUniformBuffer(3, m.mapConstants);
  const unsigned geometry[] = {0, 1, 3, 4};
  for (std::size_t i = 0; i < 4; ++i) bindGlStorageBuffer(geometry[i], r.sceneRecords[i]);
  bindGlStorageBuffer(kWorkingTileBinding, m.workingTile);
  if (indirect) {
    bindGlStorageBuffer(kActiveCellsBinding, m.activeCells);
    bindGlStorageBuffer(kDispatchArgumentsBinding, m.dispatchArguments);
  }
  if (m.kernel == &m.buildProgram) {
    bindGlStorageBuffer(kGeometryBoundsBinding, m.geometryBounds);
    bindGlUniformBuffer(kGeometryConfigurationBinding, m.geometryConfiguration);
  }
  if (m.packed) {
    bindGlImage(kPassFlagsImage, pass.flags, GlAccess::write);
    bindGlImage(kPassValuesImage, pass.value, GlAccess::write);
  } else {
    bindGlImage(kPassTexelsImage, pass.value, GlAccess::write);
  }
  // The fine pass reads the coarse map; the coarse pass reads nothing but binds the fine volume
  // the same way, so that the driver compiles one variant of the kernel for both passes.
  const RadioMapVolume& other = m.finePhase ? m.coarse : m.fine;
  bindGlTexture(kCoarseFlagsUnit, m.packed ? other.flags : other.value);
  if (m.packed) bindGlTexture(kCoarseValuesUnit, other.value);
  bindGlSampler(kCoarseFlagsUnit, r.linearSampler);
  bindGlSampler(kCoarseValuesUnit, r.linearSampler);
  recordGlTimestamp(m.batchStart);
  const Clock::time_point start = Clock::now();
  int32_t lastEmitter = -1;
  bool uploaded = false;
  uint32_t items = 0;

  while (items < m.tile && !m.passComplete) {
    const RadioMapWorkItem item = m.workList[m.nextItem];
    // Skipped without counting towards m.tile. The skip does not wrap nextItem, so the work list
    // must not end with an arguments item.
    if (item.kind == kMapItemArguments && !indirect) {
      ++m.nextItem;
      continue;
    }
    // Each tile starts from zeroed arguments, so the group counts of the tile before cannot carry
    // over.
    if (indirect && item.kind == kMapItemClassify) {
      const uint32_t zeros[4] = {};
      updateGlBuffer(m.dispatchArguments, 0, sizeof zeros, zeros);
    }
    // A range test on the enumerators: the kinds from direct to coherent must stay adjacent, since
    // these are the ones that take an emitter and a pass index.
    if (item.kind >= kMapItemDirect && item.kind <= kMapItemCoherent) {
      const Source& source = project.emitter(item.emitter);
      setEmitterConstants(m.block, source, project.currentReceiver);
      m.block.passIndex = item.index;
      if (m.propagationStage < 2 || item.emitter != lastEmitter) {
        m.block.pattern = r.antennaPatternBuffer(source, item.emitter);
        ++m.statistics.patternUploads;
        lastEmitter = item.emitter;
      }
    }
    // From stage 2 on, an upload is skipped when the block's bytes equal the last upload; the
    // first item of a batch uploads regardless.
    if (m.propagationStage < 2 || !uploaded ||
        std::memcmp(&m.block, &m.lastUpload, sizeof m.block) != 0) {
      updateGlBuffer(r.propagationConstants, 0, sizeof m.block, &m.block);
      m.lastUpload = m.block;
      uploaded = true;
      ++m.statistics.blockUploads;
    }
    // The last tile of a pass may be short: 1000 cells at 256 per tile run as 256, 256, 256 and
    // 232. The count stays the same for the whole work list, because passCellsDone moves only
    // after its last item.
    const uint32_t count = std::min(cells - m.passCellsDone, perTile);
    RadioMapConstants c;
    c.cellsX = grid.cellsX;
    c.cellsY = grid.cellsY;
    c.cellsZ = grid.cellsZ;
    c.firstCell = m.passCellsDone;
    c.lowX = grid.lowX;
    c.lowY = grid.lowY;
    c.lowZ = grid.lowZ;
    c.tileCount = count;
    c.highX = grid.highX;
    c.highY = grid.highY;
    c.highZ = grid.highZ;
    c.itemKind = uint32_t(item.kind);
    c.refine = m.finePhase && settings.adaptive ? 1.0f : 0.0f;
    c.indirect = indirect ? 1.0f : 0.0f;
    c.packed = m.packed ? 1.0f : 0.0f;
    c.focusLowX = settings.focusLow.x;
    c.focusLowY = settings.focusLow.y;
    c.focusRegion = settings.focusRegion ? 1.0f : 0.0f;
    c.focusHighX = settings.focusHigh.x;
    c.focusHighY = settings.focusHigh.y;
    updateGlBuffer(m.mapConstants, 0, sizeof c, &c);
    // Each item reads the working tile the previous one wrote; the fine pass samples the coarse
    // volumes the coarse pass stored.
    // With indirect work the arguments the previous item wrote are also read as a command, and
    // the next tile's classification rewrites them from the CPU.
    glBarrier(gl_barrier::kStorageBuffer | gl_barrier::kImageAccess | gl_barrier::kTextureFetch |
              (indirect ? gl_barrier::kCommand | gl_barrier::kBufferUpdate : 0u));
    if (indirect && item.kind >= kMapItemDirect && item.kind <= kMapItemCoherent) {
      dispatchGlComputeIndirect(m.dispatchArguments, 4);
    } else if (item.kind == kMapItemArguments) {
      dispatchGlCompute(1, 1, 1);
    } else {
      // Groups of 64 cells, rounded up: 232 cells take 4 groups.
      dispatchGlCompute((count + 63) / 64, 1, 1);
    }
    r.check("Radio map dispatch");

    ++items;
    ++profileCounters().dispatches;
    // The last item of the list finishes the tile. cellsDone adds the whole coarse pass once the
    // fine one runs, so that progress carries on across both passes.
    if (++m.nextItem == m.workList.size()) {
      m.nextItem = 0;
      m.passCellsDone += count;
      m.cellsDone =
          int32_t((m.finePhase ? radioMapCellCount(m.coarseGrid) : 0) + m.passCellsDone);
      m.passComplete = m.passCellsDone == cells;
    }
    if (m.propagationStage >= 1 && items % 16 == 0 &&
        millisecondsSince(start) >= kRadioMapCpuBudgetMs) {
      break;
    }
  }
  ++m.statistics.frames;
  m.statistics.mostItems = std::max(m.statistics.mostItems, items);
  m.statistics.longestCpuMs = std::max(m.statistics.longestCpuMs, millisecondsSince(start));

  for (unsigned unit : {kPassFlagsImage, kPassTexelsImage, kPassValuesImage}) unbindGlImage(unit);
  unbindGlTexture(kCoarseFlagsUnit);
  unbindGlTexture(kCoarseValuesUnit);
  recordGlTimestamp(m.batchEnd);
  // The fence follows the end timestamp, so once it signals the batch's work is over. The flush
  // below sends it to the driver; without one, polling could go on with the fence still queued.
  m.batchDone = insertGlFence();
  r.check("Radio map completion event");
  m.batchSubmitted = true;
  flushGl();
}

}  // namespace

GlFormat radioMapValueFormat(bool packed) { return packed ? GlFormat::r32f : GlFormat::rgba32f; }

bool radioMapTextureMatches(const GlTexture& texture, const RadioMapGrid& grid, GlFormat format) {
  return bool(texture) && texture.width == int(grid.cellsX) && texture.height == int(grid.cellsY) &&
         texture.depth == int(grid.cellsZ) && texture.format == format;
}

// True for a build still in progress too: it needs the volumes in place and the same key, not
// completion.
bool Renderer::hasCachedRadioMap(const Project& project, const RadioMapSettings& settings) const {
  return radioMap.setUp && !radioMap.stale && radioMap.status.empty() &&
         radioMap.buildKey == projectRadioMapKey(project, settings);
}

// Returns the build state to empty, so the next update finds a different key and sets up again.
// batchSubmitted keeps its value, so a batch still on the GPU is waited for before anything new is
// submitted.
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
  m.preparing = false;
  // Batches of the CPU engine still in the workers stop and are never uploaded.
  m.cpuGeneration.advance();
  m.cpuBuild.reset();
  // With this stage on, the textures stay for makeRadioMapVolume to reuse when size and format
  // match.
  if (!renderStages[2]) {
    m.fine = {};
    m.coarse = {};
  }
}

void Renderer::releaseRadioMapVolume() {
  radioMap.geometryBounds = {};
  radioMap.fine = {};
  radioMap.coarse = {};
  radioMap.setUp = false;
}

// The buffer is sized to the project's records, so it is made anew for each GPU build; the old one
// is released before the new one is allocated.
void Renderer::uploadRadioMapBounds(const Project& project) {
  RadioMapState& m = radioMap;
  const std::vector<RadioMapBoundsRecord> records = radioMapGeometryBounds(project);
  m.geometryBounds = {};
  m.geometryBounds = createGlBuffer(records.size() * sizeof(RadioMapBoundsRecord), records.data());
  check("Radio map geometry bounds");
  check("Radio map geometry bounds view");
  if (!m.geometryConfiguration) {
    createConstantBuffer(*this, 16, m.geometryConfiguration);
    check("Radio map geometry configuration");
  }
  // The first two words are switches: stage 3 gives 1 and 0, stage 4 gives 1 and 1, lower stages 0
  // and 0.
  const uint32_t configuration[4] = {m.propagationStage > 2 ? 1u : 0u,
                                     m.propagationStage > 3 ? 1u : 0u, kBoundsFirstWallGroup,
                                     kBoundsFirstObjectGroup};
  updateGlBuffer(m.geometryConfiguration, 0, sizeof configuration, configuration);
}

// A reused texture keeps its former contents, so clearRadioMapVolume has to follow before the
// volume is shown or read.
void Renderer::makeRadioMapVolume(const RadioMapGrid& grid, GlFormat format, GlTexture& texture) {
  if (renderStages[2] && radioMapTextureMatches(texture, grid, format)) {
    ++radioMap.statistics.volumeReuses;
    return;
  }
  texture = {};
  texture = createGlTexture3d(int(grid.cellsX), int(grid.cellsY), int(grid.cellsZ), format);
  check("Radio map volume");
  check("Radio map volume view");
  check("Radio map volume output");
  ++radioMap.statistics.volumeCreations;
}

void Renderer::clearRadioMapVolume(const GlTexture& texture) {
  // Cleared cells read as incomplete.
  clearGlTexture(texture);
  check("Radio map volume output");
}

// Works through the steps counted by volumesPrepared and returns true once all are done. The count
// outlasts the call, so each frame goes on where the last one stopped; a budget of 0 runs the
// remaining steps in one call.
bool Renderer::prepareRadioMapVolumes(double budgetMs) {
  RadioMapState& m = radioMap;
  const GlFormat valueFormat = radioMapValueFormat(m.packed);
  struct Volume {
    const RadioMapGrid* grid;
    GlFormat format;
    GlTexture* texture;
  };
  // The coarse pass's first: its batches are uploaded first.
  const Volume volumes[4] = {{&m.coarseGrid, valueFormat, &m.coarse.value},
                             {&m.coarseGrid, GlFormat::rgba8, &m.coarse.flags},
                             {&m.fineGrid, valueFormat, &m.fine.value},
                             {&m.fineGrid, GlFormat::rgba8, &m.fine.flags}};
  // Three steps per volume, each a frame's work on its own for the finest maps: releasing the
  // former volume of another size, making the new one, which takes the driver about 0.3 ms per
  // megabyte, and clearing it.
  const int steps = m.packed ? 12 : 6;
  const auto start = std::chrono::steady_clock::now();
  // The first step of a call runs whatever it costs, so each call makes progress. A break before a
  // later step leaves volumesPrepared alone, and the next call begins with that step.
  for (bool first = true; m.volumesPrepared < steps; first = false) {
    // Without flags the value volumes are the first and the third.
    const int k = m.volumesPrepared / 3;
    // Step 7 of a packed build is k = 2, part 1: making the fine value volume. Step 4 of an
    // unpacked one is k = 1, part 1, and 2 * k picks the same volume.
    const Volume& v = volumes[m.packed ? k : 2 * k];
    const bool reused = renderStages[2] && radioMapTextureMatches(*v.texture, *v.grid, v.format);
    const int part = m.volumesPrepared % 3;
    if (part == 0) {
      if (*v.texture && !reused) {
        if (!first && budgetMs > 0.0) break;
        *v.texture = {};
      }
    } else if (part == 1) {
      // A volume to make starts a frame of its own.
      if (!first && budgetMs > 0.0 && !reused) break;
      makeRadioMapVolume(*v.grid, v.format, *v.texture);
    } else {
      clearRadioMapVolume(*v.texture);
    }
    ++m.volumesPrepared;
    const double ms = std::chrono::duration<double, std::milli>(
                          std::chrono::steady_clock::now() - start).count();
    if (budgetMs > 0.0 && ms >= budgetMs) break;
  }
  return m.volumesPrepared == steps;
}

std::uint64_t Renderer::radioMapTextureBytes() const {
  std::uint64_t bytes = 0;
  for (const GlTexture* t : {&radioMap.fine.value, &radioMap.fine.flags, &radioMap.coarse.value,
                             &radioMap.coarse.flags}) {
    if (*t) {
      // 16 bytes per cell for rgba32f and 4 for r32f and rgba8. The first factor is widened so
      // that the product is formed in 64 bits.
      bytes += std::uint64_t(t->width) * t->height * t->depth *
               (t->format == GlFormat::rgba32f ? 16 : 4);
    }
  }
  return bytes;
}

// Stages outside 0 to 4 are clamped. The build starts over, even for the same stage, since uploads
// and bounds depend on it.
void Renderer::setPropagationStage(std::int32_t stage) {
  radioMap.propagationStage = std::clamp(stage, 0, 4);
  resetRadioMap();
}

// The mode sets the cells per tile and whether dispatches are indirect, so it must not change in
// the middle of a build.
void Renderer::setMapWorkMode(MapWorkMode mode) {
  radioMap.workMode = mode;
  resetRadioMap();
}

// Frees the map and the architectural cache, unless told to keep them, once video memory use
// reaches 85 % of its budget. force skips both the query and its limit of one per second. Does
// nothing without renderStages[2].
void Renderer::releaseUnderMemoryPressure(bool keepRadioMap, bool keepArchitectural, bool force) {
  if (!renderStages[2]) return;
  if (!force) {
    std::int64_t& lastQuery = radioMap.lastMemoryQueryNs;
    const std::int64_t now = monotonicNanoseconds();
    if (lastQuery != 0 && now - lastQuery < std::int64_t{1'000'000'000}) {
      return;
    }
    lastQuery = now;
    GlVideoMemory memory = queryGlVideoMemory();
    if (!memory.valid) {
      // Host memory serves as video memory here.
      const SystemMemory host = systemMemory();
      if (host.totalBytes == 0 || host.availableBytes > host.totalBytes) return;
      // With 16 GiB in total and 2 available, 14 count as used: 87.5 %, which is past the limit
      // below.
      memory = {true, host.totalBytes, host.totalBytes - host.availableBytes};
    }
    if (memory.budgetBytes == 0 || double(memory.usageBytes) < 0.85 * double(memory.budgetBytes)) {
      return;
    }
  }
  if (!keepRadioMap && radioMap.fine.value) {
    // The reset clears the key, so a later update builds again; it keeps the textures at this
    // stage, so the release has to follow.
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

// Only starts the build of the program. setUpRadioMap polls it with glProgramBuilt and calls
// finishGlProgram before its first use, so the frame need not wait.
GlProgram startBuildKernel(Renderer& r, const char* file, const char* entry) {
  const std::vector<std::uint8_t> spirv = loadEmbeddedShader(file, entry, "cs_5_0");
  const GlShaderCode stages[] = {{GlStage::compute, spirv}};
  GlProgram program = startGlProgram(stages);
  r.check("Radio map compute shader");
  return program;
}

// The setup that both engines share: the grids, the emitters and the volumes of a build for
// `key` (made and cleared at once with `allocate`, else by prepareRadioMapVolumes); false when it
// stopped with a status text.
bool setUpRadioMapVolumes(Renderer& r, const Project& project, const RadioMapSettings& settings,
                          const std::string& key, bool allocate) {
  RadioMapState& m = r.radioMap;
  r.resetRadioMap();
  // Stored after the reset, which clears it, and before the checks that can stop the set-up, so
  // that a failed build is not set up again each frame with the same key.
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
  // Made over several frames, each volume replaces its old one in its own step: releasing a
  // large one takes the driver milliseconds too.
  if (!matches && allocate) r.releaseRadioMapVolume();
  if (!m.packed) {
    m.fine.flags = {};
    m.coarse.flags = {};
  }
  m.volumesPrepared = 0;
  if (allocate) r.prepareRadioMapVolumes(0.0);
  return true;
}

// Setup of a GPU build for `key`; false when it stopped with a status text, "Preparing" while
// the driver still builds the kernel.
bool setUpRadioMap(Renderer& r, const Project& project, const RadioMapSettings& settings,
                   const std::string& key) {
  RadioMapState& m = r.radioMap;
  if (!setUpRadioMapVolumes(r, project, settings, key, true)) return false;
  const bool culled = useBuildRadioMapKernel(project, m.propagationStage);
  r.startRadioMapKernels();
  GlProgram& kernel = culled ? m.buildProgram : m.referenceProgram;
  bool& checked = culled ? m.buildProgramChecked : m.referenceProgramChecked;
  if (!checked) {
    if (!glProgramBuilt(kernel)) {
      // The key is already stored, so later frames come back through the preparing branch of
      // stepRadioMapOnGpu, which clears it once the driver is done.
      m.status = kRadioMapPreparingStatus;
      m.preparing = true;
      return false;
    }
    finishGlProgram(kernel);
    checked = true;
  }
  m.kernel = &kernel;
  createBuildObjects(r);
  m.block = r.uploadPropagationConstants(project, std::nullopt);
  r.uploadRadioMapBounds(project);
  m.workList = radioMapWorkList(project, transmittingEmitters(project, true));
  m.cellsTotal = int32_t(radioMapCellCount(m.coarseGrid) + radioMapCellCount(m.fineGrid));
  // Set last: a return or an exception in a step above leaves the map not set up, and compositing
  // skips it.
  m.setUp = true;
  return true;
}

// One frame of a GPU build.
void stepRadioMapOnGpu(Renderer& r, const Project& project, const RadioMapSettings& settings,
                       const std::string& key) {
  RadioMapState& m = r.radioMap;
  // At most one batch is in flight. While its fence is pending nothing is submitted, and a changed
  // key marks the map stale, which keeps compositeRadioMap from drawing it.
  if (m.batchSubmitted) {
    if (!glFenceSignaled(m.batchDone)) {
      if (key != m.buildKey) m.stale = true;
      m.gpuBusy = true;
      return;
    }
    if (glQueryAvailable(m.batchStart) && glQueryAvailable(m.batchEnd)) {
      const std::uint64_t start = glQueryValue(m.batchStart);
      const std::uint64_t end = glQueryValue(m.batchEnd);
      // Guards the unsigned subtraction. The difference is in nanoseconds: 2,500,000 become 2.5
      // ms, from which nextRadioMapTile picks the size of the next batch.
      if (start < end) {
        const double gpuMs = double(end - start) * 1000.0 / 1e9;
        profileCounters().gpuCalculationMs += gpuMs;
        m.tile = nextRadioMapTile(m.tile, gpuMs, m.workMode, m.propagationStage);
      }
    }
    m.batchSubmitted = m.gpuBusy = m.stale = false;
  }
  if (!settings.isValid()) throw std::runtime_error("Invalid saved radio map settings");
  if (m.preparing && key == m.buildKey) {
    const bool culled = useBuildRadioMapKernel(project, m.propagationStage);
    if (!glProgramBuilt(culled ? m.buildProgram : m.referenceProgram)) return;
    m.buildKey.clear();  // built: set up again
  }
  if (key != m.buildKey && !setUpRadioMap(r, project, settings, key)) return;
  if (!m.status.empty() || m.complete || settings.paused) return;
  // Reached only after the fence has signaled, so the pass is finished on the GPU too. The coarse
  // pass becomes the preview, and the first fine batch goes out in this same call.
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
  submitBatch(r, project, settings);
}

}  // namespace

// A hash that lets a caller see whether a map at rest has changed. It is 0 while the map may still
// change: a batch in flight, a kernel in preparation, a build neither finished, paused nor failed,
// or another key. A hash that happens to be 0 becomes 1.
uint64_t radioMapRestingVersion(const RadioMapState& m, const Project& project,
                                const RadioMapSettings& settings) {
  const bool failed = !m.status.empty() && !m.preparing;
  if (m.batchSubmitted || m.preparing || !(m.complete || settings.paused || failed)) return 0;
  if (projectRadioMapKey(project, settings) != m.buildKey) return 0;
  uint64_t version = kFnvOffsetBasis;
  const auto add = [&version](uint64_t value) { version = fnv1aStep(version, value); };
  for (const GlTexture* t : {&m.fine.value, &m.fine.flags, &m.coarse.value, &m.coarse.flags})
    add(glTextureContentVersion(t->handle.name));
  add(m.resetCount);
  add(uint64_t(m.cellsDone));
  add(m.complete);
  add(std::hash<std::string>{}(m.status));
  return version != 0 ? version : 1;
}

void Renderer::startRadioMapKernels() {
  RadioMapState& m = radioMap;
  if (!m.buildProgram) {
    m.buildProgram = startBuildKernel(*this, "shaders/radio_map.glsl", "BuildRadioMap");
  }
  if (!m.referenceProgram) {
    m.referenceProgram =
        startBuildKernel(*this, "shaders/radio_map_reference.glsl", "BuildRadioMapReference");
  }
}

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
    if (computeEngine == ComputeEngine::gpu) {
      stepRadioMapOnGpu(*this, project, settings, key);
      return;
    }
    if (!settings.isValid()) throw std::runtime_error("Invalid saved radio map settings");
    // The volumes are left for prepareRadioMapVolumes, while the workers' model is set up at once.
    // Returns when no emitter transmits; the status then says so.
    if (key != m.buildKey) {
      if (!setUpRadioMapVolumes(*this, project, settings, key, false)) return;
      setUpRadioMapOnCpu(project, settings);
    }
    // Passed on before the returns below, so that the workers stop claiming batches in a paused
    // build.
    if (m.cpuBuild) m.cpuBuild->paused = settings.paused;
    if (!m.status.empty() || m.complete) return;
    // A large volume takes the driver tens of milliseconds to allocate: one or a few per frame,
    // while the workers compute the first batches; the map shows once all are in place.
    if (!m.setUp) m.setUp = prepareRadioMapVolumes(kRadioMapCpuBudgetMs);
    if (settings.paused) return;
    stepRadioMapOnCpu();
  } catch (const std::exception& e) {
    // The key stays as it is, so a build that failed after storing its key is not retried until
    // the key changes or the map is reset. With setUp off, compositing skips what the volumes
    // hold.
    m.status = e.what();
    m.setUp = false;
    m.complete = false;
    m.stale = true;
    // The workers stop; nothing more of this build reaches the volumes.
    m.cpuGeneration.advance();
    m.cpuBuild.reset();
  }
}

}  // namespace pelk
