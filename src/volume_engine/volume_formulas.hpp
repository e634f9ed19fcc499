#pragma once
// The single-precision arithmetic of the volume update, one function per term, written as the
// kernels of shaders/volume_formulas.glsl write it (same names, same order of operations): the
// CPU engine calls these so that its fields are those of the kernels bit for bit. Compile the
// callers without contracted multiply-adds.
#include <algorithm>
#include <cmath>
#include "model/physical_constants.hpp"

namespace pelk {

// Units: m, ns, S/m; the magnetic field is stored times the vacuum impedance.
// The steppers' names of 1 / epsilon0 and its half.
constexpr float kInverseEpsilon0F = kInverseEpsilon0PerNsF;
constexpr float kHalfInverseEpsilon0F = kHalfInverseEpsilon0PerNsF;
constexpr float kSplitAbsorberRateF = 1.19916987f;     // 4 c
constexpr float kGaussianCutoffSquaredF = 18.0f;       // (3 sqrt 2 widths)^2

// The plain split absorber's rate at Yee position p (cells) of an axis of n cells whose outer
// `cells` cells absorb, 1/ns: cubic in the depth.
inline float splitAbsorberRate(float cells, float p, float n, float spacing) {
  const float f = std::clamp((cells - std::min(p, n - 1.0f - p)) / cells, 0.0f, 1.0f);
  return kSplitAbsorberRateF / spacing * (f * f * f);
}

// The loss rate sigma / (epsilon0 epsilon) of a material, 1/ns.
inline float materialLossRate(float sigma, float epsilon) {
  return sigma * kInverseEpsilon0F / epsilon;
}

inline float magneticAlpha(float grade, float dt) { return grade * dt / 2.0f; }

// The adiabatic absorber adds its rate at the component's position to both parts.
inline float adiabaticAlpha(float grade, float rate, float dt) {
  return magneticAlpha(grade, dt) + dt / 2.0f * rate;
}

inline float electricAlpha(float grade, float lossRate, float dt) {
  return (grade + lossRate) * dt / 2.0f;
}

// One part of a magnetic component: the semi-implicit absorber update with the signed c dt.
inline float magneticPart(float part, float alpha, float signedCdt, float difference) {
  return (part * (1.0f - alpha) + signedCdt * difference) / (1.0f + alpha);
}

// One part of an electric component before its current.
inline float electricPart(float part, float alpha, float signedCdt, float difference,
                          float epsilon) {
  return (part * (1.0f - alpha) + signedCdt * difference / epsilon) / (1.0f + alpha);
}

// The impressed current's term of each part, to be divided by 1 + alpha and subtracted.
inline float currentTerm(float current, float dt, float epsilon) {
  return current * dt * kHalfInverseEpsilon0F / epsilon;
}

// The convolutional absorber: advances psi and returns the stretched difference.
inline float cpmlStretch(float difference, float a, float b, float inverseKappa, float& psi) {
  psi = b * psi + a * difference;
  return difference * inverseKappa + psi;
}

// Debye pole terms: the decay of the polarization and the drive of its susceptibility.
inline float debyeKappa(float tau, float dt) { return (2.0f * tau - dt) / (2.0f * tau + dt); }
inline float debyeBeta(float chi, float tau, float dt) { return chi * dt / (2.0f * tau + dt); }
// epsilon + sigma dt / (2 epsilon0).
inline float debyeWeight(float epsilon, float sigma, float dt) {
  return epsilon + sigma * dt * kHalfInverseEpsilon0F;
}
// The field from the curl update e1 and the old field e0, with the summed drives and the summed
// released polarizations.
inline float debyeField(float w, float e1, float e0, float sumBeta, float sumReleased) {
  return (w * e1 - sumBeta * e0 + sumReleased) / (w + sumBeta);
}
inline float debyePolarization(float kappa, float p, float beta, float e0, float e) {
  return kappa * p + beta * (e0 + e);
}

// The Gaussian current profile: r per axis in widths, the weight of r^2.
inline float gaussianOffset(float position, float nearest, float fraction, float cellsPerWidth) {
  return (position - nearest - fraction) * cellsPerWidth;
}
inline float gaussianWeight(float rx, float ry, float rz) {
  const float r2 = rx * rx + ry * ry + rz * rz;
  return r2 < kGaussianCutoffSquaredF ? std::exp(-r2 / 2.0f) : 0.0f;
}

}  // namespace pelk
