// The volume kernels' constant block (volume_registers.glsl) and resources.
// Bindings (src/solver/volume_gl_engine.hpp): uniform block 0 VolumeConstants; textures 0, 1 the
// parts A and B of the field a half differences, 2, 3 the material A (epsilon, conductor mask)
// and B (sigma, material class), 5 the CPML profile, from 6 the dispersion models'; images 0, 1
// the parts A and B of the field a half updates, 3, 4 their CPML state, from 5 the dispersion
// models'; storage 7 the material-class cache.

#include "volume_registers.glsl"

layout(binding = 0) uniform sampler3D fieldInA;
layout(binding = 1) uniform sampler3D fieldInB;
layout(binding = 2) uniform sampler3D materialA;
layout(binding = 3) uniform sampler3D materialB;
layout(binding = 5) uniform sampler3D cpmlProfile;
layout(rgba32f, binding = 0) uniform image3D fieldOutA;
layout(rgba32f, binding = 1) uniform image3D fieldOutB;
layout(rgba32f, binding = 3) uniform image3D cpmlOutA;
layout(rgba32f, binding = 4) uniform image3D cpmlOutB;

#ifdef PERIODIC
bool periodicAxis(int a) { return ((periodicAxisMask() >> uint(a)) & 1u) != 0u; }
#else
bool periodicAxis(int a) { return false; }
#endif

#ifndef EXACT
#define EXACT precise
#endif

// The total of a component of the differenced field at cell q: 0 outside a non-periodic grid.
float inputTotal(ivec3 q, int comp) {
  const ivec3 n = gridSize();
  for (int a = 0; a < 3; ++a) {
    if (q[a] < 0 || q[a] >= n[a]) {
      if (!periodicAxis(a)) return 0.0;
      q[a] = (q[a] + n[a]) % n[a];
    }
  }
  EXACT float t = texelFetch(fieldInA, q, 0)[comp] + texelFetch(fieldInB, q, 0)[comp];
  return t;
}
