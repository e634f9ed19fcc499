// The constant blocks of the 2D field kernels and their source terms. Binding map of every field kernel:
//   uniform block 0 FieldConstants (304 bytes), 1 ElectromagneticConstants (64), 2 Iteration (16)
//   image 0 state in (rgba32f), 1 scalar coefficients (rg32f), 2 graded absorber (rgba32f),
//   3 state out (rgba32f), 4 scalar field out (rg32f), 5 scalar field in (rg32f),
//   6 colour out (rgba8), 7 second state in (rgba32f)
//   storage buffers per kernel family, listed in each file; all below binding 8.

layout(std140, binding = 0) uniform FieldConstants {
  int cells;
  int sourceCount;
  float transverse;     // 1: TE study
  float convolution;    // 1: convolutional absorber; diagnostics: the absorber fraction
  float courantX;       // scalar wave: its square
  float courantY;
  float contrast;       // colour pass
  float timeStep;       // ns, electromagnetic kernels and diagnostics
  vec4 sources[8];      // x, y in cell units, signal of the step, phase
  vec4 shapes[8];       // dx / r, dy / r, frequency ratio, cycles
  float extra0;         // colour pass: band width; diagnostics: dx
  float extra1;         // colour pass: saturation; diagnostics: dy
  float extra2;         // colour pass: 1 for monochrome
  float sourceCoefficient;
};

layout(std140, binding = 1) uniform ElectromagneticConstants {
  vec4 poleDecay;  // (2 tau - dt) / (2 tau + dt)
  vec4 poleDrive;  // dt / (2 tau + dt)
  vec4 poleTau;    // ns
  int poleCount;
  float tensorCoupling;
  vec2 unusedElectromagnetic;
};

#include "field_formulas.glsl"

#include "physical_constants.glsl"

// The Gaussian weight of source m at cell c, cut where r^2 reaches 18 (exp(-r^2 / 2) as a power
// of two).
float sourceWeight(int m, ivec2 c) {
  const float u = (float(c.x) - sources[m].x) * shapes[m].x;
  const float v = (float(c.y) - sources[m].y) * shapes[m].y;
  const float r2 = u * u + v * v;
  return r2 < 18.0 ? exp2(-0.7213475 * r2) : 0.0;
}

// The sum over the sources of signal x weight at cell c.
float sourceSum(ivec2 c) {
  float sum = 0.0;
  for (int m = 0; m < sourceCount; ++m) sum += sources[m].z * sourceWeight(m, c);
  return sum;
}
