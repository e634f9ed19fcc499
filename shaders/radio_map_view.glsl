#version 450
// Draws the 3D radio map over the scene: one full-screen triangle whose pixels march through the
// map's box up to the scene depth and composite the cells front to back (premultiplied alpha).
// Coarser, for a software rasterizer: MarchLayer marches one ray per block of B x B scene pixels
// (the block's middle pixel) into a layer, and Upsample blends the layer over the scene, each
// scene pixel from the layer pixels around it whose rays end about as far away as its own.
// Bindings: uniform block 4 = RadioMapViewConstants (192 bytes); samplers 7 fine flags (packed)
// or fine texels, 8 coarse flags or coarse texels, 9 scene depth, 10 fine values, 11 coarse values
// (10 and 11 packed only), 12 the layer (Upsample); image 0 the layer (MarchLayer).

#extension GL_GOOGLE_include_directive : require

#ifdef ENTRY_VS
#include "fullscreen_triangle.glsl"
#endif

#if defined(ENTRY_PS) || defined(ENTRY_MarchLayer) || defined(ENTRY_Upsample)
layout(std140, binding = 4) uniform RadioMapViewConstants {
  layout(row_major) mat4 inverseViewProjection;
  vec4 gridLow;
  vec4 gridHigh;
  float opacity;
  float minimumDbm;
  float coverageLow;
  float coverageRange;
  float sectionMode;
  float sectionPosition;
  float palette;
  float complete;
  vec4 zeros0;
  vec4 zeros1;
  float display;
  float thresholdDbm;
  float layerBlock;  // scene pixels per layer pixel side (MarchLayer, Upsample)
  float zero1;
  float packed;
  float cellSteps;
  float zero2;
  float zero3;
};

layout(binding = 9) uniform sampler2D sceneDepth;

// Renderer frame (x, up, z) to the grid's frame (x, y, height), at a point of the scene target
// (u, w from its top left) and a depth.
vec3 unprojectToGrid(vec2 at, float depth) {
  const vec4 h = vec4(2.0 * at.x - 1.0, 1.0 - 2.0 * at.y, depth, 1.0) * inverseViewProjection;
  const vec3 p = h.xyz / h.w;
  return p.xzy;
}

// The ray of the scene point `at` (grid frame, unit direction) and the stretch of it inside the
// map's box (or its section's slab) before the scene depth; exitT <= entry when it misses.
struct MapRay {
  vec3 near;
  vec3 d;
  float entry;
  float exitT;
};

MapRay mapRay(vec2 at, float depth) {
  MapRay ray;
  ray.near = unprojectToGrid(at, 0.0);
  ray.d = unprojectToGrid(at, depth) - ray.near;
  ray.entry = 0.0;
  ray.exitT = 0.0;
  const float rayEnd = length(ray.d);
  if (rayEnd < 1e-7) return ray;
  ray.d /= rayEnd;
  vec3 low = gridLow.xyz;
  vec3 high = gridHigh.xyz;
  const int section = int(sectionMode + 0.5);
  if (section >= 1 && section <= 3) {
    const int axis = section == 1 ? 2 : section - 2;
    const float extent = high[axis] - low[axis];
    const float centre = low[axis] + sectionPosition * extent;
    const float halfWidth = max(extent / 90.0, 0.008);
    low[axis] = centre - halfWidth;
    high[axis] = centre + halfWidth;
  }
  vec3 dir = ray.d;
  for (int a = 0; a < 3; ++a) {
    if (abs(dir[a]) < 1e-7) dir[a] = dir[a] < 0.0 ? -1e-7 : 1e-7;
  }
  const vec3 t0 = (low - ray.near) / dir;
  const vec3 t1 = (high - ray.near) / dir;
  const vec3 tNear = min(t0, t1);
  const vec3 tFar = max(t0, t1);
  ray.entry = max(0.0, max(tNear.x, max(tNear.y, tNear.z)));
  ray.exitT = min(rayEnd, min(tFar.x, min(tFar.y, tFar.z)));
  return ray;
}

// The scene pixel whose ray stands for layer pixel `layer`: the middle one of its block.
ivec2 blockPixel(ivec2 layer, ivec2 scene) {
  const int b = int(layerBlock + 0.5);
  return min(layer * b + b / 2, scene - 1);
}

vec2 pixelCentre(ivec2 pixel, ivec2 scene) { return (vec2(pixel) + 0.5) / vec2(scene); }
#endif

#if defined(ENTRY_PS) || defined(ENTRY_MarchLayer)
layout(binding = 7) uniform sampler3D fineFlags;
layout(binding = 8) uniform sampler3D coarseFlags;
layout(binding = 10) uniform sampler3D fineValues;
layout(binding = 11) uniform sampler3D coarseValues;

vec3 boxLow;
vec3 boxSize;

#include "radio_map_flags.glsl"

vec4 mapTexel(sampler3D flags, sampler3D values, vec3 t) {
  if (packed < 0.5) return textureLod(flags, t, 0.0);
  return vec4(textureLod(values, t, 0.0).x, blendedFlags(flags, t).yzw);
}

// value, written, valid, computed
vec4 sampleMap(vec3 p) {
  const vec3 t = (p - gridLow.xyz) / (gridHigh.xyz - gridLow.xyz);
  const vec4 s = mapTexel(fineFlags, fineValues, t);
  if (s.y < 0.999 && complete < 0.5) return mapTexel(coarseFlags, coarseValues, t);
  return s;
}

bool usable(vec4 s) { return s.y >= 0.999 && s.z >= 0.999; }

float level(float value) { return 10.0 * log(max(value, 1e-30)) / log(10.0); }

#include "coverage_ramp.glsl"

vec3 levelColour(float l) {
  return coverageRamp(clamp((l - coverageLow) / max(coverageRange, 1.0), 0.0, 1.0), palette);
}

// Steps along a ray, in cells, and the fewest steps of a ray. A layer pixel stands for a block of
// pixels several cells wide, so its ray samples more coarsely along too.
#ifdef ENTRY_MarchLayer
const float kStepCells = 1.5;
const float kMinSteps = 16.0;
#else
const float kStepCells = 0.65;
const float kMinSteps = 48.0;
#endif

// The map seen along the ray of the scene point `at` up to the scene depth.
vec4 marchRay(vec2 at, float depth) {
  const MapRay ray = mapRay(at, depth);
  if (ray.exitT <= ray.entry) return vec4(0.0);
  const vec3 near = ray.near;
  const vec3 d = ray.d;
  const float entry = ray.entry;
  const float exitT = ray.exitT;
  const int section = int(sectionMode + 0.5);

  const vec3 cells = vec3(textureSize(fineFlags, 0));
  const vec3 cell = (gridHigh.xyz - gridLow.xyz) / cells;
  float base = min(cell.x, min(cell.y, cell.z));
  if (cellSteps > 0.5) {
    const vec3 r = abs(d) / cell;
    base = 1.0 / max(r.x, max(r.y, r.z));
  }
  const int n = int(clamp(ceil((exitT - entry) / max(kStepCells * base, 0.0001)), kMinSteps, 512.0));
  const float s = (exitT - entry) / float(n);
  const bool sectioned = section >= 1 && section <= 3;
  const float a = 1.0 - exp(-opacity * s * (sectioned ? 70.0 : 1.2));
  const int mode = int(display + 0.5);

  vec3 sum = vec3(0.0);
  float alpha = 0.0;
  bool previousDrawable = false;
  float previousLevel = 0.0;
  float previousT = 0.0;
  for (int i = 0; i < n && alpha < 0.98; ++i) {
    const float t = entry + (float(i) + 0.5) * s;
    const vec4 m = sampleMap(near + t * d);
    if (!usable(m)) {
      previousDrawable = false;
      continue;
    }
    const float l = level(m.x);
    vec3 c;
    if (mode == 1) {
      if (l >= thresholdDbm) continue;
      c = vec3(0.98, 0.35, 0.2);
    } else if (mode == 2) {
      const bool crossing =
          previousDrawable && (previousLevel - thresholdDbm) * (l - thresholdDbm) <= 0.0;
      const float lastLevel = previousLevel;
      const float lastT = previousT;
      previousDrawable = true;
      previousLevel = l;
      previousT = t;
      if (crossing) {
        float ta = lastT, tb = t;
        float la = lastLevel - thresholdDbm;
        bool abandoned = false;
        for (int k = 0; k < 7; ++k) {
          const float tm = 0.5 * (ta + tb);
          const vec4 mm = sampleMap(near + tm * d);
          if (!usable(mm)) {
            abandoned = true;
            break;
          }
          const float lm = level(mm.x) - thresholdDbm;
          if (la * lm <= 0.0) {
            tb = tm;
          } else {
            ta = tm;
            la = lm;
          }
        }
        if (abandoned) continue;
        const vec3 p = near + 0.5 * (ta + tb) * d;
        vec3 g;
        for (int k = 0; k < 3; ++k) {
          vec3 e = vec3(0.0);
          e[k] = cell[k];
          g[k] = (log(max(sampleMap(p + e).x, 1e-30)) - log(max(sampleMap(p - e).x, 1e-30))) /
                 (2.0 * cell[k]);
        }
        const vec3 normal = g / max(length(g), 1e-10);
        const float b = min(opacity + 0.25, 0.95);
        return vec4(b * (0.55 + 0.45 * abs(dot(normal, d))) * levelColour(thresholdDbm), b);
      }
      if (!sectioned || abs(l - thresholdDbm) > 0.75) continue;
      c = levelColour(l);
    } else {
      if (l < minimumDbm) continue;
      c = levelColour(l);
    }
    sum += (1.0 - alpha) * a * c;
    alpha += (1.0 - alpha) * a;
  }
  return vec4(sum, alpha);
}
#endif

#ifdef ENTRY_PS
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

void main() { colour = marchRay(uv, texelFetch(sceneDepth, ivec2(gl_FragCoord.xy), 0).x); }
#endif

#ifdef ENTRY_MarchLayer
layout(local_size_x = 8, local_size_y = 8) in;
layout(rgba16f, binding = 0) uniform writeonly image2D layer;

void main() {
  const ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(pixel, imageSize(layer)))) return;
  const ivec2 scene = textureSize(sceneDepth, 0);
  const ivec2 source = blockPixel(pixel, scene);
  imageStore(layer, pixel,
             marchRay(pixelCentre(source, scene), texelFetch(sceneDepth, source, 0).x));
}
#endif

#ifdef ENTRY_Upsample
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
layout(binding = 12) uniform sampler2D mapLayer;

// Layer rays that end this far from a pixel's own end stand for it, m: over so short a stretch the
// map changes the pixel's colour little.
const float kSameEndM = 0.25;

// How far the ray of the scene point `at` runs from the near plane to the depth, m.
float rayLength(vec2 at, float depth) {
  return length(unprojectToGrid(at, depth) - unprojectToGrid(at, 0.0));
}

float spanInBox(vec2 at, float depth) {
  const MapRay ray = mapRay(at, depth);
  return max(ray.exitT - ray.entry, 0.0);
}

void main() {
  const ivec2 scene = textureSize(sceneDepth, 0);
  const ivec2 layers = textureSize(mapLayer, 0);
  const ivec2 pixel = ivec2(gl_FragCoord.xy);
  const float depth = texelFetch(sceneDepth, pixel, 0).x;
  const float own = rayLength(uv, depth);
  // Bilinear between those of the four layer pixels around this one whose rays end about where
  // this pixel's does.
  const int b = int(layerBlock + 0.5);
  const vec2 u = vec2(pixel - b / 2) / float(b);
  const ivec2 first = ivec2(floor(u));
  const vec2 f = u - vec2(first);
  vec4 sum = vec4(0.0);
  float weights = 0.0;
  float nearestGap = 1e30;
  ivec2 nearest = ivec2(0);
  for (int k = 0; k < 4; ++k) {
    const ivec2 corner = ivec2(k & 1, k >> 1);
    const ivec2 at = clamp(first + corner, ivec2(0), layers - 1);
    const ivec2 source = blockPixel(at, scene);
    const float other = rayLength(pixelCentre(source, scene), texelFetch(sceneDepth, source, 0).x);
    const float gap = abs(other - own);
    if (gap < nearestGap) {
      nearestGap = gap;
      nearest = at;
    }
    if (gap > kSameEndM) continue;
    const vec2 w2 = mix(1.0 - f, f, vec2(corner));
    const float w = w2.x * w2.y + 1e-4;
    sum += w * texelFetch(mapLayer, at, 0);
    weights += w;
  }
  if (weights > 0.0) {
    colour = sum / weights;
    return;
  }
  // None does (a wall's top before the room around it): the nearest in distance, its opacity
  // taken to this pixel's own stretch inside the map, so that the map of the room does not
  // bleed onto the wall.
  const vec4 c = texelFetch(mapLayer, nearest, 0);
  const ivec2 source = blockPixel(nearest, scene);
  const float theirs = spanInBox(pixelCentre(source, scene), texelFetch(sceneDepth, source, 0).x);
  if (!(theirs > 1e-4) || !(c.a > 1e-4)) {
    colour = vec4(0.0);
    return;
  }
  const float thickness = -log(max(1.0 - c.a, 1e-4)) * spanInBox(uv, depth) / theirs;
  colour = c * (clamp(1.0 - exp(-thickness), 0.0, 1.0) / c.a);
}
#endif
