// Link budget, antenna and wall-material helpers of the radio-map kernels: the single-precision
// twins of src/radio/link_budget.cpp, under the same names. Needs the bindings of
// propagation_bindings.glsl.
#ifndef RADIO_LINK_GLSL
#define RADIO_LINK_GLSL

#include "physical_constants.glsl"

const float kFreeSpaceFloorM = 0.1;
const float kHalfWaveGain = 1.6409224;
const float kHalfPi = 1.5707964;
const float kQuarterPi = 0.7853982;
const float kShortDipoleGain = 1.5;
const float kOpeningTolerance = 1e-5;
const int kIdealMetalMaterial = 5;
const float kBlockedDb = 300.0;

// The wall-material catalogue rows: relative permittivity, conductivity in S/m.
const vec2 kWallMaterials[5] = vec2[5](vec2(2.5, 0.015), vec2(4.0, 0.035), vec2(5.3, 0.08),
                                       vec2(6.3, 0.012), vec2(2.0, 0.008));

// Complex numbers are vec2 (re, im); fields are three of them.
struct Field {
  vec2 c[3];
};

vec2 cmul(vec2 a, vec2 b) { return vec2(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x); }
vec2 cdiv(vec2 a, vec2 b) {
  float d = dot(b, b);
  return vec2(a.x * b.x + a.y * b.y, a.y * b.x - a.x * b.y) / d;
}
float cnorm(vec2 a) { return dot(a, a); }
vec2 cexp(vec2 z) { return exp(z.x) * vec2(cos(z.y), sin(z.y)); }
// Principal square root, as std::sqrt of a complex value.
vec2 csqrt(vec2 z) {
  float r = length(z);
  if (r == 0.0) return vec2(0.0);
  float t = sqrt((r + abs(z.x)) * 0.5);
  if (z.x >= 0.0) return vec2(t, z.y / (2.0 * t));
  return vec2(abs(z.y) / (2.0 * t), z.y < 0.0 ? -t : t);
}
float log10f(float x) { return log2(x) * 0.30102999566; }

Field zeroField() {
  Field f;
  f.c[0] = vec2(0.0);
  f.c[1] = vec2(0.0);
  f.c[2] = vec2(0.0);
  return f;
}

vec2 axisComponent(vec3 v, Field e) { return v.x * e.c[0] + v.y * e.c[1] + v.z * e.c[2]; }

float freeSpacePathLossDb(float lengthM, float frequencyGHz) {
  return 20.0 * log10f(max(lengthM, kFreeSpaceFloorM) * kFourPi * frequencyGHz * 1e9 /
                       kSpeedOfLightMPerS);
}

// The emitter's budget over a path of lengthM, dBm (pc.power is the distance-free part).
float pathBudget(float lengthM) { return pc.power - freeSpacePathLossDb(lengthM, pc.frequency); }

float dipoleFieldFactor(bool halfWave, float cosine) {
  if (!halfWave) return sqrt(kShortDipoleGain);
  float c = clamp(cosine, -1.0, 1.0);
  float d = max(1.0 - c * c, 0.0);
  if (d < 1e-5) return sqrt(kHalfWaveGain) * kQuarterPi;
  return sqrt(kHalfWaveGain) * cos(kHalfPi * c) / d;
}

vec3 unitDirection(vec3 from, vec3 to) {
  vec3 d = to - from;
  return d / max(sqrt(dot(d, d)), 1e-20);
}

vec3 emitterPoint() { return vec3(pc.emitterX, pc.emitterY, pc.emitterHeight); }
vec3 receiverAxis() { return vec3(pc.receiverAxisX, pc.receiverAxisY, pc.receiverAxisZ); }

// Pattern samples are stored already multiplied by the normalisation.
vec3 patternRe(int k) { return patternSamples[k].re.xyz; }
vec3 patternIm(int k) { return patternSamples[k].im.xyz; }

Field samplePattern(vec3 direction) {
  int n = pc.polarIntervals;
  int m = pc.azimuthSamples;
  vec3 d = direction / length(direction);
  float theta = acos(clamp(d.z, -1.0, 1.0));
  float u = theta * float(n) / kPi;
  int i = min(n - 1, int(u));
  float a = u - float(i);
  float phi = atan(d.y, d.x);
  if (phi < 0.0) phi += 2.0 * kPi;
  float v = (float(m) / (2.0 * kPi)) * phi;
  int j = min(m - 1, int(v));
  float b = v - float(j);
  int j1 = (j + 1) % m;
  int k00 = i * m + j, k01 = i * m + j1, k10 = (i + 1) * m + j, k11 = (i + 1) * m + j1;
  float w00 = (1.0 - a) * (1.0 - b), w01 = (1.0 - a) * b, w10 = a * (1.0 - b), w11 = a * b;
  vec3 re = w00 * patternRe(k00) + w01 * patternRe(k01) + w10 * patternRe(k10) + w11 * patternRe(k11);
  vec3 im = w00 * patternIm(k00) + w01 * patternIm(k01) + w10 * patternIm(k10) + w11 * patternIm(k11);
  re -= d * dot(d, re);
  im -= d * dot(d, im);
  Field f;
  for (int c = 0; c < 3; ++c) f.c[c] = vec2(re[c], im[c]);
  return f;
}

Field emittedField(vec3 direction, float distanceM) {
  if (pc.polarIntervals > 0) {
    if (distanceM < pc.minimumDistance) return zeroField();
    return samplePattern(direction);
  }
  vec3 axis = vec3(pc.emitterAxisX, pc.emitterAxisY, pc.emitterAxisZ);
  float c = dot(direction, axis);
  vec3 e = (axis - direction * c) * dipoleFieldFactor(pc.emitterHalfWave != 0.0, c);
  Field f;
  for (int k = 0; k < 3; ++k) f.c[k] = vec2(e[k], 0.0);
  return f;
}

bool excludesWall(int i) { return (walls[i].regionMask & pc.emitterBit) != 0; }

struct WallPointMaterial {
  int material;  // 0..4, or -1 for the air of an open opening
  float thickness;
  bool solid;
};

WallPointMaterial materialAt(int wallIndex, float fraction, float height) {
  WallRecord w = walls[wallIndex];
  WallPointMaterial point = WallPointMaterial(w.material, w.thickness, true);
  vec2 span = vec2(w.bx - w.ax, w.by - w.ay);
  float len = sqrt(dot(span, span));
  for (int k = w.firstOpening; k < pc.openingCount && openings[k].wall == wallIndex; ++k) {
    OpeningRecord o = openings[k];
    bool along = abs(fraction - o.center) * len <= o.width / 2.0 + kOpeningTolerance;
    bool within = o.bottom - kOpeningTolerance <= height &&
                  height <= o.bottom + o.height + kOpeningTolerance;
    if (!along || !within) continue;
    point.solid = false;
    point.thickness = o.thickness;
    point.material = o.material;
    return point;
  }
  return point;
}

#endif
