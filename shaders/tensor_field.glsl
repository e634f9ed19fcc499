#version 450
#extension GL_GOOGLE_include_directive : require
// The in-plane faces of a TE step whose permittivity couples them, (T + diag lambda) x = r solved
// by a held number of Jacobi-preconditioned Chebyshev iterations, T the staggered operator of
// the cell tensors with periodic neighbours and the faces next to conductors and the grid's far
// edges held at 0. "Prepare" forms r and lambda per face (and advances the absorber), "Iterate"
// is one iteration, "Finish" stores the solution with its polarizations.
// Bindings: uniform blocks 0, 1 and 2 (Iteration: omega, omega - 1); images 0 state in,
// 1 scalar coefficients, 2 graded absorber, 3 state out; storage as electromagnetic_common.glsl,
// plus 7 permittivity (exx, exy, eyy, s dt), 2 the right-hand sides and diagonal additions
// (r p, r q, lambda p, lambda q), 4 iteration in and 5 iteration out (x p, x q, delta p,
// delta q) where Iterate and Finish read them.
#include "field_constants.glsl"
#if defined(ENTRY_Iterate) || defined(ENTRY_Finish)
#define WITHOUT_ABSORBER_STATE
#endif
#include "electromagnetic_common.glsl"

layout(std430, binding = 7) readonly buffer Permittivity { vec4 permittivity[]; };

ivec2 wrapped(ivec2 c) { return (c + ivec2(cells)) % cells; }
bool pFree(ivec2 c) {
  return c.y + 1 < cells && !conductor(c) && !conductor(c + ivec2(0, 1));
}
bool qFree(ivec2 c) {
  return c.x + 1 < cells && !conductor(c) && !conductor(c + ivec2(1, 0));
}

#ifdef ENTRY_Prepare
vec2 faces(ivec2 c) { return imageLoad(stateIn, c).zw; }
#else
layout(std430, binding = 4) readonly buffer IterationIn { vec4 iterationIn[]; };
vec2 faces(ivec2 c) { return iterationIn[cellIndex(c)].xy; }
#endif

float maskedP(ivec2 c) {
  c = wrapped(c);
  return pFree(c) ? faces(c).x : 0.0;
}
float maskedQ(ivec2 c) {
  c = wrapped(c);
  return qFree(c) ? faces(c).y : 0.0;
}

// T applied to the faces at the two faces of cell c: p is shared by the cell and the one above,
// q by the cell and the one to the right; each cell averages its four faces onto its centre.
vec2 applyTensor(ivec2 c) {
  const ivec2 above = wrapped(c + ivec2(0, 1)), right = wrapped(c + ivec2(1, 0));
  const vec4 ec = permittivity[cellIndex(c)];
  const vec4 ea = permittivity[cellIndex(above)];
  const vec4 er = permittivity[cellIndex(right)];
  const float p = maskedP(c), q = maskedQ(c);
  const float tp = 0.25 * (ec.y * (q + maskedQ(c - ivec2(1, 0))) + 2.0 * ec.x * p) +
                   0.25 * (ea.y * (maskedQ(above) + maskedQ(above - ivec2(1, 0))) + 2.0 * ea.x * p);
  const float tq = 0.25 * (ec.y * (p + maskedP(c - ivec2(0, 1))) + 2.0 * ec.z * q) +
                   0.25 * (er.y * (maskedP(right) + maskedP(right - ivec2(0, 1))) + 2.0 * er.z * q);
  return vec2(tp, tq);
}

// The diagonal of T at the two faces of cell c.
vec2 tensorDiagonal(ivec2 c) {
  const vec4 ec = permittivity[cellIndex(c)];
  return vec2(0.5 * (ec.x + permittivity[cellIndex(wrapped(c + ivec2(0, 1)))].x),
              0.5 * (ec.z + permittivity[cellIndex(wrapped(c + ivec2(1, 0)))].z));
}

#ifdef ENTRY_Prepare
layout(std430, binding = 2) writeonly buffer Work { vec4 work[]; };

// The row of one free face of cell k towards cell o: its right-hand side and diagonal addition.
vec2 faceRow(int k, int o, float x0, float applied, float diagonal, float damping, float drive,
             vec4 poles[4], int comp) {
  const float s = (permittivity[k].w + permittivity[o].w) / 4.0 + damping * diagonal / 2.0;
  const vec4 d = faceStrengths(k, o);
  float sumBeta = 0.0, term = 0.0;
  for (int l = 0; l < poleCount; ++l) {
    const float beta = d[l] * poleDrive[l];
    sumBeta += beta;
    term += (1.0 - poleDecay[l]) * poles[l][comp] - beta * x0;
  }
  return vec2(((applied - s * x0) + drive) + term, s + sumBeta);
}

void main() {
  const ivec2 c = ivec2(gl_GlobalInvocationID.xy);
  const int n = cells;
  if (c.x >= n || c.y >= n) return;
  const int k = cellIndex(c);
  const vec4 s = imageLoad(stateIn, c);
  const float w = s.x + s.y;
  const vec4 g = imageLoad(graded, c);
  vec4 psi = convolutional() ? auxiliaryIn[k] : vec4(0.0);
  vec4 poles[4];
  loadPoles(k, poles);
  const vec2 applied = applyTensor(c);
  const vec2 diagonal = tensorDiagonal(c);
  vec2 rowP = vec2(0.0), rowQ = vec2(0.0);
  if (c.y + 1 < n) {
    const ivec2 o = c + ivec2(0, 1);
    const float d = stretch(outOfPlane(o) - w, 2, k, psi);
    if (pFree(c)) {
      rowP = faceRow(k, cellIndex(o), s.z, applied.x, diagonal.x, g.z, -courantY * d, poles, 2);
    }
  }
  if (c.x + 1 < n) {
    const ivec2 o = c + ivec2(1, 0);
    const float d = stretch(outOfPlane(o) - w, 3, k, psi);
    if (qFree(c)) {
      rowQ = faceRow(k, cellIndex(o), s.w, applied.y, diagonal.y, g.w, courantX * d, poles, 3);
    }
  }
  work[k] = vec4(rowP.x, rowQ.x, rowP.y, rowQ.y);
  if (convolutional()) auxiliaryOut[k] = psi;
}
#endif

#ifdef ENTRY_Iterate
layout(std140, binding = 2) uniform Iteration {
  vec2 weights;  // omega, omega - 1
  vec2 unusedIteration;
};
layout(std430, binding = 2) readonly buffer Work { vec4 work[]; };
layout(std430, binding = 5) writeonly buffer IterationOut { vec4 iterationOut[]; };

void main() {
  const ivec2 c = ivec2(gl_GlobalInvocationID.xy);
  if (c.x >= cells || c.y >= cells) return;
  const int k = cellIndex(c);
  const vec4 it = iterationIn[k];
  const vec4 row = work[k];
  const vec2 applied = applyTensor(c);
  const vec2 diagonal = tensorDiagonal(c);
  vec4 next = vec4(0.0);
  if (pFree(c)) {
    const float residual = row.x - (applied.x + row.z * it.x);
    next.z = weights.x * residual / (diagonal.x + row.z) + weights.y * it.z;
    next.x = it.x + next.z;
  }
  if (qFree(c)) {
    const float residual = row.y - (applied.y + row.w * it.y);
    next.w = weights.x * residual / (diagonal.y + row.w) + weights.y * it.w;
    next.y = it.y + next.w;
  }
  iterationOut[k] = next;
}
#endif

#ifdef ENTRY_Finish
layout(std430, binding = 2) writeonly buffer PolarizationOut { vec4 polarizationOut[]; };

void main() {
  const ivec2 c = ivec2(gl_GlobalInvocationID.xy);
  const int n = cells;
  if (c.x >= n || c.y >= n) return;
  const int k = cellIndex(c);
  const vec4 s = imageLoad(stateIn, c);
  const vec4 it = iterationIn[k];
  const float p = pFree(c) ? it.x : 0.0;
  const float q = qFree(c) ? it.y : 0.0;
  vec4 poles[4];
  loadPoles(k, poles);
  // Faces held at zero relax their polarizations towards zero; the top row's p and the last
  // column's q are no faces and keep theirs.
  if (poleCount > 0) {
    const vec4 dp = c.y + 1 < n ? faceStrengths(k, k + n) : vec4(0.0);
    const vec4 dq = c.x + 1 < n ? faceStrengths(k, k + 1) : vec4(0.0);
    for (int l = 0; l < poleCount; ++l) {
      if (c.y + 1 < n) poles[l].z = dp[l] * poleDrive[l] * (p + s.z) + poleDecay[l] * poles[l].z;
      if (c.x + 1 < n) poles[l].w = dq[l] * poleDrive[l] * (q + s.w) + poleDecay[l] * poles[l].w;
      polarizationOut[k * poleCount + l] = poles[l];
    }
  }
  imageStore(stateOut, c, vec4(s.x, s.y, p, q));
}
#endif
