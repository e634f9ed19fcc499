#version 450
#extension GL_GOOGLE_include_directive : require
// The 2D field as a surface in the 3D scene: 256 x 256 quads over the study region, raised by
// the field where the display asks for relief, cut away over walls and the cells next to them.
// Without relief the surface is flat, and FlatVS draws it as one quad: the pixels interpolate the
// same coordinates, and a software rasterizer, which shades vertices on one thread, spends
// most of its frame on the 393216 vertices otherwise.
// Bindings: uniform block 0 the camera (its first four rows the view-projection), 1
// SurfaceConstants (32 bytes); samplers 3 scalar field, 4 colour, 5 scalar coefficients.

layout(std140, binding = 0) uniform Camera {
  layout(row_major) mat4 viewProjection;
};

layout(std140, binding = 1) uniform SurfaceConstants {
  vec2 regionMin;
  vec2 regionMax;
  float baseHeight;
  float relief;
  float contrast;
  float opacity;
};

layout(binding = 3) uniform sampler2D fieldTexture;

const vec2 kCorners[6] =
    vec2[6](vec2(0.0, 0.0), vec2(0.0, 1.0), vec2(1.0, 1.0), vec2(0.0, 0.0), vec2(1.0, 1.0),
            vec2(1.0, 0.0));

#ifdef ENTRY_VS
layout(location = 0) out vec2 uv;

void main() {
  const int quad = gl_VertexID / 6;
  const vec2 corner = kCorners[gl_VertexID % 6];
  uv = (vec2(float(quad % 256), float(quad / 256)) + corner) / 256.0;
  const vec2 plan = regionMin + uv * (regionMax - regionMin);
  const float s = textureLod(fieldTexture, uv, 0.0).x * contrast;
  const float height = baseHeight + relief * s / (abs(s) + 1.0);
  gl_Position = vec4(plan.x, height, plan.y, 1.0) * viewProjection;
}
#endif

#ifdef ENTRY_FlatVS
layout(location = 0) out vec2 uv;

void main() {
  uv = kCorners[gl_VertexID % 6];
  const vec2 plan = regionMin + uv * (regionMax - regionMin);
  gl_Position = vec4(plan.x, baseHeight, plan.y, 1.0) * viewProjection;
}
#endif

#ifdef ENTRY_PS
#include "field_formulas.glsl"

layout(binding = 4) uniform sampler2D colourTexture;
layout(binding = 5) uniform sampler2D coefficientTexture;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 outColour;

void main() {
  const vec2 texel = 1.0 / vec2(textureSize(coefficientTexture, 0));
  float m = 1.0;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      m = min(m, texture(coefficientTexture, uv + vec2(x, y) * texel).x);
    }
  }
  const float keep = fieldSurfaceKeep(m);
  if (keep < 0.01) discard;
  const float v = texture(fieldTexture, uv).x;
  outColour = vec4(texture(colourTexture, uv).rgb, fieldSurfaceAlpha(keep, v, contrast, opacity));
}
#endif
