#version 450
#extension GL_GOOGLE_include_directive : require
#include "physical_constants.glsl"
// The wave particles. "Generate" places and colours the front particles of one emitter at one
// pulse age, thread i writing record first slot + i (the formula of src/render/wave_particles.cpp);
// "SpriteVS" and "SpritePS" draw records of the storage as screen-facing discs or vertical
// ribbons, six vertices per instance and one instance per record.
// Bindings: uniform block 0 PropagationConstants and storage 0, 1, 3, 4, 5 (Generate, see
// propagation_bindings.glsl); uniform block 1 ParticleConstants (Generate, SpriteVS; with the
// storage record in particle_records.glsl); uniform block 2 SceneConstants (SpriteVS, SpritePS);
// storage 2 the particle storage.

#if defined(ENTRY_Generate) || defined(ENTRY_SpriteVS)
#include "particle_records.glsl"
#endif

#ifdef ENTRY_Generate
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

#include "propagation_bindings.glsl"
#include "ray_paths.glsl"

layout(std430, binding = 2) writeonly buffer ParticleStorage { ParticleSprite particles[]; };

const float kGoldenAngle = 2.399963;
const float kLowestParticleM = 0.03;
const float kOpenTopM = 3.0;
const float kOpenBandHeightM = 2.94;
const float kBandFloorM = 0.03;
const float kFloorDbm = -95.0;

const vec3 kDiffractedColour = vec3(0.72, 0.42, 1.0);
const vec3 kReflectedColour = vec3(0.22, 0.72, 1.0);
const vec3 kDirectColour = vec3(1.0, 0.69, 0.22);
const vec3 kObstructedColour = vec3(1.0, 0.38, 0.14);

const int kDirect = 0;
const int kReflected = 1;
const int kDiffracted = 2;

// The top edge of a screen wall: start, unit direction u, n = (-u.y, u.x), height, length, and the
// emitter's position along it and distance from it.
struct EdgeFrame {
  vec2 a;
  vec2 u;
  vec2 n;
  float top;
  float len;
  float sigma;
  float rho;
};

EdgeFrame edgeFrame(int i, vec3 s) {
  EdgeFrame e;
  e.a = wallA(i);
  vec2 span = wallB(i) - e.a;
  e.len = length(span);
  e.u = span / e.len;
  e.n = vec2(-e.u.y, e.u.x);
  e.top = walls[i].height;
  e.sigma = dot(s.xy - e.a, e.u);
  float side = dot(s.xy - e.a, e.n);
  float rise = e.top - s.z;
  e.rho = sqrt(side * side + rise * rise);
  return e;
}

// The point at azimuth az of the front of radius R bent over the edge: bands off on the sphere at
// vertical cosine zc (horizontal radius r), bands on at height z.
bool diffractedPoint(EdgeFrame f, float R, float zc, float r, float az, bool bands, float z,
                     out vec3 point) {
  float e;
  float q;
  float w;
  float height = z;
  point = vec3(0.0);
  if (!bands) {
    e = R * zc;
    q = r - f.rho;
    if (!(q > 0.0)) return false;
    w = q * sin(az);
    height = f.top - q * cos(az);
  } else {
    float dz = f.top - z;
    float reach = abs(dz) + f.rho;
    if (!(reach < R)) return false;
    e = cos(az) * sqrt(R * R - reach * reach);
    q = sqrt(max(R * R - e * e, 0.0)) - f.rho;
    w = sqrt(max(q * q - dz * dz, 0.0));
    if (sin(az) < 0.0) w = -w;
  }
  float along = f.sigma + e * f.rho / (q + f.rho);
  if (!(along >= 0.0 && along <= f.len)) return false;
  point = vec3(f.a + (f.sigma + e) * f.u + w * f.n, height);
  return true;
}

void main() {
  int i = int(gl_GlobalInvocationID.x);
  if (i >= particle.particleCount) return;
  int slot = particle.firstSlot + i;
  particles[slot] = ParticleSprite(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);

  bool horizontal = pc.horizontalSurfaces != 0;
  int kind = kDirect;
  int j = -1;
  int n = particle.directCount;
  int k = i;
  if (i < particle.directCount) {
    if (particle.directOn == 0) return;
  } else {
    if (particle.perReflectorCount <= 0) return;
    kind = kReflected;
    j = (i - particle.directCount) / particle.perReflectorCount;
    k = (i - particle.directCount) % particle.perReflectorCount;
    n = particle.perReflectorCount;
    bool reflector = j < pc.wallCount || (horizontal && j < pc.wallCount + 2);
    if (particle.reflections == 0 || !reflector) return;
  }
  if (!(particle.age > 0.0)) return;

  float R = kSpeedOfLightMPerNs * particle.age;
  float C = pc.surfaceHeight;
  vec3 s = emitterPoint();
  bool isWall = j >= 0 && j < pc.wallCount;
  bool screen = isWall && walls[j].screen != 0;
  if (screen) {
    if (k % 2 == 0) {
      kind = kDiffracted;
      n = (n + 1) / 2;
    } else {
      n = n / 2;
    }
    k /= 2;
  }

  vec3 centre = s;
  if (kind == kReflected) {
    if (!isWall) {
      bool floor_ = j == pc.wallCount;
      float d = floor_ ? s.z : C - s.z;
      if (!(d > 0.0 && d < R)) return;
      centre.z = floor_ ? -s.z : 2.0 * C - s.z;
    } else {
      vec2 a = wallA(j);
      vec2 span = wallB(j) - a;
      vec2 m = vec2(-span.y, span.x) / length(span);
      if (dot(s.xy - a, m) < 0.0) m = -m;
      float offset = screen ? 0.0 : walls[j].thickness / 2.0;
      float d = dot(s.xy - (a + offset * m), m);
      if (!(d > 0.0 && d < R)) return;
      centre = vec3(s.xy - 2.0 * d * m, s.z);
    }
  }

  bool bands = particle.bands > 0.5;
  float zc;
  float az;
  float z = 0.0;
  float h0 = 0.0;
  int layerSize = 1;
  if (bands) {
    float H = horizontal ? max(C - 0.06, 0.001) : kOpenBandHeightM;
    float v = clamp(particle.verticalSpacing, 0.05, 0.75);
    int L = min(max(1, int(ceil(H / v))), max(1, n / 12));
    int l = min(k * L / n, L - 1);
    int start = (l * n + L - 1) / L;
    int end = ((l + 1) * n + L - 1) / L;
    layerSize = max(1, end - start);
    float step = H / float(L);
    z = (float(l) + 0.5) * step + kBandFloorM;
    zc = (z - centre.z) / R;
    if (!(abs(zc) < 1.0)) return;
    az = kTwoPi * float(k - start) / float(layerSize);
    h0 = min(0.48 * step, 0.075);
  } else {
    zc = 1.0 - 2.0 * (float(k) + 0.5) / float(n);
    az = kGoldenAngle * float(k);
  }
  float r = R * sqrt(max(1.0 - zc * zc, 0.0));

  vec3 p;
  EdgeFrame edge;
  if (kind == kDiffracted) {
    edge = edgeFrame(j, s);
    if (!diffractedPoint(edge, R, zc, r, az, bands, z, p)) return;
  } else {
    p = vec3(centre.x + r * cos(az), centre.y + r * sin(az), centre.z + R * zc);
  }
  if (kind == kReflected && screen && !(planSide(j, s.xy) * planSide(j, p.xy) > 0.0)) return;
  float top = horizontal ? C : kOpenTopM;
  if (p.z < kLowestParticleM || p.z > top) return;
  if (!(p.x >= pc.boundsLowX && p.x <= pc.boundsHighX && p.y >= pc.boundsLowY &&
        p.y <= pc.boundsHighY)) {
    return;
  }

  // One path evaluation for every kind, so that the wall and field code is inlined once.
  PathGeometry g = kind == kDirect      ? directGeometry()
                   : kind == kDiffracted ? edgeGeometry(j, p)
                                         : reflectionGeometry(j, p);
  if (!g.valid) return;
  RadioPath path = evaluatePath(g, p, true);
  if (!path.valid) return;
  if (screen && abs(path.pathLength - R) > 0.001) return;
  float level = path.power;
  if (!(level > kFloorDbm)) return;
  // The direct path's obstruction loss: its budget and antenna gain less its power.
  bool obstructed = kind == kDirect &&
                    pathBudget(path.pathLength) + dbOf(cnorm(path.amplitude)) - level > 1.0;
  float t = clamp((level + 95.0) / 65.0, 0.0, 1.0);

  float size = particle.particleSize *
               (bands ? clamp(0.72 * kTwoPi * r / float(layerSize), 0.025, 0.45)
                      : 0.075 + 0.04 * t);
  vec3 colour = kind == kDiffracted ? kDiffractedColour
                : kind == kReflected ? kReflectedColour
                : obstructed         ? kObstructedColour
                                     : kDirectColour;
  if (particle.emitterColour != 0) colour = kPalette[min(particle.emitterColour - 1, 7)];
  float alpha = 0.85 * particle.emitterWeight * pow(t, 1.6);
  vec3 spanVector = vec3(0.0);
  float halfHeight = 0.0;
  if (bands) {
    vec2 tangent = vec2(-sin(az), cos(az));
    vec3 q;
    if (kind == kDiffracted && diffractedPoint(edge, R, zc, r, az + 0.001, bands, z, q)) {
      vec2 d = q.xy - p.xy;
      float len = length(d);
      if (len > 0.0) tangent = d / len;
    }
    spanVector = size * vec3(tangent.x, 0.0, tangent.y);
    halfHeight = particle.particleSize * h0;
  }
  particles[slot] = ParticleSprite(p.x, p.z, p.y, size, colour.r, colour.g, colour.b, alpha,
                                   spanVector.x, spanVector.y, spanVector.z, halfHeight);
}
#endif

#if defined(ENTRY_SpriteVS) || defined(ENTRY_SpritePS)
layout(std140, binding = 2) uniform SceneConstants {
  layout(row_major) mat4 viewProjection;
  vec4 modes;          // coverage shown, pass selector, x scale, y scale
  vec4 coverage;       // low dBm, range dB, scene palette, height slice shown
  vec4 viewDirection;  // toward the eye
  vec4 look;           // wave style, detailed materials, ambient depth, coverage palette
};
#endif

#ifdef ENTRY_SpriteVS
layout(std430, binding = 2) readonly buffer ParticleStorage { ParticleSprite particles[]; };

layout(location = 0) out vec2 corner;
layout(location = 1) flat out vec4 colourAlpha;
layout(location = 2) flat out float ribbon;

const vec2 kCorners[6] = vec2[6](vec2(-1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0),
                                 vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(1.0, -1.0));

void main() {
  ParticleSprite p = particles[particle.firstSlot + gl_InstanceID];
  vec2 c = kCorners[gl_VertexID];
  vec3 position = vec3(p.px, p.py, p.pz);
  if (p.halfHeight > 0.0) {
    vec3 q = position + c.x * vec3(p.sx, p.sy, p.sz) + vec3(0.0, c.y * p.halfHeight, 0.0);
    gl_Position = vec4(q, 1.0) * viewProjection;
  } else {
    // The disc's radius is `size` metres on screen.
    gl_Position = vec4(position, 1.0) * viewProjection;
    gl_Position.x += p.size * c.x * modes.z;
    gl_Position.y += p.size * c.y * modes.w;
  }
  corner = c;
  colourAlpha = vec4(p.r, p.g, p.b, p.alpha);
  ribbon = p.halfHeight > 0.0 ? 1.0 : 0.0;
}
#endif

#ifdef ENTRY_SpritePS
layout(location = 0) in vec2 corner;
layout(location = 1) flat in vec4 colourAlpha;
layout(location = 2) flat in float ribbon;

layout(location = 0) out vec4 outColour;

void main() {
  float a;
  if (ribbon > 0.5) {
    float w = clamp((abs(corner.x) - 0.65) / 0.35, 0.0, 1.0);
    float y2 = corner.y * corner.y;
    a = (1.0 - w * w * (3.0 - 2.0 * w)) * exp(-2.0 * y2) * (1.0 - y2);
  } else {
    float d = dot(corner, corner);
    if (d > 1.0) discard;
    a = (1.0 - d) * exp(-2.0 * d);
  }
  float shape = max(a, 0.0);
  float alpha = look.x < 0.5 ? clamp(0.78 * pow(shape, 1.2) * colourAlpha.a, 0.0, 1.0)
                             : clamp(1.15 * pow(shape, 0.8) * colourAlpha.a, 0.0, 1.0);
  // Premultiplied, for the particle blend.
  outColour = vec4(alpha * clamp(colourAlpha.rgb, 0.0, 1.0), alpha);
}
#endif
