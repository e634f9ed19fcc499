#version 450
// Draws the 3D radio map over the scene: one full-screen triangle whose pixels march through the
// map's box up to the scene depth and composite the cells front to back (premultiplied alpha).
// Bindings: uniform block 4 = RadioMapViewConstants (192 bytes); samplers 7 fine flags (packed)
// or fine texels, 8 coarse flags or coarse texels, 9 scene depth, 10 fine values, 11 coarse values
// (10 and 11 packed only).

#extension GL_GOOGLE_include_directive : require

#ifdef ENTRY_VS
#include "fullscreen_triangle.glsl"
#endif

#ifdef ENTRY_PS
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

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
  float zero0;
  float zero1;
  float packed;
  float cellSteps;
  float zero2;
  float zero3;
};

layout(binding = 7) uniform sampler3D fineFlags;
layout(binding = 8) uniform sampler3D coarseFlags;
layout(binding = 9) uniform sampler2D sceneDepth;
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

// Renderer frame (x, up, z) to the grid's frame (x, y, height).
vec3 unprojectToGrid(float depth) {
  const vec4 h = vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, depth, 1.0) * inverseViewProjection;
  const vec3 p = h.xyz / h.w;
  return p.xzy;
}

void main() {
  colour = vec4(0.0);
  const float depth = texelFetch(sceneDepth, ivec2(gl_FragCoord.xy), 0).x;
  const vec3 near = unprojectToGrid(0.0);
  vec3 d = unprojectToGrid(depth) - near;
  const float rayEnd = length(d);
  if (rayEnd < 1e-7) return;
  d /= rayEnd;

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
  vec3 dir = d;
  for (int a = 0; a < 3; ++a) {
    if (abs(dir[a]) < 1e-7) dir[a] = dir[a] < 0.0 ? -1e-7 : 1e-7;
  }
  const vec3 t0 = (low - near) / dir;
  const vec3 t1 = (high - near) / dir;
  const vec3 tNear = min(t0, t1);
  const vec3 tFar = max(t0, t1);
  const float entry = max(0.0, max(tNear.x, max(tNear.y, tNear.z)));
  const float exitT = min(rayEnd, min(tFar.x, min(tFar.y, tFar.z)));
  if (exitT <= entry) return;

  const vec3 cells = vec3(textureSize(fineFlags, 0));
  const vec3 cell = (gridHigh.xyz - gridLow.xyz) / cells;
  float base = min(cell.x, min(cell.y, cell.z));
  if (cellSteps > 0.5) {
    const vec3 r = abs(d) / cell;
    base = 1.0 / max(r.x, max(r.y, r.z));
  }
  const int n = int(clamp(ceil((exitT - entry) / max(0.65 * base, 0.0001)), 48.0, 512.0));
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
        colour = vec4(b * (0.55 + 0.45 * abs(dot(normal, d))) * levelColour(thresholdDbm), b);
        return;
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
  colour = vec4(sum, alpha);
}
#endif
