/*
 * Carries wave particles from constants to draws through one storage buffer: front particles in
 * slots per emitter and pulse age, then CPU sprites from spriteBase on. prepareWaveParticles sizes
 * the buffer and returns the WaveParticleFrame that the later steps share, generateWaveParticles
 * fills the slots on the GPU or the CPU, and drawWaveSprites walks the same slots again with
 * instanced draws. They must run in that order, since drawing returns early until generation has
 * set the frame's flag. Programs and buffers live in the Renderer and are kept from frame to
 * frame.
 */
#include "render/wave_particle_pass.hpp"

#include <algorithm>

#include "render/architectural_volume_pass.hpp"
#include "render/embedded_shaders.hpp"

// Bindings in render/wave_particles.hpp. Barriers: the sprite vertex shader reads as a storage
// buffer what the kernel wrote, and the CPU sprites are written by a buffer update after the
// dispatches.

namespace pelk {
namespace {

void createSpritePrograms(Renderer& r) {
  if (r.spriteProgram) return;
  const std::vector<std::uint8_t> vs = loadEmbeddedShader("particles.glsl", "SpriteVS", "vs_5_0");
  const std::vector<std::uint8_t> ps = loadEmbeddedShader("particles.glsl", "SpritePS", "ps_5_0");
  const GlShaderCode stages[] = {{GlStage::vertex, vs}, {GlStage::fragment, ps}};
  r.spriteProgram = createGlProgram(stages);
  r.check("Particle vertex shader");
  r.check("Particle pixel shader");
}

// The kernel once the driver has built it; until then the frame's fronts come from the CPU.
bool waveParticleKernelReady(Renderer& r) {
  // A false result sends the caller to the CPU path for this frame. Once the build is done, the
  // finishing step sets particleProgramChecked, so later frames skip the query.
  startWaveParticleKernel(r);
  if (r.particleProgramChecked) return true;
  if (!glProgramBuilt(r.particleProgram)) return false;
  finishWaveParticleKernel(r);
  return true;
}

// Openings in the order and number the coverage preparation packs them.
int32_t packedOpeningCount(const Project& project) {
  int32_t count = 0;
  // Openings of walls past the first kMaxWalls, or whose wall id matches none, are left out, and
  // the count stops at kMaxOpenings.
  const std::size_t walls = std::min(project.walls.size(), std::size_t(kMaxWalls));
  for (std::size_t i = 0; i < walls; ++i) {
    for (const Opening& o : project.openings) {
      if (o.wall == project.walls[i].id && count < kMaxOpenings) ++count;
    }
  }
  return count;
}

void uploadParticleConstants(Renderer& r, const ParticleConstants& c) {
  updateGlBuffer(r.particleConstants, 0, sizeof c, &c);
}

void dispatchFrontParticles(Renderer& r, const Project& project, const WaveParticleFrame& frame) {
  useGlProgram(r.particleProgram);
  bindParticleKernelInputs(r);
  // Rounds up so that a partly filled last group still runs: 2700 particles give 2763 / 64 = 43
  // groups, the last with 12 particles of its own.
  const unsigned groups =
      (unsigned(frame.constants.particleCount) + kParticleGroupSize - 1) / kParticleGroupSize;
  for (std::size_t i = 0; i < frame.layout.ages.size(); ++i) {
    for (int32_t e : frame.layout.emitters) {
      const PropagationConstants block = particlePropagationConstants(r, project, e);
      // Both constant buffers are overwritten for each emitter and age, so the two uploads have to
      // stay ahead of their own dispatch.
      updateGlBuffer(r.propagationConstants, 0, sizeof block, &block);
      uploadParticleConstants(r, particleDispatchConstants(frame, project, i, e));
      // Dispatches write separate slots, so they need no barrier among themselves.
      dispatchGlCompute(groups, 1, 1);
    }
  }
  bindGlStorageBuffer(kParticleStorageBinding, GlBuffer{});
  glBarrier(gl_barrier::kStorageBuffer | gl_barrier::kBufferUpdate);
  r.check("Particle dispatch");
}

void computeFrontParticles(Renderer& r, const Project& project, const WaveParticleFrame& frame) {
  const std::size_t count = std::size_t(frame.constants.particleCount);
  // Scratch records reused for every emitter and age. Their number tells generateFrontParticles
  // how many to write, so it has to equal the particle count.
  r.particleRecords.resize(count);
  for (int32_t e : frame.layout.emitters) {
    // The single-emitter project is made once per emitter, hence emitters in the outer loop here.
    // The loop order doesn't change the result, because the slot depends on the emitter and the
    // age number alone.
    const Project single = singleEmitterProject(project, e);
    for (std::size_t i = 0; i < frame.layout.ages.size(); ++i) {
      const ParticleConstants c = particleDispatchConstants(frame, project, i, e);
      generateFrontParticles(single, r.coverageBounds, c, r.particleRecords);
      // Slots count records while the update takes bytes: slot 8192 starts at byte 8192 * 48 =
      // 393216.
      updateGlBuffer(r.particleStorage, std::size_t(c.firstSlot) * sizeof(ParticleSprite),
                     count * sizeof(ParticleSprite), r.particleRecords.data());
    }
  }
}

}  // namespace

ParticleConstants particleDispatchConstants(const WaveParticleFrame& frame, const Project& project,
                                            std::size_t ageNumber, int32_t emitter) {
  ParticleConstants c = frame.constants;
  c.age = frame.layout.ages[ageNumber];
  c.firstSlot = particleSlot(emitter, int32_t(ageNumber), frame.layout.architectural);
  setParticleEmitter(c, project, emitter, frame.isolate);
  return c;
}

void bindParticleKernelInputs(Renderer& r) {
  bindGlUniformBuffer(0, r.propagationConstants);
  bindGlUniformBuffer(kParticleConstantsBinding, r.particleConstants);
  bindGlStorageBuffer(0, r.sceneRecords[0]);
  bindGlStorageBuffer(1, r.sceneRecords[1]);
  // Record buffers 2 and 3 go one binding higher, because binding 2 holds the particle storage.
  bindGlStorageBuffer(3, r.sceneRecords[2]);
  bindGlStorageBuffer(4, r.sceneRecords[3]);
  bindGlStorageBuffer(kParticleStorageBinding, r.particleStorage);
}

void startWaveParticleKernel(Renderer& r) {
  if (r.particleProgram) return;
  const std::vector<std::uint8_t> cs = loadEmbeddedShader("particles.glsl", "Generate", "cs_5_0");
  const GlShaderCode stages[] = {{GlStage::compute, cs}};
  r.particleProgram = startGlProgram(stages);
  r.check("Particle compute");
}

void finishWaveParticleKernel(Renderer& r) {
  startWaveParticleKernel(r);
  if (r.particleProgramChecked) return;
  finishGlProgram(r.particleProgram);
  r.particleProgramChecked = true;
}

WaveParticleFrame prepareWaveParticles(Renderer& r, const Project& project,
                                       const SceneRenderInputs& in, const SceneFrameModes& modes,
                                       ReceiverPathList& receiverPaths) {
  WaveParticleFrame frame;
  frame.isolate = in.view.isolate;
  // The order matters: the particle count feeds the layout, the layout's emitters and ages feed
  // the sprites, and the sizes of both feed the reserve.
  frame.constants = particleConstants(project, in.view, modes, in.pulseTimeNs,
                                      r.sceneStatistics.architecturalCells);
  frame.layout = particleLayout(project, frame.constants.particleCount, modes.architectural,
                                in.pulseTimeNs, in.view.pulseIntervalNs, r.adaptiveBudgets());
  frame.sprites =
      waveSprites(project, in, modes, frame.layout, receiverPaths, r.sceneStatistics);
  // With no sprites the base is left out; otherwise a fixed base of 524288 would force a reserve
  // of that many records with nothing behind it.
  const std::uint64_t spriteEnd =
      frame.sprites.empty() ? 0 : frame.layout.spriteBase + frame.sprites.size();
  r.reserveParticleStorage(std::max(frame.layout.gpuNeed, spriteEnd));
  return frame;
}

PropagationConstants particlePropagationConstants(Renderer& r, const Project& project,
                                                  int32_t emitter) {
  const Source& source = project.emitter(emitter);
  PropagationConstants block =
      propagationConstantsFor(project, source, r.coverageBounds, packedOpeningCount(project));
  block.pattern = r.antennaPatternBuffer(source, emitter);
  return block;
}

void generateWaveParticles(Renderer& r, const Project& project, WaveParticleFrame& frame) {
  // Same condition as in drawWaveSprites; if the two differed, a draw could read slots that
  // nothing filled this frame.
  const bool fronts = frame.constants.particleCount > 0 && !frame.layout.emitters.empty() &&
                      !frame.layout.ages.empty();
  if (fronts || !frame.sprites.empty()) createSpritePrograms(r);
  // The architectural volume's kernels take the place of the particle kernel in its mode.
  if (fronts && frame.layout.architectural) {
    generateArchitecturalParticles(r, project, frame);
  } else if (fronts) {
    // The engine is tested first, so on the CPU engine the kernel build isn't started from here.
    if (r.computeEngine == ComputeEngine::cpu || !waveParticleKernelReady(r)) {
      computeFrontParticles(r, project, frame);
    } else {
      dispatchFrontParticles(r, project, frame);
    }
  }
  if (!frame.sprites.empty()) {
    updateGlBuffer(r.particleStorage, std::size_t(frame.layout.spriteBase) * sizeof(ParticleSprite),
                   frame.sprites.size() * sizeof(ParticleSprite), frame.sprites.data());
  }
  frame.generated = true;
}

void drawWaveSprites(Renderer& r, const WaveParticleFrame& frame) {
  const ParticleLayout& layout = frame.layout;
  const int32_t count = frame.constants.particleCount;
  const bool fronts = count > 0 && !layout.ages.empty() && !layout.emitters.empty();
  if (!frame.generated || (!fronts && frame.sprites.empty())) return;
  applyGlBlend(r.particleBlend);
  applyGlRaster(r.rasterizer);
  bindGlVertexArray(r.emptyInput);
  useGlProgram(r.spriteProgram);
  bindGlUniformBuffer(kSpriteSceneConstantsBinding, r.sceneConstants);
  bindGlUniformBuffer(kParticleConstantsBinding, r.particleConstants);
  bindGlStorageBuffer(kParticleStorageBinding, r.particleStorage);
  // Two triangles (six vertices) per record, one instance per record.
  ParticleConstants c = frame.constants;
  if (fronts) {
    for (std::size_t i = 0; i < layout.ages.size(); ++i) {
      for (int32_t e : layout.emitters) {
        c.age = layout.ages[i];
        // Must give the same slot as particleDispatchConstants did, or the draw would show the
        // records of another emitter or age. Dropped particles are drawn too, as records of size
        // 0.
        c.firstSlot = particleSlot(e, int32_t(i), layout.architectural);
        uploadParticleConstants(r, c);
        drawGlTrianglesInstanced(0, 6, count);
      }
    }
  }
  if (!frame.sprites.empty()) {
    c.firstSlot = int32_t(layout.spriteBase);
    uploadParticleConstants(r, c);
    drawGlTrianglesInstanced(0, 6, int32_t(frame.sprites.size()));
  }
  // Releases the storage binding and resets the blend so that later passes don't inherit them.
  bindGlStorageBuffer(kParticleStorageBinding, GlBuffer{});
  applyGlBlend({});
}

}  // namespace pelk
