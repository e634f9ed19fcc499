#version 450
#extension GL_GOOGLE_include_directive : require
// The semi-implicit electric update of a volume with material tensors, after the electric half:
// the diagonal (once), the right-hand side, the Chebyshev passes, the new field with its pole
// polarization, the off-diagonal half of the full-tensor poles and the local relaxation slots.
// The CPU engine's twin is src/solver/volume_cpu_tensor.cpp (same names, same order).
// Bindings (src/solver/volume_tensor_gpu.hpp): uniform block 0 TensorConstants; textures 0, 1
// E(n) parts A and B, 2, 3 the field after the electric half, 4, 5 material A and B, 6 the
// off-diagonal tensors of the pass, 7 the pole susceptibility atlas, 11 the current iterate,
// 12 the previous one, 13 the right-hand side, 14 the diagonal; images 0 the pass's output,
// 1 electric part B, 2 the pole state atlas; storage 0 local cells, 1 local terms, 2 local
// state, 3 local scratch.
#if defined(ENTRY_PrepareLocalMemory) || defined(ENTRY_FinishLocalMemory)
layout(local_size_x = 64) in;
#else
layout(local_size_x = 4, local_size_y = 4, local_size_z = 4) in;
#endif
#if defined(ENTRY_PrepareWithLocal) || defined(ENTRY_PrepareDiagonalWithLocal)
#define WITH_LOCAL
#endif

#include "volume_formulas.glsl"

layout(std140, binding = 0) uniform TensorConstants {
  uvec4 gridRegister;  // nx, ny, nz, periodic axis mask
  float dt;
  float alpha;
  float beta;
  uint poles;
  vec4 tauRegisters[2];
  ivec4 passRegister;  // pole of AddPolarization, atlas axis, atlas flag, local slots
};

layout(binding = 0) uniform sampler3D previousA;
layout(binding = 1) uniform sampler3D previousB;
layout(binding = 2) uniform sampler3D updatedA;
layout(binding = 3) uniform sampler3D updatedB;
layout(binding = 4) uniform sampler3D materialA;
layout(binding = 5) uniform sampler3D materialB;
layout(binding = 6) uniform sampler3D tensorTexture;
layout(binding = 7) uniform sampler3D poleSusceptibility;
layout(binding = 11) uniform sampler3D currentIterate;
layout(binding = 12) uniform sampler3D previousIterate;
layout(binding = 13) uniform sampler3D rhsTexture;
layout(binding = 14) uniform sampler3D diagonalTexture;
layout(rgba32f, binding = 0) uniform image3D target;
layout(rgba32f, binding = 1) uniform image3D targetB;
layout(rgba32f, binding = 2) uniform image3D poleState;

struct LocalTerm {
  ivec4 cellAndCorner;
  vec4 diagonal;     // O S_xx, O S_yy, O S_zz, 2 O
  vec4 offDiagonal;  // O S_xy, O S_xz, O S_yz, a
};
layout(std430, binding = 0) readonly buffer LocalCells { uvec2 localCells[]; };
layout(std430, binding = 1) readonly buffer LocalTerms { LocalTerm localTerms[]; };
layout(std430, binding = 2) buffer LocalState { vec4 localState[]; };
layout(std430, binding = 3) buffer LocalScratch { vec4 localScratch[]; };

ivec3 gridSize() { return ivec3(gridRegister.xyz); }
bool periodicAxis(int a) { return ((gridRegister.w >> uint(a)) & 1u) != 0u; }
int passPole() { return passRegister.x; }
int poleAtlasAxis() { return passRegister.y; }
// The pass's off-diagonal tensors lie in the pole atlas (at passPole()).
bool tensorsInAtlas() { return passRegister.z != 0; }
uint localSlotCount() { return uint(passRegister.w); }
float tau(int k) { return tauRegisters[k / 4][k % 4]; }

// One cell along `axis`, wrapped: a wrapped neighbour across a closed face only reaches edges
// that are not free.
ivec3 stepCell(ivec3 q, int axis, int delta) {
  const int n = gridSize()[axis];
  q[axis] = (q[axis] + delta + n) % n;
  return q;
}

int cellIndex(ivec3 q) { return (q.z * gridSize().y + q.y) * gridSize().x + q.x; }

ivec3 atlasCoordinate(ivec3 q, int pole) {
  ivec3 at = q;
  at[poleAtlasAxis()] += pole * gridSize()[poleAtlasAxis()];
  return at;
}

// Not on a closed outer face, not the last along its own axis, not a perfect conductor.
bool freeEdge(ivec3 q, int c) {
  const ivec3 n = gridSize();
  if (!periodicAxis(c) && q[c] == n[c] - 1) return false;
  for (int k = 1; k < 3; ++k) {
    const int a = (c + k) % 3;
    if (!periodicAxis(a) && (q[a] == 0 || q[a] == n[a] - 1)) return false;
  }
  return ((uint(texelFetch(materialA, q, 0).w) >> uint(c)) & 1u) == 0u;
}

float previousEdge(ivec3 q, int c) {
  if (!freeEdge(q, c)) return 0.0;
  EXACT float e = texelFetch(previousA, q, 0)[c] + texelFetch(previousB, q, 0)[c];
  return e;
}

// The values a stencil reads: 0 E(n), 1 the current iterate, 2 the last iterate plus E(n).
float stencilValue(int source, ivec3 q, int c) {
  if (source == 0) return previousEdge(q, c);
  if (!freeEdge(q, c)) return 0.0;
  const float x = texelFetch(currentIterate, q, 0)[c];
  if (source == 1) return x;
  EXACT float both = x + previousEdge(q, c);
  return both;
}

// The 1/8 corner stencil of the off-diagonal tensors of texture 6 on the c edge of cell q.
float stencil(int source, ivec3 q, int c) {
  const int a1 = (c + 1) % 3, a2 = (c + 2) % 3;
  EXACT float sum = 0.0;
  for (int s2 = 0; s2 < 2; ++s2)
    for (int s1 = 0; s1 < 2; ++s1) {
      const ivec3 p = stepCell(stepCell(q, a1, -s1), a2, -s2);
      const vec4 t = texelFetch(tensorTexture, tensorsInAtlas() ? atlasCoordinate(p, passPole()) : p, 0);
      const float m1 = t[c + a1 - 1], m2 = t[c + a2 - 1];
      for (int bc = 0; bc < 2; ++bc) {
        const float v1 = stencilValue(source, stepCell(stepCell(q, a1, -s1), c, bc), a1);
        const float v2 = stencilValue(source, stepCell(stepCell(q, a2, -s2), c, bc), a2);
        sum = sum + 0.125 * (m1 * v1 + m2 * v2);
      }
    }
  return sum;
}

#ifdef WITH_LOCAL
// The local slots whose corner touches the c edge of cell q: diagonal terms (scratch false) or
// the slots' right-hand-side parts.
float localSum(ivec3 q, int c, bool scratch) {
  const int a1 = (c + 1) % 3, a2 = (c + 2) % 3;
  EXACT float sum = 0.0;
  for (int s2 = 0; s2 < 2; ++s2)
    for (int s1 = 0; s1 < 2; ++s1) {
      const uvec2 cell = localCells[cellIndex(stepCell(stepCell(q, a1, -s1), a2, -s2))];
      for (int bc = 0; bc < 2; ++bc) {
        const uint corner = uint(bc << c | s1 << a1 | s2 << a2);
        for (uint j = 0u; j < cell.y; ++j) {
          const uint s = cell.x + corner * cell.y + j;
          sum = sum + 0.125 * (scratch ? localScratch[s][c] : localTerms[s].diagonal[c]);
        }
      }
    }
  return sum;
}
#endif

#if defined(ENTRY_PrepareLocalMemory) || defined(ENTRY_FinishLocalMemory)
ivec3 cornerEdge(LocalTerm t, int c) {
  ivec3 at = t.cellAndCorner.xyz;
  for (int a = 0; a < 3; ++a)
    if (a != c) at = stepCell(at, a, (t.cellAndCorner.w >> a) & 1);
  return at;
}

void main() {
  const uint s = gl_GlobalInvocationID.x;
  if (s >= localSlotCount()) return;
  const LocalTerm t = localTerms[s];
  const vec4 q = localState[s];
  vec3 e0, both;
  bvec3 present;
  for (int c = 0; c < 3; ++c) {
    const ivec3 at = cornerEdge(t, c);
    present[c] = freeEdge(at, c);
    e0[c] = previousEdge(at, c);
    both[c] = stencilValue(2, at, c);
  }
#ifdef ENTRY_PrepareLocalMemory
  vec4 r = vec4(0.0);
  for (int c = 0; c < 3; ++c) {
    EXACT float v = t.diagonal.w * q[c] - t.diagonal[c] * e0[c];
    r[c] = v;
  }
  localScratch[s] = r;
#else
  const vec4 d = t.diagonal, o = t.offDiagonal;
  EXACT vec3 driven = vec3(d.x * both.x + o.x * both.y + o.y * both.z,
                           o.x * both.x + d.y * both.y + o.z * both.z,
                           o.y * both.x + o.z * both.y + d.z * both.z);
  vec4 next = vec4(0.0);
  for (int c = 0; c < 3; ++c) {
    EXACT float v = o.w * q[c] + driven[c];
    next[c] = present[c] ? v : 0.0;
  }
  localState[s] = next;
#endif
}
#else
void main() {
  const ivec3 q = ivec3(gl_GlobalInvocationID);
  if (any(greaterThanEqual(q, gridSize()))) return;
  const vec4 matA = texelFetch(materialA, q, 0), matB = texelFetch(materialB, q, 0);
  vec4 out0 = vec4(0.0);
#if defined(ENTRY_PrepareDiagonal) || defined(ENTRY_PrepareDiagonalWithLocal)
  for (int c = 0; c < 3; ++c) {
    if (!freeEdge(q, c)) continue;
    EXACT float d = debyeWeight(matA[c], matB[c], dt);
    for (int k = 0; k < int(poles); ++k)
      d = d + debyeBeta(texelFetch(poleSusceptibility, atlasCoordinate(q, k), 0)[c], tau(k), dt);
#ifdef WITH_LOCAL
    d = d + localSum(q, c, false);
#endif
    out0[c] = d;
  }
#elif defined(ENTRY_Prepare) || defined(ENTRY_PrepareWithLocal)
  for (int c = 0; c < 3; ++c) {
    if (!freeEdge(q, c)) continue;
    const float w = debyeWeight(matA[c], matB[c], dt);
    const float e0 = previousEdge(q, c);
    EXACT float updated = texelFetch(updatedA, q, 0)[c] + texelFetch(updatedB, q, 0)[c];
    EXACT float b = w * updated + stencil(0, q, c);
    for (int k = 0; k < int(poles); ++k) {
      const ivec3 at = atlasCoordinate(q, k);
      const float chi = texelFetch(poleSusceptibility, at, 0)[c];
      b = b + ((1.0 - debyeKappa(tau(k), dt)) * imageLoad(poleState, at)[c] -
               debyeBeta(chi, tau(k), dt) * e0);
    }
#ifdef WITH_LOCAL
    b = b + localSum(q, c, true);
#endif
    out0[c] = b;
  }
#elif defined(ENTRY_Iterate)
  const vec4 x = texelFetch(currentIterate, q, 0), prev = texelFetch(previousIterate, q, 0);
  const vec4 rhs = texelFetch(rhsTexture, q, 0), diag = texelFetch(diagonalTexture, q, 0);
  for (int c = 0; c < 3; ++c) {
    if (!freeEdge(q, c)) continue;
    EXACT float r = rhs[c] - diag[c] * x[c] - stencil(1, q, c);
    EXACT float next = x[c] + alpha * r / diag[c] + beta * (x[c] - prev[c]);
    out0[c] = next;
  }
#elif defined(ENTRY_Finish)
  const vec4 x = texelFetch(currentIterate, q, 0);
  bvec3 free;
  vec3 e0;
  for (int c = 0; c < 3; ++c) {
    free[c] = freeEdge(q, c);
    e0[c] = previousEdge(q, c);
    out0[c] = free[c] ? x[c] : 0.0;
  }
  for (int k = 0; k < int(poles); ++k) {
    const ivec3 at = atlasCoordinate(q, k);
    const vec4 chi = texelFetch(poleSusceptibility, at, 0);
    vec4 p = imageLoad(poleState, at);
    const float kappa = debyeKappa(tau(k), dt);
    for (int c = 0; c < 3; ++c)
      p[c] = free[c] ? debyePolarization(kappa, p[c], debyeBeta(chi[c], tau(k), dt), e0[c], out0[c])
                     : 0.0;
    imageStore(poleState, at, p);
  }
  imageStore(targetB, q, vec4(0.0));
#elif defined(ENTRY_AddPolarization)
  const ivec3 at = atlasCoordinate(q, passPole());
  out0 = imageLoad(poleState, at);
  const float b = debyeBeta(1.0, tau(passPole()), dt);
  for (int c = 0; c < 3; ++c) {
    if (!freeEdge(q, c)) continue;
    EXACT float p = out0[c] + b * stencil(2, q, c);
    out0[c] = p;
  }
  imageStore(poleState, at, out0);
  return;
#endif
  imageStore(target, q, out0);
}
#endif
