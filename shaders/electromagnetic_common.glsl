// What the electromagnetic and tensor kernels share: the state and coefficient images, the Debye
// and absorber buffers and the Debye update of one component.
// Storage: 0 Debye strengths (one record per cell), 1 polarization in and 2 polarization out
// (one record per cell and pole in use, components a, b, p, q), 3 CPML profile (48 bytes per
// cell), 4 auxiliary in, 5 auxiliary out, 6 electric coefficients, 7 permittivity.

layout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;
layout(rgba32f, binding = 0) readonly uniform image2D stateIn;
layout(rg32f, binding = 1) readonly uniform image2D coefficients;
layout(rgba32f, binding = 2) readonly uniform image2D graded;
layout(rgba32f, binding = 3) writeonly uniform image2D stateOut;

struct CpmlRecord {
  vec4 a;  // coefficients
  vec4 b;  // decay factors
  vec4 r;  // inverse stretching factors
};

layout(std430, binding = 0) readonly buffer DebyeStrengths { vec4 strengths[]; };
layout(std430, binding = 1) readonly buffer PolarizationIn { vec4 polarizationIn[]; };
// Kernels that define WITHOUT_ABSORBER_STATE use bindings 3 to 5 for buffers of their own.
#ifndef WITHOUT_ABSORBER_STATE
layout(std430, binding = 3) readonly buffer CpmlProfile { CpmlRecord cpml[]; };
layout(std430, binding = 4) readonly buffer AuxiliaryIn { vec4 auxiliaryIn[]; };
layout(std430, binding = 5) writeonly buffer AuxiliaryOut { vec4 auxiliaryOut[]; };
#endif

int cellIndex(ivec2 c) { return c.y * cells + c.x; }
bool conductor(ivec2 c) { return imageLoad(coefficients, c).x <= 0.0; }
float outOfPlane(ivec2 c) {
  const vec4 s = imageLoad(stateIn, c);
  return s.x + s.y;
}
bool transverseElectric() { return transverse > 0.5; }
bool convolutional() { return convolution > 0.5; }

#ifndef WITHOUT_ABSORBER_STATE
// The difference d after slot s of the convolutional absorber at cell k, whose state `psi`
// advances.
float stretch(float d, int s, int k, inout vec4 psi) {
  if (!convolutional()) return d;
  const CpmlRecord r = cpml[k];
  psi[s] = r.b[s] * psi[s] + r.a[s] * d;
  return r.r[s] * d + psi[s];
}
#endif

// The polarization records of cell k, pole by pole.
void loadPoles(int k, out vec4 poles[4]) {
  for (int l = 0; l < 4; ++l) poles[l] = vec4(0.0);
  for (int l = 0; l < poleCount; ++l) poles[l] = polarizationIn[k * poleCount + l];
}

// Component `comp` of x with drive h, loss c, coefficient f and pole strengths d; the
// component's polarizations in `poles` advance. `held` keeps it at 0; its polarizations then
// relax towards that value like any other.
float debyeUpdate(float x, float h, float c, float f, vec4 d, inout vec4 poles[4], int comp,
                  bool held) {
  if (poleCount == 0) return held ? 0.0 : ((1.0 - c / 2.0) * x + h) / (1.0 + c / 2.0);
  vec4 beta = vec4(0.0);
  float sumBeta = 0.0, decay = 0.0;
  for (int l = 0; l < poleCount; ++l) {
    beta[l] = d[l] * poleDrive[l];
    sumBeta += beta[l];
    decay += (1.0 - poleDecay[l]) * poles[l][comp];
  }
  sumBeta = f * sumBeta;
  const float next = held ? 0.0
                           : ((((1.0 - c / 2.0) - sumBeta) * x + h) + f * decay) /
                                 ((1.0 + c / 2.0) + sumBeta);
  for (int l = 0; l < poleCount; ++l) poles[l][comp] = beta[l] * (next + x) + poleDecay[l] * poles[l][comp];
  return next;
}

// The pole strengths of the face between cells k and o.
vec4 faceStrengths(int k, int o) {
  return poleCount > 0 ? (strengths[k] + strengths[o]) / 2.0 : vec4(0.0);
}
