// Losses and fields along a leg: the single-precision twins of src/radio/segment_losses.cpp and
// of the layer stack of src/materials/layer_stack.cpp, under the same names.
#ifndef RADIO_SEGMENTS_GLSL
#define RADIO_SEGMENTS_GLSL

#include "physical_constants.glsl"
#include "radio_link.glsl"

const float kDbPerNeper = 8.685889;
const float kPhaseWavenumberPerGHz = 20.958450219516814;  // 2 pi / 0.299792458, rad/m
const float kMinLegParameter = 1e-5;
const float kMaxLegParameter = 0.99999;
const float kMinCrossing = 1e-7;
const float kBoxMarginM = 1e-3;
const float kMinSlabCosine = 0.05;
const float kMinPhaseCosine = 1e-4;
const float kMinInterfaceTransmission = 1e-4;
const float kMinIncidenceCosine = 0.0001;
const int kMaxStackLayers = 8;

float angularFrequency(float frequencyGHz) { return kTwoPi * frequencyGHz * 1e9; }

bool coherentPaths() { return (pc.flags & 2) != 0; }
bool polarizedAntennas() { return (pc.flags & 1) != 0; }

struct WallCrossing {
  float t;
  float u;
  float height;
  float cross;
  bool found;
};

WallCrossing wallCrossing(vec2 wallA, vec2 wallB, float wallHeight, vec3 from, vec3 to) {
  WallCrossing c = WallCrossing(0.0, 0.0, 0.0, 0.0, false);
  // A box test with a margin far above rounding skips distant walls without changing a result.
  if (max(from.x, to.x) < min(wallA.x, wallB.x) - kBoxMarginM ||
      min(from.x, to.x) > max(wallA.x, wallB.x) + kBoxMarginM ||
      max(from.y, to.y) < min(wallA.y, wallB.y) - kBoxMarginM ||
      min(from.y, to.y) > max(wallA.y, wallB.y) + kBoxMarginM) {
    return c;
  }
  vec2 d = vec2(to.x - from.x, to.y - from.y);
  vec2 w = wallB - wallA;
  float cross = d.x * w.y - d.y * w.x;
  if (!(abs(cross) >= kMinCrossing)) return c;
  vec2 r = vec2(wallA.x - from.x, wallA.y - from.y);
  float t = (r.x * w.y - r.y * w.x) / cross;
  float u = (r.x * d.y - r.y * d.x) / cross;
  if (!(t > kMinLegParameter && t < kMaxLegParameter) || !(u >= 0.0 && u <= 1.0)) return c;
  float height = from.z + t * (to.z - from.z);
  if (!(height >= 0.0 && height <= wallHeight)) return c;
  return WallCrossing(t, u, height, cross, true);
}

float attenuationFactor(float epsilon, float sigma, float omega) {
  float tangent = sigma / (omega * kVacuumPermittivityFPerM * epsilon);
  return sqrt(epsilon / 2.0 * tangent * tangent / (sqrt(1.0 + tangent * tangent) + 1.0));
}

vec2 complexPermittivity(float epsilon, float sigma, float frequencyGHz) {
  return vec2(epsilon, -sigma / (angularFrequency(frequencyGHz) * kVacuumPermittivityFPerM));
}

// (te, tm) amplitude reflections of a half space.
void fresnelReflection(float epsilon, float sigma, float frequencyGHz, float c, out vec2 te,
                       out vec2 tm) {
  vec2 eps = complexPermittivity(epsilon, sigma, frequencyGHz);
  vec2 root = csqrt(eps - vec2(1.0 - c * c, 0.0));
  te = cdiv(vec2(c, 0.0) - root, vec2(c, 0.0) + root);
  tm = cdiv(eps * c - root, eps * c + root);
}

float surfaceReflectance(float epsilon, float sigma, float frequencyGHz, float cosine) {
  vec2 te, tm;
  fresnelReflection(epsilon, sigma, frequencyGHz, clamp(cosine, 0.0, 1.0), te, tm);
  return clamp((cnorm(te) + cnorm(tm)) / 2.0, 0.0, 1.0);
}

float slabLoss(float frequencyGHz, float thicknessM, int material, float incidenceCosine) {
  vec2 row = kWallMaterials[material];
  float omega = angularFrequency(frequencyGHz);
  float a = attenuationFactor(row.x, row.y, omega);
  float c = max(incidenceCosine, kMinSlabCosine);
  float cosT = sqrt(1.0 - (1.0 - c * c) / row.x);
  float absorption = a * (omega / kSpeedOfLightMPerS) * kDbPerNeper * thicknessM / cosT;
  float interfaces = -20.0 * log10f(max(1.0 - surfaceReflectance(row.x, row.y, frequencyGHz, c),
                                        kMinInterfaceTransmission));
  return absorption + interfaces;
}

struct LayerStackResponse {
  vec2 reflectionTE;
  vec2 reflectionTM;
  vec2 transmissionTE;
  vec2 transmissionTM;
};

struct StackLayer {
  float thickness, epsilon, sigma, debyeDelta, debyeTauNs;
};

// Transmission-line recursion from the exit face back to the entry face.
void stackRecursion(vec2 admittance[kMaxStackLayers], vec2 q[kMaxStackLayers],
                    float thickness[kMaxStackLayers], int n, float airAdmittance, float k0,
                    out vec2 reflection, out vec2 transmission) {
  vec2 air = vec2(airAdmittance, 0.0);
  vec2 gamma = cdiv(admittance[n - 1] - air, admittance[n - 1] + air);
  vec2 t_ = cdiv(2.0 * admittance[n - 1], admittance[n - 1] + air);
  for (int i = n - 1; i >= 0; --i) {
    vec2 before = i > 0 ? admittance[i - 1] : air;
    vec2 r = cdiv(before - admittance[i], before + admittance[i]);
    vec2 t = cdiv(2.0 * before, before + admittance[i]);
    vec2 p = cexp(cmul(vec2(0.0, -k0 * thickness[i]), q[i]));
    vec2 p2 = cmul(p, p);
    vec2 d = vec2(1.0, 0.0) + cmul(cmul(r, gamma), p2);
    t_ = cdiv(cmul(cmul(t, t_), p), d);
    gamma = cdiv(r + cmul(gamma, p2), d);
  }
  reflection = gamma;
  transmission = t_;
}

LayerStackResponse layerStack(StackLayer layers[kMaxStackLayers], int n, float frequencyGHz,
                              float incidenceCosine, bool reverse) {
  float c = max(incidenceCosine, kMinIncidenceCosine);
  float sin2 = 1.0 - c * c;
  float omega = 2.0 * kPi * frequencyGHz;
  float k0 = omega / kSpeedOfLightMPerNs;
  vec2 q[kMaxStackLayers], te[kMaxStackLayers], tm[kMaxStackLayers];
  float thickness[kMaxStackLayers];
  for (int h = 0; h < n; ++h) {
    StackLayer layer = layers[reverse ? n - 1 - h : h];
    vec2 chi = cdiv(vec2(layer.debyeDelta, 0.0), vec2(1.0, omega * layer.debyeTauNs));
    vec2 epsilonC =
        vec2(layer.epsilon + chi.x, chi.y - kInverseEpsilon0PerNs * layer.sigma / omega);
    vec2 normal = csqrt(epsilonC - vec2(sin2, 0.0));
    q[h] = normal;
    te[h] = normal;
    tm[h] = cdiv(normal, epsilonC);
    thickness[h] = layer.thickness;
  }
  LayerStackResponse result;
  for (int polarization = 0; polarization < 2; ++polarization) {
    vec2 reflection, transmission;
    stackRecursion(polarization == 0 ? te : tm, q, thickness, n, c, k0, reflection, transmission);
    if (polarization == 0) {
      result.reflectionTE = reflection;
      result.transmissionTE = transmission;
    } else {
      result.reflectionTM = reflection;
      result.transmissionTM = transmission;
    }
  }
  return result;
}

bool startsLeftOf(int i, vec3 start) {
  WallRecord w = walls[i];
  vec2 d = vec2(w.bx - w.ax, w.by - w.ay);
  return d.x * (start.y - w.ay) - d.y * (start.x - w.ax) > 0.0;
}

// The wall's own layers at a solid layered point, else the one-layer stack of what is there.
LayerStackResponse crossingCoefficients(int i, WallPointMaterial point, float frequencyGHz,
                                        float cosine, bool reverse) {
  float c = min(cosine, 1.0);
  StackLayer layers[kMaxStackLayers];
  int n = 1;
  if (point.solid && walls[i].layerCount > 0) {
    n = min(walls[i].layerCount, kMaxStackLayers);
    for (int k = 0; k < n; ++k) {
      LayerRecord l = wallLayers[walls[i].firstLayer + k];
      layers[k] = StackLayer(l.thickness, l.epsilon, l.sigma, l.debyeDelta, l.debyeTauNs);
    }
  } else {
    vec2 row = kWallMaterials[point.material];
    layers[0] = StackLayer(point.thickness, row.x, row.y, 0.0, 0.05);
    reverse = false;
  }
  return layerStack(layers, n, frequencyGHz, c, reverse);
}

vec3 normalizeFloored(vec3 v) { return v / max(sqrt(dot(v, v)), 1e-20); }

vec3 perpendicularDirection(vec3 direction, vec3 normal) {
  vec3 c = cross(direction, normal);
  if (dot(c, c) < 1e-10) {
    vec3 h = abs(direction.z) < 0.9 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    return normalizeFloored(cross(direction, h));
  }
  return normalizeFloored(c);
}

// cs turns the field's sIn part into sOut, cp its pIn part into pOut.
Field turnField(Field e, vec3 sIn, vec3 pIn, vec3 sOut, vec3 pOut, vec2 cs, vec2 cp) {
  vec2 es = cmul(cs, axisComponent(sIn, e));
  vec2 ep = cmul(cp, axisComponent(pIn, e));
  Field f;
  for (int k = 0; k < 3; ++k) f.c[k] = es * sOut[k] + ep * pOut[k];
  return f;
}

Field applyInterfaceCoefficients(Field e, vec3 s, vec3 pBefore, vec3 pAfter, vec2 cs, vec2 cp) {
  return turnField(e, s, pBefore, s, pAfter, cs, cp);
}

vec2 turnedPoint(FurnitureRecord o, vec2 p, float radians) {
  vec2 c = vec2(o.x, o.y) + vec2(o.width, o.depth) / 2.0;
  float cosT = cos(radians);
  float sinT = sin(radians);
  return vec2(c.x + cosT * (p.x - c.x) - sinT * (p.y - c.y),
              c.y + sinT * (p.x - c.x) + cosT * (p.y - c.y));
}

vec2 toLocal(FurnitureRecord o, vec2 p) {
  if (o.yawRadians == 0.0) return p;
  return turnedPoint(o, p, -o.yawRadians);
}

float clutterLoss(vec3 from, vec3 to) {
  if (pc.clutterCount == 0) return 0.0;
  float len = length(to - from);
  if (len < 1e-7) return 0.0;
  float frequency = pc.frequency;
  float omega = angularFrequency(frequency);
  float loss = 0.0;
  for (int i = 0; i < pc.clutterCount; ++i) {
    FurnitureRecord o = furniture[i];
    if ((o.flags & 1) == 0) continue;
    if ((o.flags & (pc.emitterBit << 8)) != 0) continue;
    vec2 a = toLocal(o, from.xy);
    vec2 b = toLocal(o, to.xy);
    vec3 start = vec3(a, from.z);
    vec3 leg = vec3(b - a, to.z - from.z);
    vec3 low = vec3(o.x, o.y, o.elevation);
    vec3 high = vec3(o.x + o.width, o.y + o.depth, o.top);
    float entry = -1e30, exit_ = 1e30, entryCosine = 1.0, exitCosine = 1.0;
    bool missed = false;
    for (int k = 0; k < 3 && !missed; ++k) {
      if (abs(leg[k]) < 1e-8) {
        missed = !(start[k] > low[k] && start[k] < high[k]);
        continue;
      }
      float t0 = (low[k] - start[k]) / leg[k];
      float t1 = (high[k] - start[k]) / leg[k];
      if (t0 > t1) {
        float s = t0;
        t0 = t1;
        t1 = s;
      }
      float cosine = abs(leg[k]) / len;
      if (t0 > entry) {
        entry = t0;
        entryCosine = cosine;
      }
      if (t1 < exit_) {
        exit_ = t1;
        exitCosine = cosine;
      }
    }
    if (missed) continue;
    float overlap = min(exit_, 1.0) - max(entry, 0.0);
    if (!(overlap > 1e-7)) continue;
    if ((o.flags & 2) != 0) return kBlockedDb;
    loss += attenuationFactor(o.epsilon, o.sigma, omega) * (omega / kSpeedOfLightMPerS) *
            kDbPerNeper * len * overlap;
    if (entry > 0.0 && entry < 1.0) {
      loss -= 10.0 * log10f(max(1.0 - surfaceReflectance(o.epsilon, o.sigma, frequency,
                                                         entryCosine),
                                kMinInterfaceTransmission));
    }
    if (exit_ > 0.0 && exit_ < 1.0) {
      loss -= 10.0 * log10f(max(1.0 - surfaceReflectance(o.epsilon, o.sigma, frequency,
                                                         exitCosine),
                                kMinInterfaceTransmission));
    }
  }
  return loss;
}

vec2 wallA(int i) { return vec2(walls[i].ax, walls[i].ay); }
vec2 wallB(int i) { return vec2(walls[i].bx, walls[i].by); }

float pathLoss(vec3 from, vec3 to, int skippedWall, bool scalar) {
  float loss = clutterLoss(from, to);
  float len = max(length(to - from), 1e-4);
  for (int i = 0; i < pc.wallCount; ++i) {
    if (i == skippedWall || excludesWall(i)) continue;
    WallCrossing c = wallCrossing(wallA(i), wallB(i), walls[i].height, from, to);
    if (!c.found) continue;
    WallPointMaterial point = materialAt(i, c.u, c.height);
    if (point.material < 0) continue;
    if (walls[i].screen != 0) return kBlockedDb;
    if (!scalar) continue;
    float cosine = abs(c.cross) / (length(wallB(i) - wallA(i)) * len);
    if (point.solid && walls[i].layerCount > 0) {
      LayerStackResponse r = crossingCoefficients(i, point, pc.frequency, cosine,
                                                  startsLeftOf(i, from));
      float t = (cnorm(r.transmissionTE) + cnorm(r.transmissionTM)) / 2.0;
      loss += -10.0 * log10f(max(t, 1e-30));
    } else {
      loss += slabLoss(pc.frequency, point.thickness, point.material, cosine);
    }
  }
  return loss;
}


Field fieldThroughWalls(Field field, vec3 from, vec3 to, int skippedWall) {
  vec3 d = unitDirection(from, to);
  float len = length(to - from);
  if (!(len >= 1e-7)) return field;
  bool phased = coherentPaths();
  float k0 = pc.frequency * kPhaseWavenumberPerGHz;
  Field e = field;
  // Crossings in (t, wall) order, as the CPU sorts them, found by repeated scans: a list of
  // them would make the kernel too large for software drivers to compile quickly.
  float lastT = -1.0;
  int lastWall = -1;
  for (;;) {
    int i = -1;
    WallCrossing c;
    for (int k = 0; k < pc.wallCount; ++k) {
      if (k == skippedWall || excludesWall(k)) continue;
      WallCrossing ck = wallCrossing(wallA(k), wallB(k), walls[k].height, from, to);
      if (!ck.found) continue;
      bool after = ck.t > lastT || (ck.t == lastT && k > lastWall);
      bool before = i < 0 || ck.t < c.t;
      if (after && before) {
        i = k;
        c = ck;
      }
    }
    if (i < 0) break;
    lastT = c.t;
    lastWall = i;
    WallPointMaterial point = materialAt(i, c.u, c.height);
    if (point.material < 0) continue;
    if (walls[i].screen != 0) return zeroField();
    float wallLength = length(wallB(i) - wallA(i));
    float cosine = abs(c.cross) / (wallLength * len);
    LayerStackResponse r = crossingCoefficients(i, point, pc.frequency, cosine,
                                                startsLeftOf(i, from));
    vec3 n = vec3(-(walls[i].by - walls[i].ay) / wallLength, (walls[i].bx - walls[i].ax) / wallLength,
                  0.0);
    vec3 s = perpendicularDirection(d, n);
    vec3 p = cross(s, d);
    e = applyInterfaceCoefficients(e, s, p, p, r.transmissionTE, r.transmissionTM);
    if (phased) {
      float phase = k0 * max(cosine, kMinPhaseCosine) * point.thickness;
      vec2 turn = vec2(cos(phase), sin(phase));
      for (int j = 0; j < 3; ++j) e.c[j] = cmul(e.c[j], turn);
    }
  }
  return e;
}

bool segmentCrossesLocalRegion(vec3 from, vec3 to) {
  if (pc.regionPresent == 0) return false;
  vec3 low = vec3(pc.regionLowX, pc.regionLowY, pc.regionLowZ);
  vec3 high = vec3(pc.regionHighX, pc.regionHighY, pc.regionHighZ);
  vec3 d = to - from;
  float lo = 0.0, hi = 1.0;
  for (int k = 0; k < 3; ++k) {
    if (abs(d[k]) < 1e-12) {
      if (!(low[k] < from[k] && from[k] < high[k])) return false;
      continue;
    }
    float t0 = (low[k] - from[k]) / d[k];
    float t1 = (high[k] - from[k]) / d[k];
    if (t0 > t1) {
      float s = t0;
      t0 = t1;
      t1 = s;
    }
    lo = max(lo, t0);
    hi = min(hi, t1);
  }
  return hi - lo > 1e-7;
}

#endif
