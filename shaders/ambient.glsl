#version 450
// The full-screen triangle of the ambient and antialias passes, and the ambient shading: a
// screen-space occlusion of the base colour from the scene depth, and the background where
// nothing was drawn.
// Bindings: uniform block 0 = PassConstants (32 bytes); sampler 0 = base colour, 1 = scene depth.

#extension GL_GOOGLE_include_directive : require

#ifdef ENTRY_VS
#include "fullscreen_triangle.glsl"
#endif

#ifdef ENTRY_PS
layout(location = 0) out vec4 outColour;

layout(std140, binding = 0) uniform PassConstants {
  vec4 target;  // width, height, camera distance, ambient strength
  vec4 depth;   // span of the depth range in metres, depth samples per pixel (1 to 32), 0, 0
};

layout(binding = 0) uniform sampler2D baseColour;
layout(binding = 1) uniform sampler2D sceneDepth;

const float kGoldenAngle = 2.39996323;  // pi (3 - sqrt 5)
const float kEmpty = 0.9999;

float smoothUnit(float u) { return u * u * (3.0 - 2.0 * u); }

void main() {
  const ivec2 pixel = ivec2(gl_FragCoord.xy);
  const ivec2 size = ivec2(target.xy);
  const float d = texelFetch(sceneDepth, pixel, 0).r;
  // Orthographic: depth is linear in the distance along the view.
  const float z = d * depth.x;
  const vec2 g = vec2(dFdxCoarse(z), dFdyCoarse(z));
  if (d >= kEmpty) {
    const float y = clamp(gl_FragCoord.y / target.y, 0.0, 1.0);
    outColour = vec4(vec3(0.048, 0.062, 0.083) + y * vec3(0.037, 0.043, 0.052), 1.0);
    return;
  }
  const vec4 c = texelFetch(baseColour, pixel, 0);
  const float strength = target.w;
  if (strength <= 0.0) {
    outColour = c;
    return;
  }
  // 0.32 m on screen, sampled on a spiral; fewer samples weigh more.
  const float radius = clamp(0.32 * target.y / target.z, 2.0, 40.0);
  const int samples = clamp(int(depth.y), 1, 32);
  const float n = float(samples);
  float occlusion = 0.0;
  for (int k = 0; k < samples; ++k) {
    const float r = radius * sqrt((float(k) + 0.5) / n);
    const float angle = float(k) * kGoldenAngle;
    const ivec2 offset = ivec2(floor(r * vec2(cos(angle), sin(angle)) + 0.5));
    const ivec2 at = clamp(pixel + offset, ivec2(0), size - 1);
    const float dk = texelFetch(sceneDepth, at, 0).r;
    if (dk >= kEmpty) continue;
    const float gap = z - dk * depth.x;  // > 0: the sample is nearer the camera
    const float expected = abs(dot(g, vec2(at - pixel))) + 0.018;
    const float weight = 1.0 - (float(k) + 0.5) / (2.0 * n);
    occlusion += weight * smoothUnit(clamp(10.0 * (gap - expected), 0.0, 1.0)) *
                 (1.0 - smoothUnit(clamp(2.0 * (abs(gap) - 0.25), 0.0, 1.0)));
  }
  // The weights sum to 0.75 n.
  outColour = vec4(c.rgb * (1.0 - occlusion * (0.3 * strength + 0.25) / (0.75 * n)), c.a);
}
#endif
