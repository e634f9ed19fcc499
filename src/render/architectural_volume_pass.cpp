// The architectural volume in the renderer. Bindings in render/architectural_volume.hpp.
// Barriers: each secondary dispatch reads and rewrites the records the previous cache dispatch
// wrote, and the animation reads the finished records; the sprite draws read the particles after
// the generation pass's own barrier.
#include "render/architectural_volume_pass.hpp"

#include <cmath>
#include <stdexcept>

#include "files/project_json.hpp"
#include "platform/worker_pool.hpp"
#include "render/architectural_volume_cpu.hpp"
#include "render/embedded_shaders.hpp"

namespace pelk {
namespace {

// Loads the named entry point of the embedded shader, builds the program from it and checks GL
// errors under the given label, so a failure names the kernel it came from.
GlProgram computeProgram(Renderer& r, const char* entry, const char* label) {
  const std::vector<std::uint8_t> cs = loadEmbeddedShader("architectural_volume.glsl", entry, "cs_5_0");
  const GlShaderCode stages[] = {{GlStage::compute, cs}};
  GlProgram program = createGlProgram(stages);
  r.check(label);
  return program;
}

// The three programs are built into locals first and then moved into the renderer. The cache
// program is moved last because it is also the guard at the top: if building any of them throws,
// the guard stays empty and the next call builds the whole set again.
void createArchitecturalKernels(Renderer& r) {
  if (r.architecturalCacheProgram) return;
  GlProgram secondary =
      computeProgram(r, "CacheSecondaryVolume", "Architectural secondary shader");
  GlProgram animation = computeProgram(r, "AnimateVolume", "Architectural animation shader");
  GlProgram cache = computeProgram(r, "CacheVolume", "Architectural path cache shader");
  r.architecturalSecondaryProgram = std::move(secondary);
  r.architecturalAnimationProgram = std::move(animation);
  r.architecturalCacheProgram = std::move(cache);
}

// Takes a finished CPU build when it is the one for the current identity.
void collectArchitecturalCpuBuild(Renderer& r) {
  // Never blocks on unfinished work: with no pending build, or one that is not done, it returns
  // and the records at hand stay in use. The local shared_ptr keeps the build, and so the locked
  // mutex, alive after pending is reset.
  ArchitecturalCpuCache& cache = r.architecturalCpu;
  const std::shared_ptr<ArchitecturalCpuBuild> build = cache.pending;
  if (!build) return;
  std::lock_guard lock(build->mutex);
  if (!build->done) return;
  // Dropped before the error is thrown, so a failed build is reported once and not on each later
  // frame.
  cache.pending.reset();
  if (!build->error.empty()) throw std::runtime_error(build->error);
  // A stopped build holds only part of the records, and one of another identity describes a
  // different scene; both are discarded.
  if (build->stopped || build->identity != r.architecturalCacheIdentity) return;
  cache.identity = std::move(build->identity);
  cache.parameters = build->parameters;
  cache.records = std::move(build->records);
  // The count comes from the parameters the records were computed with, which may differ from the
  // renderer's current ones.
  cache.cells = architecturalCellCount(cache.parameters);
  // The cache buffer still holds the previous records.
  r.architecturalCacheValid = {};
  // Adds one build per emitter, the same unit in which the GPU path counts.
  r.sceneStatistics.architecturalCacheBuilds += build->emitters;
}

// Starts computing the records of the current identity on a worker, unless those at hand are
// already its records; a build of an older identity stops at its next check.
void startArchitecturalCpuBuild(Renderer& r, const Project& project,
                                const ArchitecturalParameters& parameters, bool direct,
                                bool reflected) {
  // Advancing the generation comes before the early return on purpose. If the records of A are at
  // hand, B is being computed and the scene goes back to A, B's work is told to stop and its
  // result is dropped, while A's records are used without a new build.
  ArchitecturalCpuCache& cache = r.architecturalCpu;
  const std::uint64_t generation = cache.generation.advance();
  cache.pending.reset();
  if (cache.cells > 0 && cache.identity == r.architecturalCacheIdentity) return;
  auto build = std::make_shared<ArchitecturalCpuBuild>();
  build->identity = r.architecturalCacheIdentity;
  build->parameters = parameters;
  // The worker gets its own single-emitter copies of the project, so the caller may edit the
  // original while the build runs.
  auto emitters = std::make_shared<std::vector<std::pair<int32_t, Project>>>();
  for (int32_t e : transmittingEmitters(project, false)) {
    emitters->emplace_back(e, singleEmitterProject(project, e));
  }
  cache.pending = build;
  // The build, the emitter list and the generation counter are captured by shared ownership, so
  // the task can finish after the renderer has let go of them.
  sharedWorkerPool().submit([build, emitters, parameters, direct, reflected,
                             counter = cache.generation.counter, generation] {
    // True once the counter has moved on: a build started as generation 1 stops when another
    // start, or the destruction of the owner, makes it 2.
    const auto stopped = [&] { return counter->load() != generation; };
    bool interrupted = false;
    std::string error;
    // Filled without the lock, so the render thread is not held up during the computation. Entries
    // of emitters that do not transmit stay empty.
    std::array<std::vector<ArchitecturalRecord>, kMaxEmitters> records;
    try {
      for (const auto& [e, single] : *emitters) {
        std::optional<std::vector<ArchitecturalRecord>> r = computeArchitecturalCache(
            single, parameters, direct, reflected, sharedWorkerPool(), stopped);
        if (!r) {
          interrupted = true;
          break;
        }
        records[std::size_t(e)] = std::move(*r);
      }
    } catch (const std::exception& e) {
      // An exception cannot cross to the render thread by itself, so its text is carried over and
      // collectArchitecturalCpuBuild throws it there.
      error = e.what();
    }
    // All results and the done flag are published under one lock, so a reader that sees done also
    // sees the matching records, error and stopped flag.
    std::lock_guard lock(build->mutex);
    build->records = std::move(records);
    build->emitters = emitters->size();
    build->stopped = interrupted;
    build->error = std::move(error);
    build->done = true;
    build->finished.notify_all();
  });
}

ArchitecturalParameters emitterParameters(const ArchitecturalParameters& base, int32_t emitter,
                                          float timeNs) {
  ArchitecturalParameters p = base;
  // Each emitter owns a fixed slot of kMaxArchitecturalCells, however many cells are in use:
  // emitter 2 starts at 2 * kMaxArchitecturalCells. A negative, infinite or NaN time becomes 0.
  p.cacheBase = std::uint32_t(emitter) * kMaxArchitecturalCells;
  p.timeNs = std::isfinite(timeNs) && timeNs >= 0.0f ? timeNs : 0.0f;
  return p;
}

// The cache kernels when e's cache is not valid, then the animation kernel; the caller has bound
// the emitter's constants, the scene records, its pattern samples and the particle storage.
void dispatchArchitecturalVolume(Renderer& r, const Project& project, int32_t e,
                                 PropagationConstants block, const ParticleConstants& c) {
  const ArchitecturalParameters p = emitterParameters(r.architecturalParameters, e, c.age);
  updateGlBuffer(r.architecturalConstants, 0, sizeof p, &p);
  bindGlUniformBuffer(kArchitecturalConstantsBinding, r.architecturalConstants);
  // Rounds up so that a partly filled last group still runs: with a group size of 64, 65 cells
  // would give (65 + 63) / 64 = 2 groups.
  const unsigned groups =
      (architecturalCellCount(p) + kArchitecturalGroupSize - 1) / kArchitecturalGroupSize;
  // The costly path kernels run once per emitter and identity; later frames go straight to the
  // animation until prepareArchitecturalVolume clears the flags.
  if (!r.architecturalCacheValid[std::size_t(e)]) {
    bindGlStorageBuffer(kArchitecturalCacheBinding, r.architecturalCache);
    useGlProgram(r.architecturalCacheProgram);
    dispatchGlCompute(groups, 1, 1);
    if (c.reflections != 0) {
      useGlProgram(r.architecturalSecondaryProgram);
      for (const ArchitecturalReflectorPass& step : architecturalReflectorPasses(project)) {
        // The block is this function's own copy, so the pass code and index written here do not
        // leak into the caller's constants.
        block.passCode = step.pass;
        block.passIndex = step.reflector;
        updateGlBuffer(r.propagationConstants, 0, sizeof block, &block);
        glBarrier(gl_barrier::kStorageBuffer);
        dispatchGlCompute(groups, 1, 1);
      }
    }
    bindGlStorageBuffer(kArchitecturalCacheBinding, GlBuffer{});
    r.check("Architectural path cache");
    r.architecturalCacheValid[std::size_t(e)] = true;
    ++r.sceneStatistics.architecturalCacheBuilds;
  }
  // Outside the branch, so it also covers the last cache dispatch, whose records the animation
  // reads next.
  glBarrier(gl_barrier::kStorageBuffer);
  bindGlStorageBuffer(kArchitecturalCacheBinding, r.architecturalCache);
  useGlProgram(r.architecturalAnimationProgram);
  dispatchGlCompute(groups, 1, 1);
  bindGlStorageBuffer(kArchitecturalCacheBinding, GlBuffer{});
}

// The finished CPU cache of e into the cache buffer (once per cache) and its particles into the
// storage.
void animateArchitecturalVolumeOnCpu(Renderer& r, int32_t e, const ParticleConstants& c) {
  const ArchitecturalCpuCache& cache = r.architecturalCpu;
  const std::vector<ArchitecturalRecord>& records = cache.records[std::size_t(e)];
  // Uses the parameters of the finished cache, since its records may be older than the scene being
  // drawn while a new build runs.
  const ArchitecturalParameters p = emitterParameters(cache.parameters, e, c.age);
  // Records of an older identity are still animated below but not uploaded: marking them valid
  // would let readArchitecturalRecords return them as the current ones.
  if (!r.architecturalCacheValid[std::size_t(e)] && !records.empty() &&
      cache.identity == r.architecturalCacheIdentity) {
    updateGlBuffer(r.architecturalCache, std::size_t(p.cacheBase) * sizeof(ArchitecturalRecord),
                   records.size() * sizeof(ArchitecturalRecord), records.data());
    r.architecturalCacheValid[std::size_t(e)] = true;
  }
  // The spacing and opacity are the frame's; the cells those of the records.
  ArchitecturalParameters shown = p;
  shown.waveSpacingM = r.architecturalParameters.waveSpacingM;
  shown.opacity = r.architecturalParameters.opacity;
  // Starts from default sprites, so an emitter without a full set of records overwrites its slot
  // with blanks instead of leaving the previous particles there.
  r.particleRecords.assign(cache.cells, ParticleSprite{});
  if (records.size() == cache.cells) animateArchitecturalCells(records, shown, c, r.particleRecords);
  updateGlBuffer(r.particleStorage, std::size_t(p.cacheBase) * sizeof(ParticleSprite),
                 r.particleRecords.size() * sizeof(ParticleSprite), r.particleRecords.data());
}

}  // namespace

// Returns the number of cells per emitter: on the GPU that of the current parameters, on the CPU
// that of the last finished cache, which may lag behind the scene.
std::uint64_t Renderer::prepareArchitecturalVolume(const Project& project,
                                                   const SceneRenderView& view) {
  const bool onGpu = computeEngine == ComputeEngine::gpu;
  if (onGpu) createArchitecturalKernels(*this);
  if (!architecturalConstants) {
    GlBuffer constants = createGlBuffer(sizeof(ArchitecturalParameters));
    check("Architectural constants");
    architecturalConstants = std::move(constants);
  }
  const ArchitecturalParameters p = pelk::architecturalParameters(project, view, coverageBounds);
  std::string identity =
      pelk::architecturalCacheIdentity(projectToJson(project), p, view.direct, view.reflected);
  const std::vector<int32_t> emitters = transmittingEmitters(project, false);
  // Reserves up to the end of the last listed emitter's slot: for emitters 0 and 2 that is 2 *
  // kMaxArchitecturalCells plus the cells in use.
  reserveArchitecturalCache(emitters.empty() ? 0
                                             : architecturalCellCount(p) +
                                                   std::uint64_t(kMaxArchitecturalCells) *
                                                       std::uint64_t(emitters.back()));
  architecturalParameters = p;
  // A new identity invalidates all emitters' slots at once. dispatchCoverage on the GPU clears the
  // stored identity, which leads here too.
  if (identity != architecturalCacheIdentity) {
    architecturalCacheIdentity = std::move(identity);
    architecturalCacheValid = {};
    if (!onGpu) {
      startArchitecturalCpuBuild(*this, project, p, view.direct,
                                 project.reflections && view.reflected);
    }
  }
  if (onGpu) return architecturalCellCount(p);
  collectArchitecturalCpuBuild(*this);
  return architecturalCpu.cells;
}

// The lock must be released before collectArchitecturalCpuBuild, which takes the same
// non-recursive mutex. With nothing pending there is no wait, and a build that failed throws from
// here.
void Renderer::waitForArchitecturalCache() {
  if (const std::shared_ptr<ArchitecturalCpuBuild> build = architecturalCpu.pending) {
    std::unique_lock lock(build->mutex);
    build->finished.wait(lock, [&] { return build->done; });
  }
  collectArchitecturalCpuBuild(*this);
}

// Gives an empty result for an index out of range or a slot that is not valid. The current
// parameters give the right count because a slot is only marked valid for the current identity.
std::vector<ArchitecturalRecord> Renderer::readArchitecturalRecords(int32_t emitter) {
  if (emitter < 0 || emitter >= int32_t(architecturalCacheValid.size()) ||
      !architecturalCacheValid[std::size_t(emitter)] || !architecturalCache)
    return {};
  std::vector<ArchitecturalRecord> records(architecturalCellCount(architecturalParameters));
  readGlBuffer(architecturalCache,
               std::size_t(emitter) * kMaxArchitecturalCells * sizeof(ArchitecturalRecord),
               records.size() * sizeof(ArchitecturalRecord), records.data());
  check("Architectural cache readback");
  return records;
}

void generateArchitecturalParticles(Renderer& r, const Project& project,
                                    const WaveParticleFrame& frame) {
  const bool onGpu = r.computeEngine == ComputeEngine::gpu;
  if (onGpu) bindParticleKernelInputs(r);
  for (int32_t e : frame.layout.emitters) {
    const ParticleConstants c = particleDispatchConstants(frame, project, 0, e);
    if (!onGpu) {
      animateArchitecturalVolumeOnCpu(r, e, c);
      continue;
    }
    const PropagationConstants block = particlePropagationConstants(r, project, e);
    updateGlBuffer(r.propagationConstants, 0, sizeof block, &block);
    updateGlBuffer(r.particleConstants, 0, sizeof c, &c);
    dispatchArchitecturalVolume(r, project, e, block, c);
  }
  // Only the GPU path wrote the particles from shaders, so only it needs the barrier, for shader
  // reads and for later buffer updates.
  if (onGpu) {
    bindGlStorageBuffer(kParticleStorageBinding, GlBuffer{});
    glBarrier(gl_barrier::kStorageBuffer | gl_barrier::kBufferUpdate);
    r.check("Particle dispatch");
  }
}

}  // namespace pelk
