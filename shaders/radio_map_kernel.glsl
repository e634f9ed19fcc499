// The 3D radio map build: one thread per cell of the tile; the item kind in the map constants
// says what the dispatch adds. Shared by "BuildRadioMap" and "BuildRadioMapReference".
// Bindings: uniform 0 propagation block, 3 map constants; storage 0, 1, 3, 4, 5 geometry and
// pattern (propagation_bindings.glsl), 7 working tile; images 4 flags (rgba8, packed) or four
// floats (rgba32f, binding 5), 7 values (r32f, packed); samplers 6 coarse flags or four floats,
// 8 coarse values (packed). With GEOMETRY_BOUNDS ("BuildRadioMap"): storage 9 geometry bounds,
// uniform 5 geometry configuration. Indirect work: storage 6 active cells, 8 dispatch arguments.
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

#include "propagation_bindings.glsl"
#include "ray_paths.glsl"

layout(std140, binding = 3) uniform MapConstants {
  uint cellsX;
  uint cellsY;
  uint cellsZ;
  uint firstCell;
  float gridLowX;
  float gridLowY;
  float gridLowZ;
  uint tileCount;
  float gridHighX;
  float gridHighY;
  float gridHighZ;
  uint itemKind;
  float refine;
  float spreadThresholdDb;
  float indirect;
  float packedFormat;
  float focusLowX;
  float focusLowY;
  float mapZero0;
  float focusRegion;
  float focusHighX;
  float focusHighY;
  float mapZero1;
  float mapZero2;
};

layout(std430, binding = 7) buffer WorkingTile { vec4 tileRecords[]; };
// Indirect work: the tile positions of the cells to compute, and their count followed by the
// group counts of the indirect dispatches.
layout(std430, binding = 6) buffer ActiveCells { uint activeCells[]; };
layout(std430, binding = 8) buffer DispatchArguments {
  uint activeCount;
  uint groupsX;
  uint groupsY;
  uint groupsZ;
};
layout(rgba8, binding = 4) uniform writeonly image3D passFlags;
layout(rgba32f, binding = 5) uniform writeonly image3D passTexels;
layout(r32f, binding = 7) uniform writeonly image3D passValues;
layout(binding = 6) uniform sampler3D coarseFlags;
layout(binding = 8) uniform sampler3D coarseValues;

#ifdef GEOMETRY_BOUNDS
// Plan boxes (min x, min y, max x, max y): walls, objects, then their groups of eight.
layout(std430, binding = 9) readonly buffer GeometryBounds { vec4 bounds[]; };
layout(std140, binding = 5) uniform GeometryConfiguration {
  uint groupCulling;
  uint elementCulling;
  uint firstWallGroup;
  uint firstObjectGroup;
};

bool boxHolds(uint record, vec2 p) {
  vec4 b = bounds[record];
  return p.x >= b.x && p.y >= b.y && p.x <= b.z && p.y <= b.w;
}
#endif

const uint kClassify = 0u;
const uint kDirect = 1u;
const uint kReflection = 2u;
const uint kScreenEdge = 3u;
const uint kCoherent = 4u;
const uint kFinish = 5u;
const uint kArguments = 6u;

const float kStateSolid = 0.0;
const float kStateCompute = 1.0;
const float kStateCopied = 2.0;

vec3 gridLow() { return vec3(gridLowX, gridLowY, gridLowZ); }
vec3 gridHigh() { return vec3(gridHighX, gridHighY, gridHighZ); }

// (value, written, valid, computed) of the coarse map, trilinear as the readers take it.
vec4 coarseSample(vec3 p) {
  vec3 t = (p - gridLow()) / (gridHigh() - gridLow());
  vec4 s = textureLod(coarseFlags, t, 0.0);
  if (packedFormat > 0.5) s.x = textureLod(coarseValues, t, 0.0).x;
  return s;
}

bool complete(vec4 s) { return s.y >= 0.999 && s.z >= 0.999; }

float wallProjection(WallRecord w, vec2 p, out float distance) {
  vec2 a = vec2(w.ax, w.ay);
  vec2 ab = vec2(w.bx, w.by) - a;
  float t = dot(p - a, ab) / dot(ab, ab);
  distance = length(p - (a + clamp(t, 0.0, 1.0) * ab));
  return t;
}

bool insideWall(int i, vec3 p) {
  WallRecord w = walls[i];
  if (w.height < p.z) return false;
  vec2 ab = vec2(w.bx - w.ax, w.by - w.ay);
  float length2 = dot(ab, ab);
  if (length2 < 1e-10) return false;
  float distance;
  float t = wallProjection(w, p.xy, distance);
  if (t < 0.0 || t > 1.0 || distance > w.thickness / 2.0) return false;
  int last = i + 1 < pc.wallCount ? walls[i + 1].firstOpening : pc.openingCount;
  float along = sqrt(length2);
  for (int k = w.firstOpening; k < last; ++k) {
    OpeningRecord o = openings[k];
    if (abs(t - o.center) * along <= o.width / 2.0 + 1e-5 && o.bottom - 1e-5 <= p.z &&
        p.z <= o.bottom + o.height + 1e-5) {
      return o.material != -1;
    }
  }
  return w.material != -1;
}

vec2 objectLocal(FurnitureRecord o, vec2 p) {
  vec2 centre = vec2(o.x + o.width / 2.0, o.y + o.depth / 2.0);
  vec2 d = p - centre;
  float c = cos(o.yawRadians), s = sin(o.yawRadians);
  return vec2(c * d.x + s * d.y, -s * d.x + c * d.y);
}

bool insideObject(int i, vec3 p, float grow) {
  FurnitureRecord o = furniture[i];
  if ((o.flags & 1) == 0) return false;
  if (p.z < o.elevation - grow || (grow == 0.0 ? p.z >= o.top : p.z > o.top + grow)) {
    return false;
  }
  vec2 q = abs(objectLocal(o, p.xy));
  return q.x <= o.width / 2.0 + grow && q.y <= o.depth / 2.0 + grow;
}

bool solid(vec3 p) {
#ifdef GEOMETRY_BOUNDS
  // A group of eight whose box misses the point is skipped whole: the boxes are grown, so a
  // point on an element's edge is never culled.
  bool wallGroups = groupCulling != 0u && pc.wallCount >= 16;
  bool objectGroups = groupCulling != 0u && pc.clutterCount >= 16;
#endif
  for (int i = 0; i < pc.wallCount; ++i) {
#ifdef GEOMETRY_BOUNDS
    if (wallGroups && i % 8 == 0 && !boxHolds(firstWallGroup + uint(i / 8), p.xy)) {
      i += 7;
      continue;
    }
    if (elementCulling != 0u && !boxHolds(uint(i), p.xy)) continue;
#endif
    if (insideWall(i, p)) return true;
  }
  for (int i = 0; i < pc.clutterCount; ++i) {
#ifdef GEOMETRY_BOUNDS
    if (objectGroups && i % 8 == 0 && !boxHolds(firstObjectGroup + uint(i / 8), p.xy)) {
      i += 7;
      continue;
    }
#endif
    if (insideObject(i, p, 0.0)) return true;
  }
  return false;
}

bool needsRefinement(vec3 p) {
  vec4 centre = coarseSample(p);
  if (!complete(centre)) return true;
  if (focusRegion > 0.5) {
    return p.x >= focusLowX && p.x <= focusHighX && p.y >= focusLowY && p.y <= focusHighY;
  }
  vec3 coarseCell = (gridHigh() - gridLow()) / vec3(textureSize(coarseFlags, 0));
  float lowest = 10.0 * log10f(max(centre.x, 1e-30));
  float highest = lowest;
  for (int k = 0; k < 6; ++k) {
    vec3 e = vec3(0.0);
    e[k / 2] = (k % 2 == 0 ? 1.0 : -1.0) * coarseCell[k / 2];
    vec4 s = coarseSample(p + e);
    if (!complete(s)) return true;
    float l = 10.0 * log10f(max(s.x, 1e-30));
    lowest = min(lowest, l);
    highest = max(highest, l);
  }
  if (highest - lowest > spreadThresholdDb) return true;
  float reach = 2.0 * length(coarseCell);
  for (int i = 0; i < pc.wallCount; ++i) {
    WallRecord w = walls[i];
    float distance;
    wallProjection(w, p.xy, distance);
    if (distance < w.thickness / 2.0 + reach && p.z <= w.height + reach) return true;
  }
  for (int i = 0; i < pc.clutterCount; ++i) {
    if (insideObject(i, p, reach)) return true;
  }
  return false;
}

// The interaction of reflector j in a path item: the direct path (kind 1); its reflection, or,
// for an RF screen between the emitter and p, its edge path (kind 2); the edge path of an RF
// screen with both strictly on one side (kind 3).
PathGeometry itemGeometry(uint kind, int j, vec3 p) {
  if (kind == kDirect) return directGeometry();
  bool screen = j < pc.wallCount && walls[j].screen != 0;
  float side = screen ? planSide(j, emitterPoint().xy) * planSide(j, p.xy) : 0.0;
  if (kind == kScreenEdge) return screen && side > 0.0 ? edgeGeometry(j, p) : noGeometry();
  return screen && side <= 0.0 ? edgeGeometry(j, p) : reflectionGeometry(j, p);
}

// The item's path at p, dropped when the same item of an earlier reflector gives a valid path
// whose interaction point lies within 1e-4 m of its own. Step 0 is the item itself, so that the
// path evaluation is compiled once.
RadioPath itemPath(uint kind, int target, vec3 p) {
  RadioPath path = noPath();
  for (int step = 0; step <= max(target, 0); ++step) {
    int j = step == 0 ? target : step - 1;
#ifdef GEOMETRY_BOUNDS
    if (step > 0 && elementCulling != 0u && j < pc.wallCount && !boxHolds(uint(j), path.point.xy)) {
      continue;
    }
#endif
    PathGeometry g = itemGeometry(kind, j, p);
    if (step > 0 && !(g.valid && length(g.point - path.point) < kDuplicateDistance)) continue;
    RadioPath q = g.valid ? evaluatePath(g, p, step == 0) : noPath();
    if (step == 0) {
      path = q;
      if (!path.valid || kind == kDirect) return path;
    } else if (q.valid) {
      return noPath();
    }
  }
  return path;
}

void main() {
  uint position = gl_GlobalInvocationID.x;
  bool indirectWork = indirect > 0.5;
  if (itemKind == kArguments) {
    if (position == 0u) {
      groupsX = (activeCount + 63u) / 64u;
      groupsY = 1u;
      groupsZ = 1u;
    }
    return;
  }
  if (indirectWork && itemKind >= kDirect && itemKind <= kCoherent) {
    if (position >= activeCount) return;
    position = activeCells[position];
  }
  if (position >= tileCount) return;
  uint c = firstCell + position;
  uvec3 cell = uvec3(c % cellsX, (c / cellsX) % cellsY, c / (cellsX * cellsY));
  vec3 p = gridLow() + (vec3(cell) + 0.5) * (gridHigh() - gridLow()) /
                           vec3(float(cellsX), float(cellsY), float(cellsZ));
  vec4 record = tileRecords[position];
  if (itemKind == kClassify) {
    float state = kStateCompute;
    if (solid(p)) {
      state = kStateSolid;
    } else if (refine > 0.5 && !needsRefinement(p)) {
      state = kStateCopied;
    }
    tileRecords[position] = vec4(state == kStateCopied ? coarseSample(p).x : 0.0, 0.0, 0.0, state);
    if (indirectWork && state == kStateCompute) activeCells[atomicAdd(activeCount, 1u)] = position;
    return;
  }
  if (itemKind == kFinish) {
    vec4 texel = record.w == kStateSolid  ? vec4(0.0, 1.0, 0.0, 0.0)
                 : record.w == kStateCopied ? vec4(record.x, 1.0, 1.0, 0.0)
                                            : vec4(record.x, 1.0, 1.0, 1.0);
    if (packedFormat > 0.5) {
      imageStore(passValues, ivec3(cell), vec4(texel.x, 0.0, 0.0, 0.0));
      imageStore(passFlags, ivec3(cell), vec4(0.0, texel.yzw));
    } else {
      imageStore(passTexels, ivec3(cell), texel);
    }
    return;
  }
  if (record.w != kStateCompute) return;
  if (itemKind == kCoherent) {
    tileRecords[position] = vec4(record.x + cnorm(record.yz), 0.0, 0.0, record.w);
    return;
  }
  if (itemKind == kDirect) record.yz = vec2(0.0);
  RadioPath path = itemPath(itemKind, itemKind == kDirect ? -1 : pc.passIndex, p);
  if (path.valid) {
    if (coherentPaths()) {
      record.yz += pathPhasor(path);
    } else {
      record.x += exp2(path.power * 0.33219281);
    }
  }
  tileRecords[position] = record;
}
