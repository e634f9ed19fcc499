// The Debye poles of the electric half (the unit of src/volume_engine/debye_model.hpp): their
// registers and textures, the pole atlas, and the semi-implicit update of a cell's field, from
// the curl update of its two parts and its field before the half e0, with every pole's
// polarization at once. The field leaves in part A. With CACHE, `base` is the cell's material
// class record in the cache.

// Registers 1 .. 3 of the dispersion range (DebyeModel::writeKernelRegisters): the poles the
// kernels step (0 where the model does not run), the atlas axis, the first class record; the
// relaxation times (ns).
uint debyePoleCount() { return dispersionRegisters[1].x; }
int poleAtlasAxis() { return int(dispersionRegisters[1].y); }
int debyeClassRecord() { return int(dispersionRegisters[1].z); }
float tau(int k) { return uintBitsToFloat(dispersionRegisters[2 + k / 4][k % 4]); }

// DebyeModel::kKernelTextures: the susceptibility atlas (absent with CACHE), the polarizations.
layout(binding = 6) uniform sampler3D poleSusceptibility;
layout(rgba32f, binding = 5) uniform image3D poleState;

ivec3 atlasCoordinate(ivec3 q, int pole) {
  ivec3 at = q;
  const int axis = poleAtlasAxis();
  at[axis] += pole * gridSize()[axis];
  return at;
}

void updateDebyePoles(ivec3 q, float dt, vec3 e0, bvec3 masked, vec4 matA, vec4 matB, int base,
                      inout vec4 parts[2]) {
  const int poles = int(debyePoleCount());
  EXACT vec3 sumBeta = vec3(0.0);
  EXACT vec3 released = vec3(0.0);
  vec4 p[8];
  vec3 beta[8];
  float kappa[8];
  for (int k = 0; k < poles; ++k) {
    const ivec3 at = atlasCoordinate(q, k);
    p[k] = imageLoad(poleState, at);
#ifdef CACHE
    const vec4 record = cache[base + debyeClassRecord() + k];
    beta[k] = record.xyz;
    kappa[k] = record.w;
#else
    kappa[k] = debyeKappa(tau(k), dt);
    const vec4 chi = texelFetch(poleSusceptibility, at, 0);
    for (int c = 0; c < 3; ++c) beta[k][c] = debyeBeta(chi[c], tau(k), dt);
#endif
    for (int c = 0; c < 3; ++c) {
      sumBeta[c] = sumBeta[c] + beta[k][c];
      released[c] = released[c] + (1.0 - kappa[k]) * p[k][c];
    }
  }
  vec3 e = vec3(0.0);
  for (int c = 0; c < 3; ++c) {
#ifdef CACHE
    const float w = cache[base + 1][c];
#else
    const float w = debyeWeight(matA[c], matB[c], dt);
#endif
    EXACT float e1 = parts[0][c] + parts[1][c];
    e[c] = masked[c] ? 0.0 : debyeField(w, e1, e0[c], sumBeta[c], released[c]);
  }
  for (int k = 0; k < poles; ++k) {
    vec4 next = vec4(0.0);
    for (int c = 0; c < 3; ++c)
      next[c] = masked[c] ? 0.0 : debyePolarization(kappa[k], p[k][c], beta[k][c], e0[c], e[c]);
    imageStore(poleState, atlasCoordinate(q, k), next);
  }
  parts[0] = vec4(e, parts[0].w);
  parts[1] = vec4(0.0, 0.0, 0.0, parts[1].w);
}

// The model's part of the electric half, where it runs.
void updateDebye(ivec3 q, float dt, vec3 e0, bvec3 masked, vec4 matA, vec4 matB, int base,
                 inout vec4 parts[2]) {
  if (debyePoleCount() > 0u) updateDebyePoles(q, dt, e0, masked, matA, matB, base, parts);
}

#ifdef MATERIAL_CLASSES
// The class records of the poles: the susceptibilities in, beta per component and kappa out.
void buildDebyeClass(int base, float dt) {
  const int first = base + debyeClassRecord();
  for (int k = 0; k < int(debyePoleCount()); ++k) {
    const vec3 chi = records[first + k].xyz;
    cacheOut[first + k] = vec4(debyeBeta(chi.x, tau(k), dt), debyeBeta(chi.y, tau(k), dt),
                               debyeBeta(chi.z, tau(k), dt), debyeKappa(tau(k), dt));
  }
}
#endif
