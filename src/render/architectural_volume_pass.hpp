#pragma once
// The architectural volume's part of a scene frame: the per-emitter cache and animation work in
// the pass "particle_generation" (the preparation is Renderer::prepareArchitecturalVolume).
#include "render/renderer.hpp"
#include "render/wave_particle_pass.hpp"

namespace pelk {

// For every emitter of the frame, in place of the particle kernel: on the GPU engine the path
// cache kernels when the emitter's cache is not valid, then the animation kernel; on the CPU
// engine the records of the finished cache copied into the cache buffer once and animated on the
// worker pool into the particle storage.
void generateArchitecturalParticles(Renderer& renderer, const Project& project,
                                    const WaveParticleFrame& frame);

}  // namespace pelk
