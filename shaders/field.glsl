#version 450
#extension GL_GOOGLE_include_directive : require
// "Step": one step of the scalar wave; "Colorize": the colour image of the current field.
// Bindings: uniform block 0; images 1 scalar coefficients, 4 scalar field out, 5 scalar field in,
// 6 colour out (see field_constants.glsl).
#include "field_constants.glsl"

layout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;
layout(rg32f, binding = 5) readonly uniform image2D scalarIn;

#ifdef ENTRY_Step
layout(rg32f, binding = 1) readonly uniform image2D coefficients;
layout(rg32f, binding = 4) writeonly uniform image2D scalarOut;

float u(ivec2 c) { return imageLoad(scalarIn, c).x; }

void main() {
  const ivec2 c = ivec2(gl_GlobalInvocationID.xy);
  const int n = cells;
  if (c.x >= n || c.y >= n) return;
  const vec2 k = imageLoad(coefficients, c).xy;
  if (c.x == 0 || c.y == 0 || c.x == n - 1 || c.y == n - 1 || k.x <= 0.0) {
    imageStore(scalarOut, c, vec4(0.0));
    return;
  }
  const vec2 s = imageLoad(scalarIn, c).xy;
  const float f = k.x, gamma = k.y;
  // courantX and courantY hold the squared Courant numbers here.
  const float l = courantX * ((u(c - ivec2(1, 0)) - 2.0 * s.x) + u(c + ivec2(1, 0))) +
                  courantY * ((u(c - ivec2(0, 1)) - 2.0 * s.x) + u(c + ivec2(0, 1)));
  const float source = sourceCoefficient * sourceSum(c);
  const float next =
      (((2.0 * s.x - (1.0 - gamma / 2.0) * s.y) + f * l) + source) / (1.0 + gamma / 2.0);
  imageStore(scalarOut, c, vec4(next, s.x, 0.0, 0.0));
}
#endif

#ifdef ENTRY_Colorize
layout(rgba8, binding = 6) writeonly uniform image2D colour;

void main() {
  const ivec2 c = ivec2(gl_GlobalInvocationID.xy);
  if (c.x >= cells || c.y >= cells) return;
  const float v = imageLoad(scalarIn, c).x;
  imageStore(colour, c, fieldColour(v, contrast, extra0, extra1, extra2 > 0.5));
}
#endif
