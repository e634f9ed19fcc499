#version 450
// The edge filter of the finished scene: luma contrast against the four diagonal neighbours, a
// blend along the edge direction of at most 6 pixels, kept only when it stays in the local range.
// Drawn with the full-screen triangle of ambient.glsl.
// Bindings: uniform block 0 = PassConstants (32 bytes); sampler 0 = scene colour.

#ifdef ENTRY_PS
layout(location = 0) out vec4 outColour;

layout(std140, binding = 0) uniform PassConstants {
  vec4 target;  // width, height, camera distance, ambient strength
  vec4 depth;
};

layout(binding = 0) uniform sampler2D sceneColour;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

vec3 colourAt(vec2 p) { return textureLod(sceneColour, p, 0.0).rgb; }

// A texel and its diagonal neighbours lie on texel centres, where the filtered read is the texel
// itself: fetched without the filter, which a software rasterizer pays for per read.
vec3 texelAt(ivec2 c) { return texelFetch(sceneColour, clamp(c, ivec2(0), ivec2(target.xy) - 1), 0).rgb; }

void main() {
  const vec2 texel = 1.0 / target.xy;
  const vec2 p = gl_FragCoord.xy * texel;
  const ivec2 c = ivec2(gl_FragCoord.xy);
  const vec4 m = texelFetch(sceneColour, c, 0);
  const float nw = luma(texelAt(c + ivec2(-1, -1)));
  const float ne = luma(texelAt(c + ivec2(1, -1)));
  const float sw = luma(texelAt(c + ivec2(-1, 1)));
  const float se = luma(texelAt(c + ivec2(1, 1)));
  const float lm = luma(m.rgb);
  const float lmin = min(lm, min(min(nw, ne), min(sw, se)));
  const float lmax = max(lm, max(max(nw, ne), max(sw, se)));
  if (lmax - lmin < max(0.025, 0.1 * lmax)) {
    outColour = m;
    return;
  }
  vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
  const float reduce = max((nw + ne + sw + se) * 0.03125, 0.0078125);
  dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -6.0, 6.0) * texel;
  const vec3 a = 0.5 * (colourAt(p - dir / 6.0) + colourAt(p + dir / 6.0));
  const vec3 b = 0.5 * a + 0.25 * (colourAt(p - dir / 2.0) + colourAt(p + dir / 2.0));
  const float lb = luma(b);
  outColour = vec4((lb < lmin || lb > lmax) ? a : b, m.a);
}
#endif
