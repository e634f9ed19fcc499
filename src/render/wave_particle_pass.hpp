#pragma once
// The wave particles' part of a scene frame: the preparation before the overlays, the pass
// "particle_generation" and the sprite draws of the pass "wave_visuals".
#include <vector>

#include "render/renderer.hpp"
#include "render/wave_particles.hpp"

namespace pelk {

struct WaveParticleFrame {
  ParticleConstants constants;  // the frame's; age, slot and emitter fields are set per draw
  ParticleLayout layout;
  std::vector<ParticleSprite> sprites;
  bool isolate = false;
  bool generated = false;  // the generation pass filled the storage this frame
};

// The particle constants, emitters, pulse ages, GPU need and CPU sprites of the frame, then the
// sprite budget check and the storage reserve.
WaveParticleFrame prepareWaveParticles(Renderer& renderer, const Project& project,
                                       const SceneRenderInputs& in, const SceneFrameModes& modes,
                                       ReceiverPathList& receiverPaths);

// The front particles of every pulse age (outer) and emitter (inner), by the kernel or, on the
// renderer's CPU engine and while the driver still builds the kernel, by the same formula on the
// CPU; then the CPU sprites after them.
void generateWaveParticles(Renderer& renderer, const Project& project, WaveParticleFrame& frame);

// The constants of age number i and emitter e of the frame.
ParticleConstants particleDispatchConstants(const WaveParticleFrame& frame, const Project& project,
                                            std::size_t ageNumber, int32_t emitter);
// Binds the propagation and particle constants, the scene records and the particle storage as the
// particle kernels read them.
void bindParticleKernelInputs(Renderer& renderer);

// Starts building the particle kernel, where the driver may build it on its own threads; finishing
// waits for it and reports a failed build.
void startWaveParticleKernel(Renderer& renderer);
void finishWaveParticleKernel(Renderer& renderer);

// The propagation constants of emitter e for the particle kernel, with its pattern record (the
// pattern samples are bound as storage 5).
PropagationConstants particlePropagationConstants(Renderer& renderer, const Project& project,
                                                  int32_t emitter);

// Draws the generated records and the sprites into the bound scene target with the particle
// blend, reading the scene constants.
void drawWaveSprites(Renderer& renderer, const WaveParticleFrame& frame);

}  // namespace pelk
