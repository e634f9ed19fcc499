// The Debye poles of the electric half (the unit of src/volume_engine/debye_model.hpp): the pole
// atlas, and the semi-implicit update of a cell's field, from the curl update of its two parts
// and its field before the half e0, with every pole's polarization at once. The field leaves in
// part A. With CACHE, `base` is the cell's material class record in the cache.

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
    const vec4 record = cache[base + 2 + k];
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
