// The single-precision arithmetic of the volume update, one function per term, as the CPU engine
// writes it (src/solver/volume_formulas.hpp: same names, same order of operations). EXACT marks
// values whose operations must be neither contracted nor reordered; the kernels that allow both
// define it empty.
#ifndef EXACT
#define EXACT precise
#endif

#include "physical_constants.glsl"

const float kSplitAbsorberRate = 1.19916987;
const float kGaussianCutoffSquared = 18.0;

float splitAbsorberRate(float cells, float p, float n, float spacing) {
  EXACT float f = clamp((cells - min(p, n - 1.0 - p)) / cells, 0.0, 1.0);
  EXACT float r = kSplitAbsorberRate / spacing * (f * f * f);
  return r;
}

float materialLossRate(float sigma, float epsilon) {
  EXACT float r = sigma * kInverseEpsilon0PerNs / epsilon;
  return r;
}

float magneticAlpha(float grade, float dt) {
  EXACT float r = grade * dt / 2.0;
  return r;
}

float adiabaticAlpha(float grade, float rate, float dt) {
  EXACT float r = magneticAlpha(grade, dt) + dt / 2.0 * rate;
  return r;
}

float electricAlpha(float grade, float lossRate, float dt) {
  EXACT float r = (grade + lossRate) * dt / 2.0;
  return r;
}

float magneticPart(float part, float alpha, float signedCdt, float difference) {
  EXACT float r = (part * (1.0 - alpha) + signedCdt * difference) / (1.0 + alpha);
  return r;
}

float electricPart(float part, float alpha, float signedCdt, float difference, float epsilon) {
  EXACT float r = (part * (1.0 - alpha) + signedCdt * difference / epsilon) / (1.0 + alpha);
  return r;
}

float currentTerm(float current, float dt, float epsilon) {
  EXACT float r = current * dt * kHalfInverseEpsilon0PerNs / epsilon;
  return r;
}

float cpmlStretch(float difference, float a, float b, float inverseKappa, inout float psi) {
  EXACT float next = b * psi + a * difference;
  psi = next;
  EXACT float r = difference * inverseKappa + next;
  return r;
}

float debyeKappa(float tau, float dt) {
  EXACT float r = (2.0 * tau - dt) / (2.0 * tau + dt);
  return r;
}

float debyeBeta(float chi, float tau, float dt) {
  EXACT float r = chi * dt / (2.0 * tau + dt);
  return r;
}

float debyeWeight(float epsilon, float sigma, float dt) {
  EXACT float r = epsilon + sigma * dt * kHalfInverseEpsilon0PerNs;
  return r;
}

float debyeField(float w, float e1, float e0, float sumBeta, float sumReleased) {
  EXACT float r = (w * e1 - sumBeta * e0 + sumReleased) / (w + sumBeta);
  return r;
}

float debyePolarization(float kappa, float p, float beta, float e0, float e) {
  EXACT float r = kappa * p + beta * (e0 + e);
  return r;
}

float gaussianOffset(float position, float nearest, float fraction, float cellsPerWidth) {
  EXACT float r = (position - nearest - fraction) * cellsPerWidth;
  return r;
}

float gaussianWeight(float rx, float ry, float rz) {
  EXACT float r2 = rx * rx + ry * ry + rz * rz;
  return r2 < kGaussianCutoffSquared ? exp(-r2 / 2.0) : 0.0;
}
