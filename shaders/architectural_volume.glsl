#version 450
#extension GL_GOOGLE_include_directive : require
#include "physical_constants.glsl"
// The architectural volume, one thread per cell (the formulas of
// src/render/architectural_volume.cpp): "CacheVolume" writes each cell's record with its direct
// path, "CacheSecondaryVolume" adds the path of one reflector pass when it is among the seven
// strongest, "AnimateVolume" turns the records into the cells' particles at the wave time.
// Bindings: uniform block 0 PropagationConstants and storage 0, 1, 3, 4, 5 (the cache kernels,
// see propagation_bindings.glsl); uniform block 1 ParticleConstants (CacheVolume, AnimateVolume);
// uniform block 3 VolumeParameters; storage 2 the particle storage (AnimateVolume); storage 6 the
// path cache.

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

#include "particle_records.glsl"

#if defined(ENTRY_CacheVolume) || defined(ENTRY_CacheSecondaryVolume)
#include "propagation_bindings.glsl"
#include "ray_paths.glsl"
#endif

// Twin of ArchitecturalParameters: cells along plan x, plan y, height and the cache base; wave
// spacing (m), opacity, time (ns); the box (plan x, plan y, height).
layout(std140, binding = 3) uniform VolumeParameters {
  uvec4 cells;
  vec4 wave;
  vec4 boxMin;
  vec4 boxMax;
} volume;

// Twin of ArchitecturalRecord, 80 bytes: centre, particle size (0 inside solid matter), then
// (level dBm, arrival ns) of the direct path and seven secondary ones.
struct CacheRecord {
  float x, y, h, size;
  vec2 paths[8];
};

#ifdef ENTRY_AnimateVolume
layout(std430, binding = 6) readonly buffer PathCache { CacheRecord records[]; };
#else
layout(std430, binding = 6) buffer PathCache { CacheRecord records[]; };
#endif

const float kEmptySlotDbm = -300.0;

uint cellCount() { return volume.cells.x * volume.cells.y * volume.cells.z; }

bool flattened() { return volume.cells.x == 1u || volume.cells.y == 1u || volume.cells.z == 1u; }

#if defined(ENTRY_CacheVolume) || defined(ENTRY_CacheSecondaryVolume)
float arrivalNs(float lengthM) { return lengthM / kSpeedOfLightMPerNs; }
#endif

#ifdef ENTRY_CacheVolume
const float kSizeOfEdge = 0.95;
const float kMinWallHalfThicknessM = 0.01;

vec3 cellCentre(uint i) {
  uvec3 index = uvec3(i % volume.cells.x, (i / volume.cells.x) % volume.cells.y,
                      i / (volume.cells.x * volume.cells.y));
  vec3 lo = volume.boxMin.xyz;
  vec3 hi = volume.boxMax.xyz;
  return lo + (vec3(index) + 0.5) * (hi - lo) / vec3(volume.cells.xyz);
}

float cellParticleSize() {
  vec3 e = (volume.boxMax.xyz - volume.boxMin.xyz) / vec3(volume.cells.xyz);
  float edge = min(e.x, min(e.y, e.z));
  if (volume.cells.z == 1u) {
    edge = min(e.x, e.y);
  } else if (volume.cells.x == 1u) {
    edge = min(e.y, e.z);
  } else if (volume.cells.y == 1u) {
    edge = min(e.x, e.z);
  }
  return kSizeOfEdge * edge;
}

// Inside a wall outside its open passages, or inside a piece of furniture of the field.
bool insideSolidMatter(vec3 p) {
  for (int i = 0; i < pc.wallCount; ++i) {
    vec2 a = wallA(i);
    vec2 span = wallB(i) - a;
    float lengthSquared = dot(span, span);
    if (!(lengthSquared > 0.0)) continue;
    vec2 d = p.xy - a;
    float along = dot(d, span) / lengthSquared;
    if (!(along >= 0.0 && along <= 1.0)) continue;
    float across = abs(span.x * d.y - span.y * d.x) / sqrt(lengthSquared);
    if (!(across <= max(walls[i].thickness / 2.0, kMinWallHalfThicknessM))) continue;
    if (!(p.z < walls[i].height)) continue;
    if (materialAt(i, along, p.z).material >= 0) return true;
  }
  for (int i = 0; i < furniture.length(); ++i) {
    FurnitureRecord o = furniture[i];
    if ((o.flags & 1) == 0) continue;
    vec2 local = toLocal(o, p.xy);
    if (local.x >= o.x && local.x <= o.x + o.width && local.y >= o.y && local.y <= o.y + o.depth &&
        p.z >= o.elevation && p.z <= o.top) {
      return true;
    }
  }
  return false;
}

void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= cellCount()) return;
  vec3 c = cellCentre(i);
  CacheRecord record;
  record.x = c.x;
  record.y = c.y;
  record.h = c.z;
  record.size = 0.0;
  for (int k = 0; k < 8; ++k) record.paths[k] = vec2(kEmptySlotDbm, 0.0);
  if (!insideSolidMatter(c)) {
    record.size = cellParticleSize();
    if (particle.directOn != 0) {
      RadioPath path = evaluatePath(directGeometry(), c, true);
      if (path.valid) record.paths[0] = vec2(path.power, arrivalNs(path.pathLength));
    }
  }
  records[volume.cells.w + i] = record;
}
#endif

#ifdef ENTRY_CacheSecondaryVolume
// The reflector of this dispatch is pc.passIndex and its pass pc.passCode: pass 1 is an RF
// screen's path over its top edge to the emitter's own side; across the screen, pass 0 gives the
// edge path in place of the reflection, as the CPU's reflection test does.
void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= cellCount()) return;
  uint slot = volume.cells.w + i;
  CacheRecord record = records[slot];
  if (!(record.size > 0.0)) return;
  vec3 c = vec3(record.x, record.y, record.h);
  int reflector = pc.passIndex;
  vec2 s = emitterPoint().xy;
  bool screen = reflector < pc.wallCount && walls[reflector].screen != 0;
  bool sameSide = screen && planSide(reflector, s) * planSide(reflector, c.xy) > 0.0;
  PathGeometry g;
  if (pc.passCode == 1) {
    if (!sameSide) return;
    g = edgeGeometry(reflector, c);
  } else {
    g = screen && !sameSide ? edgeGeometry(reflector, c) : reflectionGeometry(reflector, c);
  }
  if (!g.valid) return;
  RadioPath path = evaluatePath(g, c, true);
  if (!path.valid) return;
  int weakest = 1;
  for (int k = 2; k < 8; ++k) {
    if (record.paths[k].x < record.paths[weakest].x) weakest = k;
  }
  if (path.power > record.paths[weakest].x) {
    records[slot].paths[weakest] = vec2(path.power, arrivalNs(path.pathLength));
  }
}
#endif

#ifdef ENTRY_AnimateVolume
layout(std430, binding = 2) writeonly buffer ParticleStorage { ParticleSprite particles[]; };

const float kFloorDbm = -120.0;
const float kCeilingDbm = 40.0;
const float kCrestFloor = 0.04;
const float kCrestPhasePerNsM = kTwoPi * kSpeedOfLightMPerNs;  // rad per ns and metre
const float kSectionCrestFloor = 0.18;
const float kSectionFactor = 0.9;
const float kVolumeFactor = 0.3;

void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= cellCount()) return;
  uint slot = volume.cells.w + i;
  CacheRecord record = records[slot];
  float t = volume.wave.z;
  float power = 0.0;
  float crests = 0.0;
  for (int k = 0; k < 8; ++k) {
    vec2 path = record.paths[k];
    if (path.y > t || !(path.x > kFloorDbm)) continue;
    float mw = pow(10.0, min(max(path.x, kFloorDbm), kCeilingDbm) / 10.0);
    float wave = (1.0 + cos(kCrestPhasePerNsM * (t - path.y) / volume.wave.x)) / 2.0;
    float crest = kCrestFloor + (1.0 - kCrestFloor) * (wave * wave) * (wave * wave);
    power += mw;
    crests += mw * crest;
  }
  if (!(record.size > 0.0) || power == 0.0) {
    particles[slot] = ParticleSprite(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    return;
  }
  float f = clamp((10.0 * log2(power) * 0.30102999566 + 95.0) / 65.0, 0.0, 1.0);
  vec3 colour = particle.emitterColour != 0 ? kPalette[min(particle.emitterColour - 1, 7)]
                                            : vec3(0.12 + 0.1 * f, 0.5 + 0.5 * f, 1.0 - 0.28 * f);
  float q = crests / power;
  float factor = kVolumeFactor;
  if (flattened()) {
    q = kSectionCrestFloor + (1.0 - kSectionCrestFloor) * q;
    factor = kSectionFactor;
  }
  float alpha = q * particle.emitterWeight * volume.wave.y * factor * pow(f, 1.4);
  particles[slot] = ParticleSprite(record.x, record.h, record.y, record.size, colour.r, colour.g,
                                   colour.b, alpha, 0.0, 0.0, 0.0, 0.0);
}
#endif
