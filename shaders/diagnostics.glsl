#version 450
#extension GL_GOOGLE_include_directive : require
// "Diagnose": per 16 x 16 tile of cells, the sums over its counted cells of stored energy, loss
// power, outflow through the ring at the inside edge of the counted area, source power and x and
// y energy flux, then the largest time-centred |w| and the number of counted cells
// (src/field2d/field_diagnostics.cpp is the same on the CPU). Bindings: uniform blocks 0 (cells, sources, TE flag, absorber fraction,
// dt, dx and dy, source coefficient) and 1; images 0 state after the last step, 1 scalar
// coefficients, 7 the half-step state; storage 0 Debye strengths, 1 current and 2 previous
// polarizations, 6 electric coefficients, 7 permittivity, 5 tile records (eight floats each).
#include "field_constants.glsl"

#ifdef ENTRY_Diagnose
layout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;
layout(rgba32f, binding = 0) readonly uniform image2D state;
layout(rg32f, binding = 1) readonly uniform image2D coefficients;
layout(rgba32f, binding = 7) readonly uniform image2D halfStep;
layout(std430, binding = 0) readonly buffer DebyeStrengths { vec4 strengths[]; };
layout(std430, binding = 1) readonly buffer PolarizationNow { vec4 polarizationNow[]; };
layout(std430, binding = 2) readonly buffer PolarizationBefore { vec4 polarizationBefore[]; };
layout(std430, binding = 5) writeonly buffer Tiles { float tiles[]; };
layout(std430, binding = 6) readonly buffer ElectricCoefficients { vec4 electric[]; };
layout(std430, binding = 7) readonly buffer Permittivity { vec4 permittivity[]; };

shared float partial[8][256];

// One pole's stored energy and loss: field x, mean polarization p, step strength d.
void addPole(inout float terms[8], float area, float d, float x, float p, float tau) {
  if (!(d > 1e-12)) return;
  terms[0] += area * p * p / (2.0 * d);
  const float lag = d * x - p;
  terms[1] += area * lag * lag / (d * tau);
}

void cellTerms(ivec2 c, inout float terms[8]) {
  const int n = cells;
  const int k = c.y * n + c.x;
  if (imageLoad(coefficients, c).x <= 0.0) return;
  const float dx = extra0, dy = extra1, dt = timeStep;
  const float area = dx * dy;
  const vec4 now = imageLoad(state, c);
  const float w = ((now.x + now.y) + (imageLoad(halfStep, c).x + imageLoad(halfStep, c).y)) / 2.0;
  const float p = (imageLoad(state, c - ivec2(0, 1)).z + now.z) / 2.0;
  const float q = (imageLoad(state, c - ivec2(1, 0)).w + now.w) / 2.0;
  const float sx = -kSpeedOfLightMPerNs * w * q, sy = kSpeedOfLightMPerNs * w * p;
  const vec4 e = electric[k];
  const float rate = e.y / e.x / dt;
  const bool te = transverse > 0.5;
  if (te) {
    float stored = (1.0 / e.x) * p * p + (1.0 / e.z) * q * q + w * w;
    if (tensorCoupling > 0.5) stored += 2.0 * permittivity[k].y * p * q;
    terms[0] += 0.5 * area * stored;
    terms[1] += area * rate * (p * p + q * q);
  } else {
    const float epsilon = 1.0 / imageLoad(coefficients, c).x;
    terms[0] += 0.5 * area * (epsilon * w * w + p * p + q * q);
    terms[1] += area * rate * w * w;
  }
  for (int l = 0; l < poleCount; ++l) {
    if (te) {
      const int below = k - n, above = k + n, left = k - 1, right = k + 1;
      const float dp = ((strengths[below][l] + strengths[k][l]) / 2.0 +
                        (strengths[k][l] + strengths[above][l]) / 2.0) / 2.0;
      const float pp = (((polarizationNow[below * poleCount + l].z +
                          polarizationNow[k * poleCount + l].z) +
                         polarizationBefore[below * poleCount + l].z) +
                        polarizationBefore[k * poleCount + l].z) / 4.0;
      addPole(terms, area, dp, p, pp, poleTau[l]);
      const float dq = ((strengths[left][l] + strengths[k][l]) / 2.0 +
                        (strengths[k][l] + strengths[right][l]) / 2.0) / 2.0;
      const float pq = (((polarizationNow[left * poleCount + l].w +
                          polarizationNow[k * poleCount + l].w) +
                         polarizationBefore[left * poleCount + l].w) +
                        polarizationBefore[k * poleCount + l].w) / 4.0;
      addPole(terms, area, dq, q, pq, poleTau[l]);
    } else {
      const vec4 pn = polarizationNow[k * poleCount + l];
      const vec4 pb = polarizationBefore[k * poleCount + l];
      const float pw = ((pn.x + pn.y) + (pb.x + pb.y)) / 2.0;
      addPole(terms, area, strengths[k][l], w, pw, poleTau[l]);
    }
  }
  const int margin = int(ceil(float(n) * convolution)) + 2;
  float outflow = 0.0;
  if (c.x == margin) outflow -= sx * dy;
  if (c.x == n - margin - 1) outflow += sx * dy;
  if (c.y == margin) outflow -= sy * dx;
  if (c.y == n - margin - 1) outflow += sy * dx;
  terms[2] += outflow;
  const float factor = sourceCoefficient / dt;
  float drive = 0.0;
  for (int m = 0; m < sourceCount; ++m) drive += factor * sources[m].z * sourceWeight(m, c);
  terms[3] += area * w * drive;
  terms[4] += area * sx;
  terms[5] += area * sy;
  terms[6] = abs(w);
  terms[7] = 1.0;
}

void main() {
  const ivec2 c = ivec2(gl_GlobalInvocationID.xy);
  const uint t = gl_LocalInvocationIndex;
  const int n = cells;
  const int margin = int(ceil(float(n) * convolution)) + 2;
  float terms[8] = float[8](0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
  if (c.x >= margin && c.y >= margin && c.x < n - margin && c.y < n - margin) cellTerms(c, terms);
  for (int v = 0; v < 8; ++v) partial[v][t] = terms[v];
  barrier();
  for (uint stride = 128u; stride > 0u; stride >>= 1) {
    if (t < stride) {
      for (int v = 0; v < 6; ++v) partial[v][t] += partial[v][t + stride];
      partial[6][t] = max(partial[6][t], partial[6][t + stride]);
      partial[7][t] += partial[7][t + stride];
    }
    barrier();
  }
  if (t == 0u) {
    const uint tile = (gl_WorkGroupID.y * gl_NumWorkGroups.x + gl_WorkGroupID.x) * 8u;
    for (int v = 0; v < 8; ++v) tiles[tile + uint(v)] = partial[v][0];
  }
}
#endif
