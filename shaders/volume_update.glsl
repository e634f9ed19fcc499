// One half step of the split-field Yee update, one thread per cell: ELECTRIC selects the electric
// half (else the magnetic one), PERIODIC the periodic wrap, INJECTION the total-field /
// scattered-field plane wave, CACHE the per-class coefficients of the material cache, ADIABATIC
// the experimental absorber (without the merge of parts).
layout(local_size_x = 4, local_size_y = 4, local_size_z = 4) in;

#include "volume_common.glsl"
#include "volume_formulas.glsl"
#include "volume_current.glsl"

#ifdef CACHE
layout(std430, binding = 7) readonly buffer MaterialCache { vec4 cache[]; };
#endif

#include "volume_absorber.glsl"

bool lastIndex(ivec3 q, int a) { return !periodicAxis(a) && q[a] == gridSize()[a] - 1; }
bool faceIndex(ivec3 q, int a) {
  return !periodicAxis(a) && (q[a] == 0 || q[a] == gridSize()[a] - 1);
}

// A grid without dispersion, tensors or waves keeps one part wherever its two parts share their
// coefficients: the parts of a cell differ only in the split absorber's grade. The convolutional
// absorber stretches each part's difference but keeps no grade; a current's cells take its terms
// in both parts first.
bool mergesParts() {
  return !dispersionPresent() && !tensorGrid() && injectionMode() == kNoInjection;
}

#ifdef INJECTION
#include "volume_injection.glsl"
#endif

// The stretched difference of a part: the other field's totals at hi and lo along `axis`, the
// incident wave across the injection surface, and the CPML at the part's position (half flag h,
// its recursion in s).
float partDifference(ivec3 q, bool electric, int c, int axis, int other, ivec3 hi, ivec3 lo,
                     int h, inout float s) {
  EXACT float d = (inputTotal(hi, other) - inputTotal(lo, other)) / cellSpacing()[axis];
#ifdef INJECTION
  d = d + injection(q, electric, c, axis, other, hi, lo);
#endif
  d = absorbedDifference(q, axis, h, d, s);
  return d;
}

// The updated parts of a cell and their CPML recursion.
void storeHalf(ivec3 q, vec4 parts[2], vec4 psi[2]) {
  imageStore(fieldOutA, q, parts[0]);
  imageStore(fieldOutB, q, parts[1]);
  if (cpmlOn()) {
    imageStore(cpmlOutA, q, psi[0]);
    imageStore(cpmlOutB, q, psi[1]);
  }
}

#ifndef ADIABATIC
// A cell outside the split absorber at the component's position (offset 0.5 for the magnetic
// field) keeps its whole value in part A.
void mergeParts(inout vec4 parts[2], ivec3 q, int c, float offset) {
  const int a1 = (c + 1) % 3, a2 = (c + 2) % 3;
  if (mergesParts() && splitGrade(a1, float(q[a1]) + offset) == 0.0 &&
      splitGrade(a2, float(q[a2]) + offset) == 0.0) {
    EXACT float merged = parts[0][c] + parts[1][c];
    parts[0][c] = merged;
    parts[1][c] = 0.0;
  }
}
#endif

#ifndef ELECTRIC
bool magneticZero(ivec3 q, int c) { return lastIndex(q, (c + 1) % 3) || lastIndex(q, (c + 2) % 3); }

void main() {
  const ivec3 q = ivec3(gl_GlobalInvocationID);
  if (any(greaterThanEqual(q, gridSize()))) return;
  const float dt = timeStep();
  EXACT float cdt = kSpeedOfLightMPerNs * dt;
  vec4 parts[2] = vec4[2](imageLoad(fieldOutA, q), imageLoad(fieldOutB, q));
  vec4 psi[2] = vec4[2](vec4(0.0), vec4(0.0));
  if (cpmlOn()) psi = vec4[2](imageLoad(cpmlOutA, q), imageLoad(cpmlOutB, q));
  for (int c = 0; c < 3; ++c) {
    for (int part = 0; part < 2; ++part) {
      const int axis = part == 0 ? (c + 1) % 3 : (c + 2) % 3;
      const int other = part == 0 ? (c + 2) % 3 : (c + 1) % 3;
      ivec3 up = q;
      up[axis] += 1;
      float s = psi[part][c];
      const float d = partDifference(q, false, c, axis, other, up, q, 1, s);
      psi[part][c] = s;
      const float grade = splitGrade(axis, float(q[axis]) + 0.5);
#ifdef ADIABATIC
      const float alpha = adiabaticAlpha(grade, adiabaticRate(q, c), dt);
#else
      const float alpha = magneticAlpha(grade, dt);
#endif
      parts[part][c] = magneticPart(parts[part][c], alpha, part == 0 ? -cdt : cdt, d);
    }
    if (magneticZero(q, c)) {
      parts[0][c] = 0.0;
      parts[1][c] = 0.0;
    }
#ifndef ADIABATIC
    mergeParts(parts, q, c, 0.5);
#endif
  }
  storeHalf(q, parts, psi);
}
#endif

#ifdef ELECTRIC
bool electricZero(ivec3 q, int c) {
  return lastIndex(q, c) || faceIndex(q, (c + 1) % 3) || faceIndex(q, (c + 2) % 3);
}

float currentDensity(ivec3 q, int c) {
  EXACT float j = 0.0;
  for (int s = 0; s < sourceCount(); ++s) j = j + sourceWeight(q, c, s) * sourceRegisters[4 * s + 3][c];
  return j;
}

#include "volume_dispersion.glsl"

void main() {
  const ivec3 q = ivec3(gl_GlobalInvocationID);
  if (any(greaterThanEqual(q, gridSize()))) return;
  const float dt = timeStep();
  EXACT float cdt = kSpeedOfLightMPerNs * dt;
  vec4 parts[2] = vec4[2](imageLoad(fieldOutA, q), imageLoad(fieldOutB, q));
  EXACT vec3 e0 = parts[0].xyz + parts[1].xyz;
  vec4 psi[2] = vec4[2](vec4(0.0), vec4(0.0));
  if (cpmlOn()) psi = vec4[2](imageLoad(cpmlOutA, q), imageLoad(cpmlOutB, q));
  const vec4 matA = texelFetch(materialA, q, 0), matB = texelFetch(materialB, q, 0);
  const uint conductor = uint(matA.w);
#ifdef CACHE
  const int base = int(matB.w) * materialClassRecords();
  const vec4 lossRates = cache[base];
#else
  const int base = 0;
#endif
  bvec3 masked = bvec3(false);
  for (int c = 0; c < 3; ++c) {
    const float eps = matA[c];
#ifdef CACHE
    const float lossRate = lossRates[c];
#else
    const float lossRate = materialLossRate(matB[c], eps);
#endif
    const float current = sourceCount() > 0 ? currentDensity(q, c) : 0.0;
    for (int part = 0; part < 2; ++part) {
      const int axis = part == 0 ? (c + 1) % 3 : (c + 2) % 3;
      const int other = part == 0 ? (c + 2) % 3 : (c + 1) % 3;
      ivec3 down = q;
      down[axis] -= 1;
      float s = psi[part][c];
      const float d = partDifference(q, true, c, axis, other, q, down, 0, s);
      psi[part][c] = s;
      const float alpha = electricAlpha(splitGrade(axis, float(q[axis])), lossRate, dt);
      EXACT float updated = electricPart(parts[part][c], alpha, part == 0 ? cdt : -cdt, d, eps);
      if (sourceCount() > 0) updated = updated - currentTerm(current, dt, eps) / (1.0 + alpha);
      parts[part][c] = updated;
    }
    masked[c] = electricZero(q, c) || ((conductor >> uint(c)) & 1u) != 0u;
    if (masked[c]) {
      parts[0][c] = 0.0;
      parts[1][c] = 0.0;
    }
#ifndef ADIABATIC
    mergeParts(parts, q, c, 0.0);
#endif
  }
  if (dispersionPresent()) updateDispersion(q, dt, e0, masked, matA, matB, base, parts);
  storeHalf(q, parts, psi);
}
#endif
