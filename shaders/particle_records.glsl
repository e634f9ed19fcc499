// The particle storage record and the particle constant block, shared by the wave particles and
// the architectural volume; the C++ twins are in src/render/wave_particles.hpp.
#ifndef PARTICLE_RECORDS_GLSL
#define PARTICLE_RECORDS_GLSL

// 48 bytes, the twin of ParticleSprite: position (plan x, height, plan y), size, colour, alpha,
// ribbon half-width vector and half height.
struct ParticleSprite {
  float px, py, pz, size;
  float r, g, b, alpha;
  float sx, sy, sz, halfHeight;
};

layout(std140, binding = 1) uniform ParticleConstants {
  float age;
  int directCount;
  int perReflectorCount;
  int particleCount;
  int reflections;
  float bands;
  int firstSlot;
  int emitterColour;
  int directOn;
  float emitterWeight;
  float verticalSpacing;
  float particleSize;
} particle;

// The emitter palette, chosen by emitter colour - 1.
const vec3 kPalette[8] = vec3[8](vec3(0.35, 0.9, 0.72), vec3(0.4, 0.7, 1.0), vec3(1.0, 0.55, 0.35),
                                 vec3(0.85, 0.45, 1.0), vec3(1.0, 0.8, 0.3), vec3(0.95, 0.4, 0.65),
                                 vec3(0.55, 0.9, 1.0), vec3(0.75, 0.9, 0.35));

#endif
