// One propagation path at a time: the single-precision twins of the path rules of
// src/radio/ray_paths.cpp. Every path runs through one evaluation (evaluatePath), so that the
// compiler inlines the wall and field code once per kernel.
#ifndef RAY_PATHS_GLSL
#define RAY_PATHS_GLSL

#include "radio_segments.glsl"

const float kMinFaceDistance = 1e-4;
const float kMinReflectionFactor = 1e-12;
const float kDuplicateDistance = 1e-4;
const float kEdgeTopInset = 1e-5;

struct RadioPath {
  bool valid;
  vec3 point;
  float pathLength;  // unfolded, m
  float power;       // dBm
  bool diffracted;
  vec2 amplitude;
};

RadioPath noPath() { return RadioPath(false, vec3(0.0), 0.0, -300.0, false, vec2(0.0)); }

// The CPU's 10^(P/20) e^(i phase), phase = arg(amplitude) - k0 length.
vec2 pathPhasor(RadioPath p) {
  float k0 = pc.frequency * kPhaseWavenumberPerGHz;
  float phase = atan(p.amplitude.y, p.amplitude.x) - k0 * p.pathLength;
  return exp2(p.power * (0.33219281 / 2.0)) * vec2(cos(phase), sin(phase));
}

// A path before its factor: where it interacts and with what.
struct PathGeometry {
  bool valid;
  bool direct;
  vec3 point;     // interaction point
  int material;   // reflecting material
  bool layered;   // the wall's layers reflect
  int wall;       // the wall of the reflection, skipped by both legs; -1 none
  bool reverse;   // the layer stack is entered through its last layer
  float cosine;   // incidence cosine hs / l1
  vec3 normal;    // of the reflection; the edge direction of a diffraction
  bool diffracted;
  vec2 ds;        // soft and hard edge coefficients
  vec2 dh;
  vec2 legs;      // d1, d2 of the edge path
};

PathGeometry noGeometry() {
  return PathGeometry(false, false, vec3(0.0), 0, false, -1, false, 0.0, vec3(0.0), false,
                      vec2(0.0), vec2(0.0), vec2(0.0));
}

float planSide(int i, vec2 p) {
  vec2 a = wallA(i);
  vec2 w = wallB(i) - a;
  return w.x * (p.y - a.y) - w.y * (p.x - a.x);
}

float dbOf(float factor) { return 10.0 * log10f(max(factor, 1e-30)); }

PathGeometry directGeometry() {
  PathGeometry g = noGeometry();
  g.valid = true;
  g.direct = true;
  return g;
}

// Floor (at height 0) or ceiling (at surfaceHeight) of the footprint [surfaceMin, surfaceMax].
PathGeometry surfaceGeometry(bool floor_, vec3 to) {
  vec3 from = emitterPoint();
  float plane = floor_ ? 0.0 : pc.surfaceHeight;
  float hs = floor_ ? from.z : plane - from.z;
  float hp = floor_ ? to.z : plane - to.z;
  if (!(hs > kMinFaceDistance) || !(hp > kMinFaceDistance)) return noGeometry();
  float share = hs / (hs + hp);
  vec2 q = from.xy + (to.xy - from.xy) * share;
  if (!(q.x >= pc.surfaceMinX && q.x <= pc.surfaceMaxX && q.y >= pc.surfaceMinY &&
        q.y <= pc.surfaceMaxY)) {
    return noGeometry();
  }
  vec3 r = vec3(q, plane);
  if (segmentCrossesLocalRegion(r, to)) return noGeometry();
  PathGeometry g = noGeometry();
  g.valid = true;
  g.point = r;
  g.material = floor_ ? pc.floorMaterial : pc.ceilingMaterial;
  g.cosine = hs / length(r - from);
  g.normal = vec3(0.0, 0.0, 1.0);
  return g;
}

PathGeometry wallGeometry(int i, vec3 to) {
  if (excludesWall(i)) return noGeometry();
  vec3 from = emitterPoint();
  WallRecord w = walls[i];
  // Screens with the two ends on opposite sides give their edge path instead (edgeGeometry).
  if (w.screen != 0 && planSide(i, from.xy) * planSide(i, to.xy) <= 0.0) return noGeometry();
  vec2 a = wallA(i);
  vec2 span = wallB(i) - a;
  float len = sqrt(dot(span, span));
  if (!(len > 0.0)) return noGeometry();
  vec2 n = vec2(-span.y / len, span.x / len);
  if (dot(from.xy - a, n) < 0.0) n = -n;
  float offset = w.screen != 0 ? 0.0 : w.thickness / 2.0;
  float hs = dot(from.xy - a, n) - offset;
  float hp = dot(to.xy - a, n) - offset;
  if (!(hs > kMinFaceDistance) || !(hp > kMinFaceDistance)) return noGeometry();
  float share = hs / (hs + hp);
  vec2 image = from.xy - 2.0 * hs * n;
  vec2 q = image + (to.xy - image) * share;
  float fraction = dot(q - (a + offset * n), span) / (len * len);
  if (!(fraction >= 0.0 && fraction <= 1.0)) return noGeometry();
  float z = from.z + (to.z - from.z) * share;
  if (!(z >= 0.0 && z <= w.height)) return noGeometry();
  vec3 r = vec3(q, z);
  WallPointMaterial at = materialAt(i, fraction, z);
  if (at.material < 0) return noGeometry();
  if (segmentCrossesLocalRegion(r, to)) return noGeometry();
  PathGeometry g = noGeometry();
  g.valid = true;
  g.point = r;
  // An RF screen is an ideal conductor whatever layers it carries.
  g.material = w.screen != 0 ? kIdealMetalMaterial : at.material;
  g.layered = w.screen == 0 && at.solid && w.layerCount > 0;
  g.wall = i;
  g.reverse = planSide(i, from.xy) > 0.0;
  g.cosine = hs / length(r - from);
  g.normal = vec3(n, 0.0);
  return g;
}

#include "edge_diffraction.glsl"

// The CPU's screenEdgePath over the top of RF-screen wall i, for any side of the two ends.
PathGeometry edgeGeometry(int i, vec3 to) {
  WallRecord w = walls[i];
  if (w.screen == 0 || excludesWall(i)) return noGeometry();
  if (pc.horizontalSurfaces != 0 && w.height >= pc.surfaceHeight) return noGeometry();
  vec3 from = emitterPoint();
  vec2 a = wallA(i);
  vec2 b = wallB(i);
  float side = planSide(i, from.xy) * planSide(i, to.xy);
  if (side == 0.0) return noGeometry();
  bool topAboveBoth = w.height > from.z && w.height > to.z;
  if (side < 0.0 && topAboveBoth) {
    // The direct leg through an open opening of the screen needs no diffraction.
    WallCrossing c = wallCrossing(a, b, 1.0 / 0.0, from, to);
    if (!c.found || materialAt(i, c.u, c.height).material < 0) return noGeometry();
  }
  dvec3 source = dvec3(from);
  dvec3 receiver = dvec3(to);
  EdgePoint edge = edgeDiffraction(source, receiver, dvec3(a, w.height), dvec3(b, w.height));
  if (!edge.valid) return noGeometry();
  vec2 span = b - a;
  float fraction = dot(vec2(edge.point.xy) - a, span) / dot(span, span);
  if (materialAt(i, fraction, w.height - kEdgeTopInset).material < 0) {
    return noGeometry();  // an opening reaching the top interrupts the edge
  }
  if (segmentCrossesLocalRegion(vec3(edge.point), to)) return noGeometry();
  dvec3 e = normalize(dvec3(span, 0.0lf));
  double k = double(pc.frequency) * double(kTwoPi) / double(kSpeedOfLightMPerNs);
  EdgeCoefficients d = topAboveBoth
                           ? horizontalScreenDiffraction(source, receiver, edge.point, e, k)
                           : halfPlaneDiffraction(source, receiver, edge.point, e, k);
  if (!d.valid) return noGeometry();
  PathGeometry g = noGeometry();
  g.valid = true;
  g.point = vec3(vec2(edge.point.xy), w.height);
  g.wall = i;
  g.normal = vec3(e);
  g.diffracted = true;
  g.ds = d.ds;
  g.dh = d.dh;
  g.legs = vec2(float(edge.d1), float(edge.d2));
  return g;
}

PathGeometry reflectionGeometry(int reflector, vec3 to) {
  if (reflector < pc.wallCount) return wallGeometry(reflector, to);
  return surfaceGeometry(reflector == pc.wallCount, to);
}

// The unit part of the edge direction across ray s (the CPU's basis of the edge path).
vec3 edgeBasis(vec3 edge, vec3 s) {
  vec3 v = edge - s * dot(edge, s);
  return v / max(length(v), 1e-20);
}

// The path's factor, amplitude and (with withPower) its power in dBm, as the CPU's directPath,
// wallReflection and surfaceReflection with reflectionFactor and receiverPolarizationGain.
RadioPath evaluatePath(PathGeometry g, vec3 to, bool withPower) {
  vec3 from = emitterPoint();
  int legs = g.direct ? 1 : 2;
  vec3 legFrom[2] = vec3[2](from, g.point);
  vec3 legTo[2] = vec3[2](g.direct ? to : g.point, to);
  float pathLength = g.direct       ? length(to - from)
                     : g.diffracted ? float(double(g.legs.x) + double(g.legs.y))
                                    : length(g.point - from) + length(to - g.point);

  vec2 rTE = vec2(1.0, 0.0), rTM = vec2(1.0, 0.0);
  if (g.diffracted) {
    rTE = g.ds;
    rTM = g.dh;
  } else if (!g.direct) {
    if (g.layered) {
      LayerStackResponse r = crossingCoefficients(g.wall, WallPointMaterial(0, 0.0, true),
                                                  pc.frequency, g.cosine, g.reverse);
      rTE = r.reflectionTE;
      rTM = r.reflectionTM;
    } else if (g.material == kIdealMetalMaterial) {
      rTE = vec2(-1.0, 0.0);
      rTM = vec2(1.0, 0.0);
    } else {
      vec2 row = kWallMaterials[clamp(g.material, 0, 4)];
      fresnelReflection(row.x, row.y, pc.frequency,
                        polarizedAntennas() ? g.cosine : clamp(g.cosine, 0.0, 1.0), rTE, rTM);
    }
  }
  float factor = 1.0;
  vec2 amplitude = vec2(1.0, 0.0);
  if (!polarizedAntennas()) {
    if (g.diffracted) {
      factor = (cnorm(rTE) + cnorm(rTM)) / 2.0;
    } else if (!g.direct) {
      factor = g.material == kIdealMetalMaterial
                   ? 1.0
                   : (cnorm(rTE) + cnorm(rTM)) / 2.0;
      if (!g.layered && g.material != kIdealMetalMaterial) factor = clamp(factor, 0.0, 1.0);
      amplitude = vec2(sqrt(factor), 0.0);
    }
  } else {
    vec3 ki = unitDirection(from, legTo[0]);
    Field e = emittedField(ki, g.diffracted ? g.legs.x : length(legTo[0] - from));
    for (int k = 0; k < legs; ++k) {
      e = fieldThroughWalls(e, legFrom[k], legTo[k], g.wall);
      if (k == 0 && !g.direct) {
        vec3 kr = unitDirection(g.point, to);
        // Reflection: one s direction for both rays; diffraction: the edge-fixed bases.
        vec3 sIn = g.diffracted ? edgeBasis(g.normal, ki) : perpendicularDirection(ki, g.normal);
        vec3 sOut = g.diffracted ? edgeBasis(g.normal, kr) : sIn;
        vec3 pIn = cross(sIn, ki);
        vec3 pOut = cross(sOut, kr);
        e = turnField(e, sIn, pIn, sOut, pOut, rTE, rTM);
      }
    }
    vec3 r = receiverAxis();
    vec2 a = axisComponent(r, e);
    float gain = dipoleFieldFactor(pc.receiverHalfWave != 0.0,
                                   dot(r, unitDirection(legFrom[legs - 1], to)));
    amplitude = a * gain;
    factor = cnorm(a) * gain * gain;
  }
  if (!g.direct && !g.diffracted && !(factor > kMinReflectionFactor)) return noPath();
  RadioPath path = RadioPath(true, g.point, pathLength, -300.0, g.diffracted, amplitude);
  if (!withPower) return path;
  float loss = 0.0;
  for (int k = 0; k < legs; ++k) {
    loss += pathLoss(legFrom[k], legTo[k], g.wall, !polarizedAntennas());
  }
  path.power = pathBudget(pathLength) + dbOf(factor) - loss;
  return path;
}

// The CPU's duplicate rule: same diffracted flag, plan distance and height difference both
// strictly below 1e-4 m, against the paths already kept (the direct path is never compared).
// Paths within a few millimetres of one another; more than this many never meet there.
const int kMaxKeptPaths = 16;

bool isDuplicate(vec4 kept[kMaxKeptPaths], int count, vec3 point, bool diffracted) {
  for (int k = 0; k < count; ++k) {
    if ((kept[k].w != 0.0) != diffracted) continue;
    vec2 d = kept[k].xy - point.xy;
    if (sqrt(d.x * d.x + d.y * d.y) < kDuplicateDistance &&
        abs(kept[k].z - point.z) < kDuplicateDistance) {
      return true;
    }
  }
  return false;
}

// The path of reflector `target` (-1: the direct path; with `diffracted`, the edge path of
// screen `target`) when the CPU's list keeps it, else an invalid path. Reflections are compared
// with the earlier reflections, edge paths with the edge paths of the earlier screens. The list
// before it is rebuilt from the paths near it only: an earlier path can change whether this one
// is kept only through a chain of duplicates, each link shorter than 1e-4 m, and the chain has
// fewer links than there are paths before this one.
RadioPath keptPath(int target, vec3 to, bool diffracted) {
  vec4 kept[kMaxKeptPaths];
  int count = 0;
  RadioPath p = noPath();
  float nearRadius = float(2 * target + 3) * kDuplicateDistance * 1.01;
  for (int step = 0; step <= max(target, 0); ++step) {
    int j = step == 0 ? target : step - 1;
    PathGeometry g = j < 0        ? directGeometry()
                     : diffracted ? edgeGeometry(j, to)
                                  : reflectionGeometry(j, to);
    if (step > 0 && g.valid &&
        !(length(g.point.xy - p.point.xy) < nearRadius && abs(g.point.z - p.point.z) < nearRadius)) {
      g.valid = false;  // too far to matter
    }
    RadioPath q = g.valid ? evaluatePath(g, to, step == 0) : noPath();
    if (step == 0) {
      p = q;
      if (!p.valid || target < 0) return p;
      continue;
    }
    if (q.valid && !isDuplicate(kept, count, q.point, false) && count < kMaxKeptPaths) {
      kept[count++] = vec4(q.point, 0.0);
    }
  }
  return isDuplicate(kept, count, p.point, false) ? noPath() : p;
}

#endif
