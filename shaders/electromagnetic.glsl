#version 450
#extension GL_GOOGLE_include_directive : require
// "Magnetic": the in-plane faces p and q of a step from the state at its start; "Electric": the
// out-of-plane field from the new faces, also written to the scalar field for display.
// Bindings: uniform blocks 0 and 1; images 0 state in, 1 scalar coefficients, 2 graded absorber,
// 3 state out, 4 scalar field out; storage 0 to 6 (electromagnetic_common.glsl) and 7, the update
// factors of a TM step: 1 / (1 + c / 2) of a, b, p, q per cell, so that a component advances as
// (2 f - 1) x + f h.
#include "field_constants.glsl"
#include "electromagnetic_common.glsl"

layout(std430, binding = 2) writeonly buffer PolarizationOut { vec4 polarizationOut[]; };
layout(std430, binding = 7) readonly buffer TmFactors { vec4 tmFactors[]; };

float advanced(float f, float x, float h) { return (2.0 * f - 1.0) * x + f * h; }

void storePoles(int k, vec4 poles[4]) {
  for (int l = 0; l < poleCount; ++l) polarizationOut[k * poleCount + l] = poles[l];
}

#ifdef ENTRY_Magnetic
layout(std430, binding = 6) readonly buffer ElectricCoefficients { vec4 electric[]; };

// A TE face of cell k towards cell o, component comp, the permittivity of its axis at `axis`
// (0 xx, 2 yy) of the electric coefficients.
float transverseFace(int k, int o, float courant, float x, float d, float damping, int axis,
                     int comp, bool held, inout vec4 poles[4]) {
  const vec4 e0 = electric[k], e1 = electric[o];
  const float own = 1.0 / e0[axis], other = 1.0 / e1[axis];
  const float e = 2.0 / (own + other);
  const float loss = e * (e0[axis + 1] * own + e1[axis + 1] * other) / 2.0;
  return debyeUpdate(x, courant * e * d, loss + damping, e, faceStrengths(k, o), poles, comp,
                     held);
}

void main() {
  const ivec2 c = ivec2(gl_GlobalInvocationID.xy);
  const int n = cells;
  if (c.x >= n || c.y >= n) return;
  const int k = cellIndex(c);
  const bool te = transverseElectric();
  const vec4 s = imageLoad(stateIn, c);
  const float w = s.x + s.y;
  const vec4 g = te ? imageLoad(graded, c) : tmFactors[k];
  vec4 psi = convolutional() ? auxiliaryIn[k] : vec4(0.0);
  vec4 poles[4];
  loadPoles(k, poles);
  const bool held = conductor(c);
  float p = 0.0, q = 0.0;
  if (c.y + 1 < n) {
    const ivec2 o = c + ivec2(0, 1);
    const float d = stretch(outOfPlane(o) - w, 2, k, psi);
    p = te ? transverseFace(k, cellIndex(o), -courantY, s.z, d, g.z, 0, 2,
                            held || conductor(o), poles)
           : advanced(g.z, s.z, -(courantY * d));
  }
  if (c.x + 1 < n) {
    const ivec2 o = c + ivec2(1, 0);
    const float d = stretch(outOfPlane(o) - w, 3, k, psi);
    q = te ? transverseFace(k, cellIndex(o), courantX, s.w, d, g.w, 2, 3,
                            held || conductor(o), poles)
           : advanced(g.w, s.w, courantX * d);
  }
  imageStore(stateOut, c, vec4(s.x, s.y, p, q));
  if (convolutional()) auxiliaryOut[k] = psi;
  // The TE faces carry the poles; a TM step advances them in its second half.
  if (te) storePoles(k, poles);
}
#endif

#ifdef ENTRY_Electric
layout(rg32f, binding = 4) writeonly uniform image2D scalarOut;

void main() {
  const ivec2 c = ivec2(gl_GlobalInvocationID.xy);
  const int n = cells;
  if (c.x >= n || c.y >= n) return;
  const int k = cellIndex(c);
  const bool te = transverseElectric();
  const vec4 s = imageLoad(stateIn, c);
  vec4 psi = convolutional() ? auxiliaryIn[k] : vec4(0.0);
  vec4 poles[4];
  loadPoles(k, poles);
  float a = 0.0, b = 0.0;
  // Grid-edge cells keep their polarizations and absorber states.
  if (c.x > 0 && c.y > 0 && c.x < n - 1 && c.y < n - 1) {
    const float source = sourceCoefficient * sourceSum(c);
    const float dx = stretch(s.w - imageLoad(stateIn, c - ivec2(1, 0)).w, 0, k, psi);
    const float dy = stretch(s.z - imageLoad(stateIn, c - ivec2(0, 1)).z, 1, k, psi);
    const bool held = conductor(c);
    const vec4 g = te || poleCount > 0 ? imageLoad(graded, c) : vec4(0.0);
    if (te) {
      const float ha = courantX * dx + source / 2.0, hb = source / 2.0 - courantY * dy;
      a = held ? 0.0 : ((1.0 - g.x / 2.0) * s.x + ha) / (1.0 + g.x / 2.0);
      b = held ? 0.0 : ((1.0 - g.y / 2.0) * s.y + hb) / (1.0 + g.y / 2.0);
    } else if (poleCount == 0) {
      const float f = imageLoad(coefficients, c).x;
      const vec4 t = tmFactors[k];
      a = held ? 0.0 : advanced(t.x, s.x, f * (courantX * dx + source / 2.0));
      b = held ? 0.0 : advanced(t.y, s.y, f * (source / 2.0 - courantY * dy));
    } else {
      const vec2 fg = imageLoad(coefficients, c).xy;
      const vec4 d = strengths[k];
      a = debyeUpdate(s.x, fg.x * (courantX * dx + source / 2.0), g.x + fg.y, fg.x, d, poles, 0,
                      held);
      b = debyeUpdate(s.y, fg.x * (source / 2.0 - courantY * dy), g.y + fg.y, fg.x, d, poles, 1,
                      held);
    }
  }
  imageStore(stateOut, c, vec4(a, b, s.z, s.w));
  imageStore(scalarOut, c, vec4(a + b, 0.0, 0.0, 0.0));
  if (convolutional()) auxiliaryOut[k] = psi;
  if (!te) storePoles(k, poles);
}
#endif
